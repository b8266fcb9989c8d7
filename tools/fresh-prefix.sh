#!/usr/bin/env bash
# Throws a test prefix away (ending its Wine server first); the next program
# run in it makes it anew. Usage: fresh-prefix.sh PREFIX
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
export WINEPREFIX="$1"
if [ -d "$WINEPREFIX" ]; then
  "$wineserver_bin" -k >/dev/null 2>&1 || true
  "$wineserver_bin" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
fi
