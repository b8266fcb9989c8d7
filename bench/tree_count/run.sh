#!/usr/bin/env bash
# Runs the folder-tree count benchmark under Wine on the test prefix's drive
# E:. Usage: bench/tree_count/run.sh [build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/tree_count_bench.exe" 'E:\lmr-tree-bench' </dev/null
# The 50,000 files of the listing benchmark are laid out from this side: far
# quicker than through Wine, and their creation is not what is measured.
list="$build/wine/drives/e/lmr-list-bench"
if [ ! -e "$list/complete" ]; then
  mkdir -p "$list"
  (cd "$list" && seq 0 49999 | sed 's/^/f/;s/$/.txt/' | xargs touch && touch complete)
fi
"$wine_bin" "$build/bench/tree_list_bench.exe" 'E:\lmr-list-bench' </dev/null
