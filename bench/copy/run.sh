#!/usr/bin/env bash
# Copy benchmark: times a full backup by the engine, Wine's xcopy
# (/E /I /H /K /Y) and a native `cp -a` over the same data sets, in rounds,
# and prints the medians with their ratios. Data lives in the test prefix's
# C:\lmr-copy-bench (laid out once; delete the folder to lay it out again).
# Every copy of a set goes to a folder of its own and the copies are deleted
# only after the set, followed by a pause: a file system that has just freed
# thousands of inodes creates new files more slowly for a while, which would
# weigh on whichever tool ran next rather than on the tools themselves.
# Usage: bench/copy/run.sh [build folder] [rounds, default 3] [sets, default "A B C D"]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-3}"
sets="${3:-A B C D}"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wineserver_bin" -p 600 </dev/null >/dev/null 2>&1 || true
exe="$build/bench/copy_bench.exe"
data_root="$WINEPREFIX/drive_c/lmr-copy-bench"
win_root='C:\lmr-copy-bench'
bench() { "$wine_bin" "$exe" "$win_root" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
settle_seconds="${LMR_BENCH_SETTLE:-35}"
clean_out() { rm -rf "$data_root/out"; mkdir -p "$data_root/out"; sync; }
settle() { clean_out; sleep "$settle_seconds"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$wine_bin" "$exe" "$win_root" generate </dev/null
clean_out
startup=$(for r in $(seq "$rounds"); do bench xcopy empty "$r"; done | median)

printf '\nChecksum of the copied data (XXH3-128, one thread, in memory): %s GB/s\n' "$(bench checksum)"
printf '\nMedians of %s rounds; xcopy less its start-up of %.2f s (xcopy of an empty folder).\n' "$rounds" "$startup"
printf '"copying" is the engine until its End event: the set is complete, the archive bits not yet cleared.\n'
printf '%-4s %-7s %9s %10s %10s %9s %9s\n' set tool seconds MB/s files/s "/xcopy" "/cp -a"
for set in $sets; do
  engine_times=(); copying_times=(); xcopy_times=(); cp_times=()
  settle
  for r in $(seq "$rounds"); do
    sync
    read -r seconds copying files bytes < <(bench engine "$set" "$r")
    engine_times+=("$seconds")
    copying_times+=("$copying")
    sync
    xcopy_times+=("$(awk -v t="$(bench xcopy "$set" "$r")" -v s="$startup" 'BEGIN { print t - s }')")
    sync
    start=$(date +%s%N)
    cp -a "$data_root/data/$set" "$data_root/out/cp-$set-$r"
    cp_times+=("$(awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { print ns / 1e9 }')")
  done
  engine=$(printf '%s\n' "${engine_times[@]}" | median)
  copying=$(printf '%s\n' "${copying_times[@]}" | median)
  xcopy=$(printf '%s\n' "${xcopy_times[@]}" | median)
  cp=$(printf '%s\n' "${cp_times[@]}" | median)
  for tool in engine copying xcopy cp; do
    t=${!tool}
    awk -v set="$set" -v tool="$tool" -v t="$t" -v files="$files" -v bytes="$bytes" -v x="$xcopy" -v c="$cp" \
      'BEGIN { printf "%-4s %-7s %9.3f %10.1f %10.0f %9.2f %9.2f\n", set, tool, t, bytes / 1e6 / t, files / t, t / x, t / c }'
  done
done
clean_out
rm -rf "$data_root/out"
