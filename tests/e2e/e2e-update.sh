#!/usr/bin/env bash
# A firmware update end to end: the firmware check offers an update, the user accepts it, the update client shows
# the server's offer, a click on its "Update now" button starts the update, the controller's bootloader takes the
# image, and the controller comes back with the new firmware and the user's settings written back.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder, update server.
set -euo pipefail
if [ $# -ne 7 ]; then
  echo "usage: $0 PROGRAM SIMULATOR LOGDECODE PRIVATE_KEY XWIN ARTIFACTS UPDATE_SERVER" >&2
  exit 2
fi
program=$1 simulator=$2 logdecode=$3 key=$4 xwin=$5 artifacts=$6/update updateserver=$7

if [ -z "${VUCAN_E2E_XVFB:-}" ]; then
  export VUCAN_E2E_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

title="QOR vuCAN Configuration Tool"
home=$(mktemp -d)
pid="" server=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then kill -9 "$server" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$home/stderr" ] && sed 's/^/  program stderr: /' "$home/stderr" >&2
  [ -d "$home/.vucan-config" ] && for log in "$home"/.vucan-config/*.log; do
    "$logdecode" "$key" "$log" 2>/dev/null | sed 's/^/  log: /' >&2 || true
  done
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
source "$(dirname "$0")/e2e-common.sh"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# 64 KiB of image: long enough at one report a millisecond to see the bar move.
"$updateserver" 65536 "$home/server-ready" "$home/requests" &
server=$!
wait_for 100 test -s "$home/server-ready" || fail "the update server did not start"
url=$(sed -n 1p "$home/server-ready")
ca=$(sed -n 2p "$home/server-ready")

# Firmware 0.34 gets an update recommended; the image installs 0.36 with its factory configuration. The user's
# low beam levels (filter 9: 70 % by day, 40 % by night) must come back.
HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_REPORT_INTERVAL_US=1000 \
  VUCAN_SIM_VERSIONS="3 - 0.28 - 0.34 - 0.20" VUCAN_SIM_VERSIONS_AFTER_IMAGE="3 - 0.28 - 0.36 - 0.20" \
  VUCAN_SIM_FRAMES_FILE=$home/frames VUCAN_UPDATE_URL=$url VUCAN_UPDATE_CA=$ca \
  "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!

# The firmware check's question (caption " "): Yes.
"$xwin" wait-shown " " 30000 >/dev/null || fail "no update was offered"
sleep 0.5
"$xwin" shot " " "$artifacts/update-question.png" || fail "no screenshot of the question"
"$xwin" click " " 392 284 || fail "could not click Yes"
echo "update offered by the firmware check and accepted"

# The update client's dialog has no title. The server's offer arrives with its own buttons.
wait_for 300 "$xwin" shown "" || fail "the update dialog did not appear"
wait_for 600 "$xwin" has-colour "" 26 115 232 || { "$xwin" shot "" "$artifacts/update-offer.png"; fail "the server's offer did not appear"; }
sleep 0.5
"$xwin" shot "" "$artifacts/update-offer.png" || fail "no screenshot of the offer"
echo "the server's offer is shown; screenshot in $artifacts/update-offer.png"
# "Update now" is the page's first button (MYBUTTON 2000).
"$xwin" click "" 75 127 || fail "could not click Update now"
"$xwin" wait-shown Notice 10000 >/dev/null || fail "no ignition notice"
sleep 0.5
"$xwin" click Notice 190 63 || fail "could not confirm the ignition notice"

# The image goes to the bootloader with the bar under the server's status text (its green: 150, 200, 50).
wait_for 300 "$xwin" has-colour "" 150 200 50 || fail "no progress bar"
sleep 2 # the receiver asks for the first block once a second; then the bar moves on
"$xwin" shot "" "$artifacts/update-progress.png" || fail "no screenshot of the progress"
echo "image transfer under way; screenshot in $artifacts/update-progress.png"

# The server's last request follows the image; then the controller is waited for and the result shown.
wait_for 600 grep -qx IMAGE_SENT "$home/requests" || fail "the image was not sent"
sleep 1
"$xwin" shot "" "$artifacts/update-done.png" || fail "no screenshot of the result"
echo "update completed; screenshot in $artifacts/update-done.png"

# OK gives the main window back; it connects again and writes the saved configuration to the new firmware.
for _ in $(seq 1 60); do
  "$xwin" click "" 244 83 || fail "could not click OK"
  sleep 0.5
  "$xwin" shown "" || break
done
"$xwin" wait-shown "$title" 30000 >/dev/null || fail "the main window did not come back"
sleep 1
"$xwin" shown "" && fail "the update dialog is still shown"
"$xwin" shot "$title" "$artifacts/update-main-window.png" || fail "no screenshot of the main window"
echo "main window back after the update; screenshot in $artifacts/update-main-window.png"

close_program
kill "$server" && wait "$server" || true
server=""

[ "$(tr '\n' ' ' <"$home/requests")" = "CHECK FIRMWARE_UPDATE CONTINUE IMAGE_SENT " ] ||
  fail "the server saw: $(tr '\n' ' ' <"$home/requests")"
echo "the server saw the check, the update, the command's result and the image's acknowledgement"
[ -s "$home/violations" ] && { sed 's/^/  violation: /' "$home/violations" >&2; fail "protocol violations"; }

decode_log
expect_line "Version details: 3 - 0.28 - 0.34 - 0.20"
expect_line "Waiting for re-connection..."
expect_line "Restoring previous configuration."
expect_line "Version details: 3 - 0.28 - 0.36 - 0.20"
restored_at=$(grep -nxF "Restoring previous configuration." "$home/messages" | head -n1 | cut -d: -f1)
new_at=$(grep -nxF "Version details: 3 - 0.28 - 0.36 - 0.20" "$home/messages" | head -n1 | cut -d: -f1)
[ "$restored_at" -gt "$new_at" ] || fail "the configuration was not written back when the new firmware connected"
grep -q "Error restoring configuration" "$home/messages" && fail "the write-back failed"
echo "the new firmware connected and the user's configuration was written back"
