#!/usr/bin/env bash
# A font configuration of the tests lists exactly the faces it names, and resolves the names the program and the
# toolkit ask for to them.
# Arguments: the configuration, the face that "Arial" must resolve to, then the font files it must list.
set -euo pipefail
export FONTCONFIG_FILE=$1
arial=$2
shift 2

expected=$(printf '%s\n' "$@" | sort)
listed=$(fc-list --format '%{file}\n' | sort)
if [ "$listed" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$listed") | sed 's/^/  /' >&2
  echo "FAIL: $FONTCONFIG_FILE lists other faces than the dependencies' (< expected, > listed)" >&2
  exit 1
fi

# Each line: a name as asked for, the face it must resolve to.
status=0
while IFS='|' read -r name face; do
  got=$(fc-match --format '%{family[0]}' "$name")
  if [ "$got" != "$face" ]; then
    echo "FAIL: \"$name\" resolves to \"$got\", expected \"$face\"" >&2
    status=1
  fi
done <<NAMES
Arial|$arial
Arial:bold|$arial
sans-serif|DejaVu Sans
Sans|DejaVu Sans
serif|DejaVu Serif
monospace|DejaVu Sans Mono
Helvetica|DejaVu Sans
Nimbus Sans|DejaVu Sans
Lucida Grande|DejaVu Sans
NAMES
[ $status -eq 0 ] && echo "$FONTCONFIG_FILE: $# font files; names resolve as expected"
exit $status
