#!/usr/bin/env bash
# Runs the folder-tree count benchmark under Wine on the test prefix's drive
# E:. Usage: bench/tree_count/run.sh [build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/tree_count_bench.exe" 'E:\lmr-tree-bench' </dev/null
