#!/usr/bin/env bash
# A firmware update end to end: the firmware check offers an update, the user accepts it, the update client shows
# the server's offer, a click on its "Update now" button starts the update, the controller's bootloader takes the
# image, and the controller comes back with the new firmware and the user's settings written back.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder (screenshots go to its
# folder "update"); the environment variable VUCAN_E2E_UPDATE_SERVER names the update server program.
set -euo pipefail
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/update-server.sh"
artifacts=$artifacts/update
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# 64 KiB of image: long enough at one report a millisecond to see the bar move.
start_update_server 65536

# Firmware 0.34 gets an update offered; the image installs 0.36 with its factory configuration, and the
# configuration read before the update (low beam 70 % by day, 40 % by night) must be written back to it.
HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_REPORT_INTERVAL_US=1000 \
  VUCAN_SIM_VERSIONS="3 - 0.28 - 0.34 - 0.20" VUCAN_SIM_VERSIONS_AFTER_IMAGE="3 - 0.28 - 0.36 - 0.20" \
  VUCAN_SIM_FILTERS=9.d=0x2846 VUCAN_SIM_STATE_FILE=$home/state VUCAN_UPDATE_URL=$url VUCAN_UPDATE_CA=$ca \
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
# Taken whenever a dialog is shown again: the result's takes the progress dialog's place a moment later.
wait_for 300 "$xwin" shot "" "$artifacts/update-done.png" || fail "no screenshot of the result"
echo "update completed; screenshot in $artifacts/update-done.png"
# The new firmware starts from its factory configuration: filter 9 no longer holds the user's levels (D 0x2846).
wait_for 50 grep -q "^filter 9 " "$home/state" || fail "no copy of the controller's state"
grep -q "^filter 9 [^ ]* [^ ]* [^ ]* 10310 " "$home/state" && fail "the image did not install a factory configuration"

# OK gives the main window back; it connects again and writes the saved configuration to the new firmware. The
# job's end puts the result's dialog in the progress dialog's place, with a moment between in which neither is
# shown (longer under load): only the main window says the dialogs are over.
for _ in $(seq 1 60); do
  "$xwin" shown "$title" && break
  "$xwin" click "" 244 83 || true
  sleep 0.5
done
"$xwin" wait-shown "$title" 30000 >/dev/null || fail "the main window did not come back"
sleep 1
"$xwin" shown "" && fail "the update dialog is still shown"
"$xwin" shot "$title" "$artifacts/update-main-window.png" || fail "no screenshot of the main window"
echo "main window back after the update; screenshot in $artifacts/update-main-window.png"
wait_for 50 grep -q "^filter 9 [^ ]* [^ ]* [^ ]* 10310 " "$home/state" ||
  fail "the user's low beam levels were not written back: $(grep '^filter 9 ' "$home/state")"
echo "the controller holds the user's low beam levels again"

expect_clean_exit
end_update_server

[ "$(tr '\n' ' ' <"$home/requests")" = "CHECK FIRMWARE_UPDATE CONTINUE IMAGE_SENT " ] ||
  fail "the server saw: $(tr '\n' ' ' <"$home/requests")"
echo "the server saw the check, the update, the command's result and the image's acknowledgement"
expect_no_violations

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
