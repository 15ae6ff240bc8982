# Sourced by the end-to-end scripts: their arguments, a display of their own, a temporary home that goes with
# the program at the end, and the failure report. Sets program, simulator, logdecode, key, xwin, artifacts,
# title, home and pid; defines fail, wait_exit, expect_clean_exit, expect_no_violations, wait_colour, find_switch,
# decode_log and expect_line.
if [ $# -ne 6 ]; then
  echo "usage: $0 PROGRAM SIMULATOR LOGDECODE PRIVATE_KEY XWIN ARTIFACTS" >&2
  exit 2
fi
program=$1 simulator=$2 logdecode=$3 key=$4 xwin=$5 artifacts=$6

# The program draws with the tests' own fonts (FONTCONFIG_FILE, from CTest): fixed click positions in dialogs hold
# for them; where fonts move a target, the scripts find it in the window's picture.

# A display of our own, so the test runs the same with or without one (VUCAN_E2E_SCREEN: its size).
if [ -z "${VUCAN_E2E_XVFB:-}" ]; then
  export VUCAN_E2E_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${VUCAN_E2E_SCREEN:-1280x1024x24}" bash "$0" "$@"
fi

title="QOR vuCAN Configuration Tool"
home=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
# fail WHAT: says what went wrong, saves the screen as it is to the artifact folder and ends the script.
fail() {
  echo "FAIL: $*" >&2
  "$xwin" screen - "$artifacts/failure.png" 2>/dev/null && echo "  the screen at the failure: $artifacts/failure.png" >&2
  [ -f "$home/stderr" ] && sed 's/^/  program stderr: /' "$home/stderr" >&2
  exit 1
}
mkdir -p "$artifacts"

# wait_exit WHAT: the program ends by itself within 15 s, with status 0.
wait_exit() {
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "the program lives on after $1"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program exited with status $status after $1"
}

# expect_clean_exit: closes the main window; the program must end by itself with status 0.
expect_clean_exit() {
  "$xwin" close "$title" || fail "could not ask the main window to close"
  wait_exit "its window was closed"
  echo "program exited cleanly"
}

# expect_no_violations: every report and frame the program sent kept to the wire format.
expect_no_violations() {
  if [ -s "$home/violations" ]; then
    sed 's/^/  violation: /' "$home/violations" >&2
    fail "protocol violations"
  fi
  echo "no protocol violations in the program's traffic"
}

# click_menu_button: clicks the main window's menu button, 55 x 55 at the right of the header: its centre sits 43
# pixels left of the window's right edge, 59 below its top, whatever width the content gives the window.
click_menu_button() {
  local width height
  read -r width height < <("$xwin" size "$title") || fail "no main window to click"
  "$xwin" click "$title" $((width - 43)) 59 || fail "could not click the menu button"
}

# Waits up to 10 s for the main window to show a colour: wait_colour R G B WHAT (WHAT names it in the failure).
wait_colour() {
  for _ in $(seq 1 200); do
    "$xwin" has-colour "$title" "$1" "$2" "$3" && return 0
    sleep 0.05
  done
  fail "no $4 in the main window"
}

# find_switch TITLE R G B TOP BOTTOM WHAT: the first switch between the window's rows TOP and BOTTOM, row by row from
# the top, found by its track: a round-ended bar 49 x 22 pixels of the colour, part of it under the knob. Sets
# switch_x and switch_y to the middle of the track, which shows the track's colour whether the switch is on or off.
find_switch() {
  local area x y w h
  area=$("$xwin" areas "$1" "$2" "$3" "$4" 0 "$5" 100000 $(($6 - $5)) |
    awk '$3 >= 25 && $3 <= 49 && $4 >= 18 && $4 <= 22 { print; exit }')
  [ -n "$area" ] ||
    fail "no $7: looked for a switch track of colour $2 $3 $4, 25 to 49 x 18 to 22 pixels, in rows $5 to $6"
  read -r x y w h <<<"$area"
  switch_x=$((x + w - 25)) switch_y=$((y + h / 2))
}

# decode_log: decodes the run's one log file into $home/records, and its messages alone into $home/messages.
decode_log() {
  local logs=("$home"/.vucan-config/vuCANconfig-*.log)
  [ ${#logs[@]} -eq 1 ] && [ -f "${logs[0]}" ] || fail "expected one log file, found: ${logs[*]}"
  "$logdecode" "$key" "${logs[0]}" >"$home/records" || fail "the log does not decode completely"
  # Each line: time, ": ", level prefix, milliseconds, ", ", message.
  sed -E 's/^[^ ]+ ([A-Za-z]+: )?[0-9]+, //' "$home/records" >"$home/messages"
}

# expect_line MESSAGE: the decoded log has a record with exactly this message.
expect_line() {
  grep -qxF -- "$1" "$home/messages" || { sed 's/^/  log: /' "$home/records" >&2; fail "no log record \"$1\""; }
}
