# Sourced by the end-to-end scripts: their arguments, a display of their own, a temporary home that goes with
# the program at the end, and the failure report. Sets program, simulator, logdecode, key, xwin, artifacts,
# title, home and pid; defines fail, expect_clean_exit and expect_no_violations.
if [ $# -ne 6 ]; then
  echo "usage: $0 PROGRAM SIMULATOR LOGDECODE PRIVATE_KEY XWIN ARTIFACTS" >&2
  exit 2
fi
program=$1 simulator=$2 logdecode=$3 key=$4 xwin=$5 artifacts=$6

# A display of our own, so the test runs the same with or without one.
if [ -z "${VUCAN_E2E_XVFB:-}" ]; then
  export VUCAN_E2E_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

title="QOR vuCAN Configuration Tool"
home=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$home/stderr" ] && sed 's/^/  program stderr: /' "$home/stderr" >&2
  exit 1
}
mkdir -p "$artifacts"

# expect_clean_exit: closes the main window; the program must end by itself with status 0.
expect_clean_exit() {
  "$xwin" close "$title" || fail "could not ask the main window to close"
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not exit after its window was closed"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program exited with status $status"
  echo "program exited cleanly"
}

# expect_no_violations: every report and frame the program sent kept to the wire format.
expect_no_violations() {
  if [ -s "$home/violations" ]; then
    sed 's/^/  violation: /' "$home/violations" >&2
    fail "protocol violations"
  fi
  echo "no protocol violations in the program's traffic"
}
