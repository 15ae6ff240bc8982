#!/usr/bin/env bash
# The tests' font configuration lists exactly the installed faces it names, and resolves the names the program and
# the toolkit ask for to them.
# Arguments: the configuration, the DejaVu folder, the Liberation folder, then the DejaVu files and the Liberation
# files by name.
set -euo pipefail
config=$1 dejavu=$2 liberation=$3
shift 3
export FONTCONFIG_FILE=$config

expected=$(for f in "$@"; do
  case $f in
    DejaVu*) echo "$dejavu/$f" ;;
    *) echo "$liberation/$f" ;;
  esac
done | sort)
listed=$(fc-list --format '%{file}\n' | sort)
if [ "$listed" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$listed") | sed 's/^/  /' >&2
  echo "FAIL: the configuration lists other faces than the dependencies' (< expected, > listed)" >&2
  exit 1
fi

# Each line: a name as asked for, the face it must resolve to.
status=0
while IFS=: read -r name face; do
  got=$(fc-match --format '%{family[0]}' "$name")
  if [ "$got" != "$face" ]; then
    echo "FAIL: \"$name\" resolves to \"$got\", expected \"$face\"" >&2
    status=1
  fi
done <<'NAMES'
Arial:Liberation Sans
Liberation Sans:Liberation Sans
sans-serif:DejaVu Sans
Sans:DejaVu Sans
serif:DejaVu Serif
monospace:DejaVu Sans Mono
Helvetica:DejaVu Sans
Nimbus Sans:DejaVu Sans
Lucida Grande:DejaVu Sans
NAMES
[ $status -eq 0 ] && echo "the tests' fonts: $# faces of DejaVu and Liberation; names resolve as expected"
exit $status
