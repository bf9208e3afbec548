#!/usr/bin/env sh
# Fails when the folders of one kit target include each other in a circle
# (a includes b, b includes a, directly or through others). Each sub-folder
# of VeskKit/<target>/ is a node; an include of another sub-folder of the
# same target is an edge; tsort finds the loops.
#   scripts/check-folder-cycles.sh [repository root]
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0
for target in VeskKit/*/; do
  target=${target%/}
  edges=$(
    for folder in "$target"/*/; do
      [ -d "$folder" ] || continue
      from=$(basename "$folder")
      # Every node takes part, so a folder that includes nothing is listed too.
      echo "$from $from"
      grep -rhoE "^#include \"$target/[A-Za-z0-9_]+/" "$folder" --include='*.hpp' --include='*.cpp' |
        sed -E "s|^#include \"$target/([A-Za-z0-9_]+)/|\\1|" | sort -u |
        while read -r to; do echo "$from $to"; done
    done
  )
  if ! loops=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null); then
    echo "$target: its folders include each other in a circle:" >&2
    printf '%s\n' "$loops" | sed -n 's/^tsort: //p' >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no folder cycles"
exit "$status"
