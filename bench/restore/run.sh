#!/usr/bin/env bash
# Runs the restore benchmark under Wine on the test prefix's drive E:.
# Usage: bench/restore/run.sh [build folder] [rounds, default 1]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-1}"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/restore_bench.exe" 'E:\lmr-restore-bench' "$rounds" </dev/null | tr -d '\r'
