# Shared steps of the end-to-end scripts (sourced, not run). They set $home (a fresh folder) and $pid (the program,
# empty until it runs) and use the caller's $xwin and $title.

title="QOR vuCAN Configuration Tool"
home=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# fail MESSAGE: says what failed, with the program's error output, and ends the script.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$home/stderr" ] && sed 's/^/  program stderr: /' "$home/stderr" >&2
  exit 1
}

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
