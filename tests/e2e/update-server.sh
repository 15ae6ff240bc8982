# Sourced after harness.sh by the end-to-end scripts of an update: the loopback update server program (named by
# VUCAN_E2E_UPDATE_SERVER), killed with the program if a script fails. Defines wait_for, start_update_server
# (sets server, url and ca) and end_update_server.
updateserver=${VUCAN_E2E_UPDATE_SERVER:?the update server program}
server=""
stop_server() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then kill -9 "$server" 2>/dev/null || true; fi
}
trap 'stop_server; cleanup' EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# start_update_server IMAGE_BYTES [recovery]: starts the server and waits until it listens; the type of each
# request it receives goes to $home/requests, one a line.
start_update_server() {
  "$updateserver" "$1" "$home/server-ready" "$home/requests" ${2:+"$2"} &
  server=$!
  wait_for 100 test -s "$home/server-ready" || fail "the update server did not start"
  url=$(sed -n 1p "$home/server-ready")
  ca=$(sed -n 2p "$home/server-ready")
}

# end_update_server: stops the server the ordinary way.
end_update_server() {
  kill "$server" && wait "$server" || true
  server=""
}
