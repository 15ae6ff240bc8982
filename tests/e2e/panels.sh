#!/usr/bin/env bash
# The channel panels end to end: a screenshot of the panels of each output assignment and of a three-wire model;
# then a light option switched by a real click, found in the simulated controller's stored table, and shown
# again by the panels built after the controller was unplugged and plugged back in.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder.
set -euo pipefail
source "$(dirname "$0")/harness.sh"
# A folder of its own: the other scripts clear theirs.
artifacts=$artifacts/panels
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# Stored filters that the configuration reads as output assignment 0 to 3 (filter 44 A, filter 3 E, filter 43 E).
assignment_filters() {
  case $1 in
    0) echo "44.a=0" ;;
    1) echo "44.a=4,3.e=2" ;;
    2) echo "44.a=4,3.e=8,43.e=1" ;;
    3) echo "44.a=4,3.e=8,43.e=2" ;;
  esac
}

# start ENV...: the program with the preloaded simulator and the given settings, until its main window shows.
start() {
  rm -rf "$home/.vucan-config"
  env HOME="$home" LD_PRELOAD="$simulator" VUCAN_SIM_VIOLATIONS_FILE="$home/violations" "$@" \
    "$program" >"$home/stdout" 2>"$home/stderr" &
  pid=$!
  "$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear"
}

stop() {
  expect_clean_exit
  expect_no_violations
}

# The header grey (164, 164, 164) right under the logo header means no status banner is shown.
wait_banner_hidden() {
  for _ in $(seq 1 200); do
    [ "$("$xwin" pixel "$title" 5 125)" = "164 164 164" ] && return 0
    sleep 0.05
  done
  return 1
}

for assignment in 0 1 2 3; do
  start VUCAN_SIM_FILTERS="$(assignment_filters $assignment)"
  wait_banner_hidden || fail "assignment $assignment: the status banner stayed"
  sleep 0.5
  "$xwin" shot "$title" "$artifacts/panels-assignment-$assignment.png" || fail "no screenshot of assignment $assignment"
  stop
  echo "assignment $assignment: panels shown; screenshot in $artifacts/panels-assignment-$assignment.png"
done

start VUCAN_SIM_HARDWARE_ID=3 VUCAN_SIM_FILTERS="$(assignment_filters 0)"
wait_banner_hidden || fail "three-wire model: the status banner stayed"
sleep 0.5
"$xwin" shot "$title" "$artifacts/panels-three-wire.png" || fail "no screenshot of the three-wire model"
stop
echo "three-wire model: panels shown; screenshot in $artifacts/panels-three-wire.png"

# The option "Off when turn signal active": the first switch of the lights panel, the first panel under the grey
# (164, 164, 164) header bands. Its track is light grey (207, 207, 207) while off and orange (255, 106, 33) while on.
start VUCAN_SIM_FILTERS="$(assignment_filters 0),11.a=0" VUCAN_SIM_CONTROL_FILE="$home/control" \
  VUCAN_SIM_STATE_FILE="$home/state"
wait_banner_hidden || fail "the status banner stayed"
sleep 0.5
mapfile -t bands < <("$xwin" bands "$title" 10 164 164 164)
[ ${#bands[@]} -ge 2 ] || fail "expected the header bands of the lights panel and the next one, found: ${bands[*]:-none}"
find_switch "$title" 207 207 207 "${bands[0]}" "${bands[1]}" "switched-off option switch in the lights panel"
x=$switch_x y=$switch_y
grep -qx "filter 11 0 .*" "$home/state" || fail "the controller's filter 11 does not start off"
"$xwin" click "$title" $x $y || fail "could not click the option switch"
for _ in $(seq 1 100); do
  grep -qx "filter 11 1 .*" "$home/state" && break
  sleep 0.05
done
grep -qx "filter 11 1 .*" "$home/state" || fail "the click did not reach the controller's table"
grep -qx "filter 12 1 .*" "$home/state" || fail "filter 12 did not follow the option"
[ "$("$xwin" pixel "$title" $x $y)" = "255 106 33" ] || fail "the switch does not show on after the click"
echo "a real click switched the option on; the controller stores filter 11 A = 1"

echo unplug >"$home/control"
for _ in $(seq 1 100); do
  [ "$("$xwin" pixel "$title" 5 125)" != "164 164 164" ] && break
  sleep 0.05
done
[ "$("$xwin" pixel "$title" 5 125)" != "164 164 164" ] || fail "no status banner after the controller was unplugged"
echo plug >"$home/control"
wait_banner_hidden || fail "the controller did not connect again"
sleep 0.5
[ "$("$xwin" pixel "$title" $x $y)" = "255 106 33" ] ||
  fail "the panel built after the reconnection does not show the option on"
"$xwin" shot "$title" "$artifacts/panels-after-replug.png" || fail "no screenshot after the reconnection"
stop
"$logdecode" "$key" "$home"/.vucan-config/vuCANconfig-*.log >"$home/records" || fail "the log does not decode"
connections=$(grep -c "Successfully connected to device" "$home/records" || true)
[ "$connections" -eq 2 ] || fail "expected two connections in the log, found $connections"
echo "after unplug and replug the panels were built again and show the stored option;" \
  "screenshot in $artifacts/panels-after-replug.png"
