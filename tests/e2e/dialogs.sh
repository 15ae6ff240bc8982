#!/usr/bin/env bash
# The two settings dialogs end to end: "Extra settings" and "Channel Configuration" opened from the real menu by
# X input, a new mapping chosen by real clicks and its commands seen on the controller's side, the mapping dialog
# by keyboard, Extra settings greyed while the controller is unplugged and back after, screenshots of both dialogs,
# and a clean exit.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder (screenshots go to its
# dialogs/ folder).
set -euo pipefail
source "$(dirname "$0")/harness.sh"
artifacts=$artifacts/dialogs
extra="Extra settings"
mapping="Channel Configuration - choose the function of each output"
mkdir -p "$artifacts"
rm -f "$artifacts"/extra-settings*.png "$artifacts"/screen-unplugged.png "$artifacts"/menu-unplugged.png \
  "$artifacts"/channel-mapping*.png "$artifacts"/main-window-after-mapping.png

HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_FRAMES_FILE=$home/frames \
  VUCAN_SIM_REPORT_INTERVAL_US=1000 VUCAN_SIM_CONTROL_FILE=$home/control "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!

"$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear"
sleep 1

# menu ENTRIES: opens the menu button's menu (right end of the header) and takes the nth entry.
menu() {
  click_menu_button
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

# The mapping dialog by keyboard (keys go to the window under the pointer: a click on its header puts it there).
# Tab and Space choose another row, Escape cancels: no output goes off. Return confirms: they go off again.
offs() { grep -c '^5306130300' "$home/frames" || true; }
before=$(offs)
menu 3
"$xwin" wait-shown "$mapping" 5000 >/dev/null || fail "the channel-mapping dialog did not appear again"
sleep 0.5
"$xwin" click "$mapping" 60 40 || fail "could not point at the channel-mapping dialog"
"$xwin" key - Tab && "$xwin" key - Tab && "$xwin" key - space || fail "could not type into the dialog"
sleep 0.3
"$xwin" shot "$mapping" "$artifacts/channel-mapping-keyboard.png" || fail "no screenshot after the keys"
"$xwin" key - Escape || fail "could not press Escape"
for _ in $(seq 1 100); do "$xwin" shown "$mapping" || break; sleep 0.05; done
"$xwin" shown "$mapping" && fail "Escape did not close the channel-mapping dialog"
sleep 0.5
[ "$(offs)" -eq "$before" ] || fail "the outputs went off after Escape"
menu 3
"$xwin" wait-shown "$mapping" 5000 >/dev/null || fail "the channel-mapping dialog did not appear a third time"
sleep 0.5
"$xwin" click "$mapping" 60 40 || fail "could not point at the channel-mapping dialog"
"$xwin" key - Return || fail "could not press Return"
for _ in $(seq 1 100); do "$xwin" shown "$mapping" || break; sleep 0.05; done
"$xwin" shown "$mapping" && fail "Return did not close the channel-mapping dialog"
for _ in $(seq 1 100); do [ "$(offs)" -gt "$before" ] && break; sleep 0.05; done
[ "$(offs)" -gt "$before" ] || fail "Return did not confirm the mapping"
echo "the channel-mapping dialog by keyboard: Escape cancelled, Return confirmed;" \
  "screenshot in $artifacts/channel-mapping-keyboard.png"

# Extra settings left open while the controller is unplugged: greyed, then the controller's values again.
banner_hidden() { [ "$("$xwin" pixel "$title" 5 125)" = "164 164 164" ]; }
menu 2
"$xwin" wait-shown "$extra" 5000 >/dev/null || fail "the extra-settings dialog did not appear again"
echo unplug >"$home/control"
for _ in $(seq 1 100); do banner_hidden || break; sleep 0.05; done
banner_hidden && fail "no status banner after the controller was unplugged"
sleep 0.5
"$xwin" shot "$extra" "$artifacts/extra-settings-unplugged.png" || fail "no screenshot of the greyed dialog"
"$xwin" screen - "$artifacts/screen-unplugged.png" || fail "no screenshot of the screen"
click_menu_button
sleep 0.5
"$xwin" screen - "$artifacts/menu-unplugged.png" || fail "no screenshot of the menu"
"$xwin" key - Escape || fail "could not close the menu"
echo plug >"$home/control"
for _ in $(seq 1 200); do banner_hidden && break; sleep 0.05; done
banner_hidden || fail "the controller did not connect again"
sleep 0.5
"$xwin" shot "$extra" "$artifacts/extra-settings-replugged.png" || fail "no screenshot after the reconnection"
"$xwin" close "$extra" || fail "could not close the extra-settings dialog"
echo "extra settings greyed while unplugged and back after; screenshots in $artifacts/extra-settings-unplugged.png" \
  "and extra-settings-replugged.png"

expect_clean_exit
expect_no_violations
