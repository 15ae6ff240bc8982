#!/usr/bin/env bash
# The real program end to end as a reseller product: the four reseller panels in the main window, the horn
# switched on and its circuit over-ride switched on with real clicks, the records that reached the controller,
# screenshots of the light-set, horn and brake panels, and a clean exit.
# Arguments: program, simulator library, logdecode, private key, xwin, artifact folder.
set -euo pipefail
# Tall enough for all four panels without scrolling.
export VUCAN_E2E_SCREEN=1280x1700x24
source "$(dirname "$0")/harness.sh"
# A folder of its own: the other scripts clear theirs.
artifacts=$artifacts/variant
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# Fails with the filter writes the controller received.
fail_frames() {
  grep 4C "$home/frames" | sed 's/^/  frame: /' >&2
  fail "$1"
}

# Product 4 (a reseller product on new-scale hardware), in its factory state: horn off, no over-ride.
HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_HARDWARE_ID=4 VUCAN_SIM_REPORT_INTERVAL_US=1000 \
  VUCAN_SIM_VIOLATIONS_FILE=$home/violations VUCAN_SIM_FRAMES_FILE=$home/frames \
  "$program" >"$home/stdout" 2>"$home/stderr" &
pid=$!

"$xwin" wait-shown "$title" 20000 >/dev/null || fail "the main window did not appear"
# The reseller's banner is yellow (255, 242, 0).
wait_colour 255 242 0 "reseller banner"
sleep 1 # a few ticks

# The panels' header bands are grey (164, 164, 164) across the window: light set one, light set two, horn, brake.
mapfile -t bands < <("$xwin" bands "$title" 10 164 164 164)
[ ${#bands[@]} -eq 4 ] || fail "expected four panel headers, found: ${bands[*]:-none}"
echo "four reseller panels, headers at ${bands[*]}"
lights=${bands[0]} horn=${bands[2]} brake=${bands[3]}
"$xwin" shot "$title" "$artifacts/reseller-window.png" || fail "no screenshot of the main window"
"$xwin" shot "$title" "$artifacts/reseller-light-sets.png" 0 "$lights" 2000 $((horn - lights)) ||
  fail "no screenshot of the light-set panels"
"$xwin" shot "$title" "$artifacts/reseller-horn.png" 0 "$horn" 2000 $((brake - horn)) ||
  fail "no screenshot of the horn panel"
"$xwin" shot "$title" "$artifacts/reseller-brake.png" 0 "$brake" 2000 2000 || fail "no screenshot of the brake panel"
echo "screenshots of the light-set, horn and brake panels in $artifacts"

# The horn switch: light grey (207, 207, 207) while off; its over-ride switch: dark grey (107, 107, 107) while off.
find_switch "$title" 207 207 207 "$horn" "$brake" "horn switch (off) in the horn panel"
: >"$home/frames"
"$xwin" click "$title" "$switch_x" "$switch_y" || fail "could not click the horn switch"
# Filter write 'S' 0x4C of one record: filter 41, mask A, A = 1 (horn on, new scale); XOR 0x3F.
for _ in $(seq 1 100); do
  grep -qx "53084C012901013F" "$home/frames" && break
  sleep 0.05
done
grep -qx "53084C012901013F" "$home/frames" || fail_frames "the horn switch did not reach the controller"
echo "horn switched on: filter 41 A = 1 reached the controller"

find_switch "$title" 107 107 107 "$horn" "$brake" "over-ride switch (off) in the horn panel"
"$xwin" click "$title" "$switch_x" "$switch_y" || fail "could not click the horn over-ride"
# Two records: 41 and 42, mask A, A = 0 (over-ride on); then the over-ride mask record 53 with A = 1, E = 2.
for _ in $(seq 1 100); do
  grep -q "^530B4C022901002A0100" "$home/frames" && grep -q "^53..4C0435110102" "$home/frames" && break
  sleep 0.05
done
grep -q "^530B4C022901002A0100" "$home/frames" || fail_frames "the horn over-ride records did not reach the controller"
grep -q "^53..4C0435110102" "$home/frames" || fail_frames "no over-ride mask record for channel 1"
sleep 0.5
"$xwin" shot "$title" "$artifacts/reseller-horn-override.png" 0 "$horn" 2000 $((brake - horn)) ||
  fail "no screenshot of the horn panel under its over-ride"
echo "horn over-ride switched on: filters 41, 42 and 53 reached the controller"

expect_clean_exit
expect_no_violations
