#!/usr/bin/env bash
# Builds the product and starts LmrBackup.exe under Wine: on the user's display
# when there is one, otherwise under Xvfb, writing a screenshot to
# BUILD/screenshot.png after a few seconds.
# Usage: tools/run.sh [BUILD_FOLDER] (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/tools/bootstrap.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target LmrBackup
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/display-prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX" display
program="$build/program/LmrBackup.exe"
if [ -n "${DISPLAY:-}" ]; then
  exec "$wine_bin" "$program"
fi
"$root/tools/screenshot.sh" "$build/screenshot.png" "$program"
echo "screenshot: $build/screenshot.png"
