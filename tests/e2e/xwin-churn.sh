#!/usr/bin/env bash
# The window walker on a busy display: while another client creates and destroys windows without pause, every
# walk still finds the steady window; a window that vanishes mid-walk counts as absent instead of ending xwin.
# Argument: xwin.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 XWIN" >&2
  exit 2
fi
xwin=$1

if [ -z "${VUCAN_E2E_XVFB:-}" ]; then
  export VUCAN_E2E_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

ready=$(mktemp)
churner=""
cleanup() {
  if [ -n "$churner" ] && kill -0 "$churner" 2>/dev/null; then kill "$churner" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -f "$ready"
}
trap cleanup EXIT

"$xwin" churn Steady 60000 >"$ready" &
churner=$!
for _ in $(seq 1 400); do
  grep -q ready "$ready" && break
  sleep 0.05
done
grep -q ready "$ready" || { echo "FAIL: the churning client did not start" >&2; exit 1; }

for i in $(seq 1 40); do
  "$xwin" shown Steady || { echo "FAIL: walk $i did not find the steady window" >&2; exit 1; }
done
echo "40 walks over a churning display found the steady window"
