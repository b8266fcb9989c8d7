#!/usr/bin/env bash
# Runs the scan benchmark under Wine on the test prefix's drive E: and times
# `find` over the same tree from the unix side. Usage: bench/scan/run.sh [build]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/scan_bench.exe" 'E:\lmr-scan-bench' </dev/null
tree="$build/wine/drives/e/lmr-scan-bench"
best=0
for run in 1 2 3; do
  start=$(date +%s%N)
  count=$(find "$tree" -type f | wc -l)
  ns=$(( $(date +%s%N) - start ))
  rate=$(( count * 1000000000 / (ns > 0 ? ns : 1) ))
  [ "$rate" -gt "$best" ] && best=$rate
done
printf 'find over the same tree:      %10d files/s (%d files)\n' "$best" "$count"
