#!/usr/bin/env bash
# The two settings dialogs end to end: "Extra settings" and "Channel Configuration" opened from the real menu by
# X input, a new mapping chosen by real clicks and its commands seen on the controller's side, screenshots of both
# dialogs, and a clean exit.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder (screenshots go to its
# dialogs/ folder).
set -euo pipefail
source "$(dirname "$0")/harness.sh"
artifacts=$artifacts/dialogs
extra="Extra settings"
mapping="Channel Configuration - choose the function of each output"
mkdir -p "$artifacts"
rm -f "$artifacts"/extra-settings.png "$artifacts"/channel-mapping*.png "$artifacts"/main-window-after-mapping.png

HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_FRAMES_FILE=$home/frames \
  VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!

"$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear"
sleep 1

# menu ENTRIES: opens the menu button's menu (right end of the header) and takes the nth entry.
menu() {
  "$xwin" click "$title" 922 59 || fail "could not click the menu button"
  sleep 0.5
  for _ in $(seq 1 "$1"); do "$xwin" key - Down || fail "could not move in the menu"; done
  "$xwin" key - Return || fail "could not choose from the menu"
}

menu 2
"$xwin" wait-shown "$extra" 5000 >/dev/null || fail "the extra-settings dialog did not appear"
sleep 0.5
"$xwin" shot "$extra" "$artifacts/extra-settings.png" || fail "no screenshot of the extra-settings dialog"
echo "extra-settings dialog shown; screenshot in $artifacts/extra-settings.png"
"$xwin" close "$extra" || fail "could not close the extra-settings dialog"
for _ in $(seq 1 100); do "$xwin" shown "$extra" || break; sleep 0.05; done
"$xwin" shown "$extra" && fail "the extra-settings dialog stayed after its close box"

menu 3
"$xwin" wait-shown "$mapping" 5000 >/dev/null || fail "the channel-mapping dialog did not appear"
sleep 0.5
"$xwin" shot "$mapping" "$artifacts/channel-mapping.png" || fail "no screenshot of the channel-mapping dialog"
echo "channel-mapping dialog shown; screenshot in $artifacts/channel-mapping.png"

# Row "4" (alternative 3) by a real click, then OK: the rows are 88 pixels apart from y 227 in the 693-pixel-wide
# dialog, the buttons in the grey strip at the bottom.
"$xwin" click "$mapping" 300 503 || fail "could not click row 4"
sleep 0.3
"$xwin" shot "$mapping" "$artifacts/channel-mapping-row4.png" || fail "no screenshot after the click"
"$xwin" has-colour "$mapping" 164 164 164 || fail "no selected row after the click"
"$xwin" click "$mapping" 453 572 || fail "could not click OK"
for _ in $(seq 1 100); do "$xwin" shown "$mapping" || break; sleep 0.05; done
"$xwin" shown "$mapping" && fail "the channel-mapping dialog stayed after OK"
echo "row 4 chosen and confirmed; screenshot in $artifacts/channel-mapping-row4.png"

# The controller saw the four outputs switched off (channel + 3, then 0), then the new assignment's records.
sleep 1
for frame in 5306130300 5306130400 5306130500 5306130600; do
  grep -q "^$frame" "$home/frames" || fail "no output-off frame $frame reached the controller"
done
last_off=$(grep -n '^5306130600' "$home/frames" | tail -1 | cut -d: -f1)
tail -n +"$last_off" "$home/frames" | grep -q '^53..4C' || fail "no settings written after the outputs went off"
# Only alternative 3 puts the horn on channel 1: its default fuse of 20 A goes there (maximum current 20 x 5).
tail -n +"$last_off" "$home/frames" | grep -q '^5306A1016491' || fail "the horn's default fuse did not reach channel 1"
cp "$home/frames" "$artifacts/frames-after-mapping.txt"
"$xwin" shown "$title" || fail "the main window went away"
"$xwin" shot "$title" "$artifacts/main-window-after-mapping.png" || fail "no screenshot of the main window"
echo "outputs switched off and the new mapping written"

expect_clean_exit
expect_no_violations
