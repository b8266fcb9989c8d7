#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest. The program's output goes to a
# temporary file first: Wine's background processes would otherwise hold
# CTest's output pipe open for seconds after every test.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the build}"
"$here/wine-prefix.sh" "$WINEPREFIX"
"$wineserver_bin" -p 30 >/dev/null 2>&1 </dev/null || true
out="$(mktemp)"
"$wine_bin" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
