#!/usr/bin/env bash
# Runs the backup set list benchmark under Wine on the test prefix's drive E:.
# Usage: bench/set_list/run.sh [build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/set_list_bench.exe" 'E:\lmr-set-list-bench' </dev/null
