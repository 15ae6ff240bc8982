#!/usr/bin/env bash
# A controller left in its bootloader without firmware, as an update that stopped mid-image leaves it: the program
# offers recovery, the user accepts, the update client installs the server's image, and the next identification
# finds the application with its new firmware.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder (screenshots go to its
# folder "recovery"); the environment variable VUCAN_E2E_UPDATE_SERVER names the update server program.
set -euo pipefail
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/update-server.sh"
artifacts=$artifacts/recovery
mkdir -p "$artifacts"

# Presses Return until the box with the title $1 is gone: a key pressed before the box has the focus is lost.
answer_default() {
  for _ in $(seq 1 20); do
    "$xwin" shown "$1" || return 0
    "$xwin" key - Return || return 1
    sleep 0.5
  done
  ! "$xwin" shown "$1"
}
rm -f "$artifacts"/*.png

start_update_server 65536 recovery

HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_REPORT_INTERVAL_US=1000 \
  VUCAN_SIM_BOOT=empty VUCAN_SIM_VERSIONS_AFTER_IMAGE="3 - 0.28 - 0.36 - 0.20" \
  VUCAN_UPDATE_URL=$url VUCAN_UPDATE_CA=$ca "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!

# Yes is the recovery box's default button.
"$xwin" wait-shown "Device recovery" 30000 >/dev/null || fail "no recovery was offered"
sleep 0.5
"$xwin" shot "Device recovery" "$artifacts/recovery-question.png" || fail "no screenshot of the question"
answer_default "Device recovery" || fail "could not answer Yes"
echo "recovery offered for the controller in its bootloader and accepted"

# The update client's dialog has no title; the server's page arrives with its button in the corner.
wait_for 300 "$xwin" shown "" || fail "the update dialog did not appear"
wait_for 600 "$xwin" has-colour "" 26 115 232 || { "$xwin" shot "" "$artifacts/recovery-offer.png"; fail "the server's page did not appear"; }
sleep 0.5
"$xwin" shot "" "$artifacts/recovery-offer.png" || fail "no screenshot of the page"
"$xwin" click "" 30 30 || fail "could not click Recover now"
"$xwin" wait-shown Notice 30000 >/dev/null || fail "no ignition notice"
sleep 0.5
answer_default Notice || fail "could not confirm the ignition notice"

wait_for 900 grep -qx IMAGE_SENT "$home/requests" || fail "the image was not sent"
echo "image installed"

# Closing the dialog is refused while the job still waits for the controller. The job's end puts the result's
# dialog in its place, with a moment between in which neither is shown (longer under load): only the main window,
# which the next identification shows once the result's dialog is closed, says the dialogs are over.
for _ in $(seq 1 120); do
  "$xwin" shown "$title" && break
  "$xwin" close "" || true
  sleep 0.5
done
"$xwin" wait-shown "$title" 30000 >/dev/null || fail "the main window did not come after the recovery"
"$xwin" shown "" && fail "the update dialog did not close"
sleep 1
"$xwin" shot "$title" "$artifacts/recovery-main-window.png" || fail "no screenshot of the main window"
echo "main window shown after the recovery; screenshot in $artifacts/recovery-main-window.png"

expect_clean_exit
end_update_server

[ "$(tr '\n' ' ' <"$home/requests")" = "CHECK FIRMWARE_UPDATE IMAGE_SENT " ] ||
  fail "the server saw: $(tr '\n' ' ' <"$home/requests")"
echo "the server saw the check, the update and the image's acknowledgement"
expect_no_violations

decode_log
expect_line "Bootloader state: 1"
expect_line "Version details: 3 - 0.28 - 0.36 - 0.20"
asked_at=$(grep -nxF "Bootloader state: 1" "$home/messages" | head -n1 | cut -d: -f1)
found_at=$(grep -nxF "Version details: 3 - 0.28 - 0.36 - 0.20" "$home/messages" | head -n1 | cut -d: -f1)
[ "$asked_at" -lt "$found_at" ] || fail "the application was not identified after the recovery"
echo "the next identification found the application with its new firmware"
