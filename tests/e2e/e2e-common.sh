# Shell functions the end-to-end scripts share; sourced after they set xwin, title, pid, home, logdecode and key
# and defined fail.

# Closes the main window as a window manager would and waits for the program to exit with status 0.
close_program() {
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
}

# Decodes the run's one log file into $home/records, and its messages alone into $home/messages.
decode_log() {
  local logs=("$home"/.vucan-config/vuCANconfig-*.log)
  [ ${#logs[@]} -eq 1 ] && [ -f "${logs[0]}" ] || fail "expected one log file, found: ${logs[*]}"
  "$logdecode" "$key" "${logs[0]}" >"$home/records" || fail "the log does not decode completely"
  # Each line: time, ": ", level prefix, milliseconds, ", ", message.
  sed -E 's/^[^ ]+ ([A-Za-z]+: )?[0-9]+, //' "$home/records" >"$home/messages"
}

# Fails unless the decoded log has a record with exactly this message.
expect_line() {
  grep -qxF -- "$1" "$home/messages" || { sed 's/^/  log: /' "$home/records" >&2; fail "no log record \"$1\""; }
}
