#!/usr/bin/env bash
# The includes between the folders of src/ as a Graphviz graph ("dot -Tsvg" draws it), one
# edge per pair of folders with the number of include lines. Exits 1, naming the folders,
# when the folders include each other in a circle.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
edges=$(cd "$src" && grep -Ho '^#include "[a-z_]*/' -- */*.h */*.cpp |
  sed 's#^\([a-z_]*\)/[^:]*:\#include "\([a-z_]*\)/#\1 \2#' |
  awk '$1 != $2' | sort | uniq -c)
echo "digraph folders {"
echo "$edges" | awk 'NF == 3 {printf "  %s -> %s [label=%d];\n", $2, $3, $1}'
echo "}"
if ! loop=$(echo "$edges" | awk 'NF == 3 {print $2, $3}' | tsort 2>&1 >/dev/null); then
  echo "the folders include each other in a circle:" >&2
  echo "$loop" | grep -v "input contains a loop" | sed "s/^tsort: /  /" >&2
  exit 1
fi
