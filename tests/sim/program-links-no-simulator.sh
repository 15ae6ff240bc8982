#!/usr/bin/env bash
# The simulated controller is test code: the program must take every hid_* function from the real hidapi and
# contain nothing of the simulator or the test helpers. Argument: the program file.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
program=$1
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Whole outputs first: grep -q in a pipe could cut its writer short and fail the pipe.
dynamic=$(readelf -d "$program")
undefined=$(nm -D --undefined-only "$program")
grep -q 'NEEDED.*\[libhidapi' <<<"$dynamic" || fail "the program does not need a hidapi library"
grep -qw 'hid_open_path' <<<"$undefined" || fail "hid_open_path is not taken from a library"

defined=$( (nm -D --defined-only "$program"; nm --defined-only "$program" 2>/dev/null) | awk '{print $NF}' |
  grep -E '^hid_' | sort -u || true)
[ -z "$defined" ] || fail "the program defines hidapi functions itself: $(echo $defined)"

simulator=$(nm -C "$program" 2>/dev/null | grep -E 'vucansim|testsupport::' | head -n 5 || true)
[ -z "$simulator" ] || fail "the program contains simulator code: $simulator"

[ "$failed" -eq 0 ] || exit 1
echo "ok: $program takes hidapi from $(grep -o 'libhidapi[^]]*' <<<"$dynamic") and carries no simulator"
