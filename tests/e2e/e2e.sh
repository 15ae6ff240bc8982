#!/usr/bin/env bash
# The real program end to end: splash while no controller is there, connection when the simulated controller
# appears, the main window with its title and banner, a clean exit, and the log read back with the support key.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder.
set -euo pipefail
source "$(dirname "$0")/harness.sh"
rm -f "$artifacts"/*.png

# The controller is off the bus for the first 1.5 s and then reports a low battery (10.5 V). The program's one
# switch is accepted; an unknown option only prints the usage.
HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_ABSENT_MS=1500 VUCAN_SIM_BATTERY_MV=10500 \
  VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program" -d --no-such-option >"$home/stdout" 2>"$home/stderr" &
pid=$!

"$xwin" wait-shown Dialog 20000 >/dev/null || fail "the splash screen did not appear"
"$xwin" shown "$title" && fail "the main window was shown before a controller was there"
"$xwin" shot Dialog "$artifacts/splash.png" || fail "no screenshot of the splash screen"
echo "splash screen shown while no controller is there"

"$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear"
# The low-battery banner of a standard product: orange (255, 106, 33).
wait_colour 255 106 33 "status banner"
"$xwin" shown Dialog && fail "the splash screen is still shown after the connection"
sleep 1 # a few ticks: the banner shows the measured voltages from the second connected tick on
"$xwin" shot "$title" "$artifacts/main-window.png" || fail "no screenshot of the main window"
echo "main window \"$title\" shown with its banner; screenshot in $artifacts/main-window.png"

# The menu's first entry opens the Diagnostics dialog, which then shows the measured values.
click_menu_button
sleep 0.5
"$xwin" key - Down && "$xwin" key - Return || fail "could not choose from the menu"
"$xwin" wait-shown Diagnostics 5000 >/dev/null || fail "the Diagnostics dialog did not appear"
sleep 0.5 # a few ticks refresh its values
"$xwin" shot Diagnostics "$artifacts/diagnostics.png" || fail "no screenshot of the Diagnostics dialog"
echo "Diagnostics dialog shown; screenshot in $artifacts/diagnostics.png"

expect_clean_exit
expect_no_violations
grep -q "disables the GUI" "$home/stderr" && grep -q "no-such-option" "$home/stderr" ||
  fail "an unknown option did not print the usage"
grep -q "'d'" "$home/stderr" && fail "the switch -d was not accepted"

decode_log
[ "$(head -n1 "$home/messages")" = "$title 1903.1 starting..." ] || fail "first record: $(head -n1 "$home/messages")"
expect_line "Successfully connected to device"
expect_line "Serial number: VU1 123 456"
expect_line "Version details: 3 - 0.28 - 0.35 - 0.20"
grep -q "^System language:" "$home/messages" || fail "no System language record"
# Start-up sets the locale up before the window's timer can run its first tick.
language_at=$(grep -n "^System language:" "$home/messages" | head -n1 | cut -d: -f1)
connected_at=$(grep -nxF "Successfully connected to device" "$home/messages" | head -n1 | cut -d: -f1)
[ "$language_at" -lt "$connected_at" ] || fail "the locale was set up after the first connection"
[ "$(tail -n1 "$home/messages")" = "Closing log." ] || fail "last record: $(tail -n1 "$home/messages")"
echo "log read back: $(wc -l <"$home/messages") records, \"Closing log.\" last"
