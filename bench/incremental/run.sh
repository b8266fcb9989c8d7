#!/usr/bin/env bash
# Runs the incremental benchmark under Wine: the scan benchmark's tree on the
# test prefix's drive E:, the series of sets on drive F:.
# Usage: bench/incremental/run.sh [build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
uptime
"$wine_bin" "$build/bench/incremental_bench.exe" 'E:\lmr-scan-bench' 'F:\lmr-incremental-bench' </dev/null 2>/dev/null | tr -d '\r'
