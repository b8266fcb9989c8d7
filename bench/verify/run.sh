#!/usr/bin/env bash
# Verify benchmark: times verifying a backup set of the copy benchmark's set C
# beside a plain read of the same bytes, and prints both with their ratio.
# Data lives in the test prefix's C:\lmr-copy-bench (set C laid out once and
# shared with the copy benchmark; its backup set in verify\set-C, made once).
# Usage: bench/verify/run.sh [build folder] [rounds, default 5]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-5}"
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
"$wine_bin" "$build/bench/verify_bench.exe" 'C:\lmr-copy-bench' "$rounds" </dev/null 2>/dev/null | tr -d '\r'
