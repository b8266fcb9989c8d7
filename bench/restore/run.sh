#!/usr/bin/env bash
# Runs the restore benchmark under Wine on the test prefix's drive E:: each
# step of each round in a process of its own, after `sync`, so that no step
# pays for writing out the data an earlier one left in the page cache; then
# prints the medians and their ratios with the targets beside them.
# Usage: bench/restore/run.sh [build folder] [rounds, default 1]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-1}"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
bench() { "$wine_bin" "$build/bench/restore_bench.exe" 'E:\lmr-restore-bench' "$@" </dev/null | tr -d '\r'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

read -r files bytes < <(bench layout)
bench clean
steps="backup empty over copy"
declare -A times
for round in $(seq "$rounds"); do
  for step in $steps; do
    sync
    times[$step]+="$(bench "$step" "$round") "
  done
done
bench clean

printf 'data: E:\\lmr-restore-bench\\data, %s files, %.0f MB; medians of %s round(s), each step after sync\n' \
  "$files" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$rounds"
printf '%-34s %8s %9s\n' step seconds files/s
declare -A median_of
for step in $steps; do median_of[$step]=$(printf '%s\n' ${times[$step]} | median); done
line() { awk -v s="$1" -v t="$2" -v f="$files" 'BEGIN { printf "%-34s %8.2f %9.0f\n", s, t, f / t }'; }
line "backup by the engine" "${median_of[backup]}"
line "restore into an empty folder" "${median_of[empty]}"
line "restore over the copy (overwrite)" "${median_of[over]}"
line "CopyFileW loop" "${median_of[copy]}"
ratio() { awk -v a="$2" -v b="$3" -v t="$4" -v s="$1" 'BEGIN { printf "%-32s %5.2f  (target at most %s)\n", s, a / b, t }'; }
ratio "restore into empty / backup" "${median_of[empty]}" "${median_of[backup]}" 1.00
ratio "restore into empty / CopyFileW" "${median_of[empty]}" "${median_of[copy]}" 0.80
ratio "restore over copy / backup" "${median_of[over]}" "${median_of[backup]}" 1.50
