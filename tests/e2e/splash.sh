#!/usr/bin/env bash
# The splash screen of the real program while no controller is there: the window manager's close ends the program,
# and a controller that appears while the "Upload Logs" box is up waits for it, after which the main window takes
# clicks. Arguments: program, simulator library, logdecode, private key, xwin, artifact folder.
set -euo pipefail
source "$(dirname "$0")/harness.sh"
artifacts=$artifacts/splash
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# 1. No controller at all; the window manager closes the splash screen (its title bar's close).
HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_ABSENT_MS=600000 VUCAN_SIM_REPORT_INTERVAL_US=1000 \
  "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!
"$xwin" wait-shown Dialog 20000 >/dev/null || fail "the splash screen did not appear"
"$xwin" close Dialog || fail "could not ask the splash screen to close"
wait_exit "its splash screen was closed by the window manager"
echo "the window manager's close of the splash screen ended the program"

# 2. The controller appears 3 s after the start, while the user reads the "Upload Logs" box.
rm -rf "$home/.vucan-config"
HOME=$home PATH=/nonexistent LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations \
  VUCAN_SIM_ABSENT_MS=3000 VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!
"$xwin" wait-shown Dialog 20000 >/dev/null || fail "the splash screen did not appear"
# "Upload Logs" sits at the right end of the splash screen's status row (614 x 490 with the tests' fonts).
"$xwin" click Dialog 571 499 || fail "could not click Upload Logs"
"$xwin" wait-shown "Contact support" 5000 >/dev/null || fail "the Upload Logs box did not appear"
sleep 4 # the controller is on the bus by now
"$xwin" screen - "$artifacts/box-while-controller-appears.png" || true
"$xwin" shown "$title" && fail "the main window came while the splash screen's box was up"
"$xwin" shown "Contact support" || fail "the box went away by itself"
"$xwin" shown Dialog || fail "the splash screen went away under its box"
echo "the main window waits while the splash screen's box is up"

# The user closes the box (and the one saying the folder could not be shown: there is no launcher on the PATH).
for _ in $(seq 1 20); do
  "$xwin" shown "Contact support" || "$xwin" shown Error || break
  "$xwin" key - Return || fail "could not answer a box"
  sleep 0.5
done
"$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear after the box was closed"
"$xwin" shown Dialog && fail "the splash screen is still shown after the connection"
# The main window takes clicks: its menu opens the Diagnostics dialog.
click_menu_button
sleep 0.5
"$xwin" key - Down && "$xwin" key - Return || fail "could not choose from the menu"
"$xwin" wait-shown Diagnostics 5000 >/dev/null || fail "the main window ignores clicks after the box"
"$xwin" screen - "$artifacts/main-window-after-box.png" || true
echo "the main window came after the box and takes clicks"

expect_clean_exit
expect_no_violations
