#!/usr/bin/env bash
# Starts a Windows program under Wine on a private Xvfb display, waits, takes a
# PNG screenshot of the screen and ends the program.
# Usage: screenshot.sh OUTPUT.png PROGRAM.exe [ARGS...]   (WINEPREFIX must be set)
# LMR_SCREENSHOT_DELAY (seconds, default 6) and LMR_SCREEN (default 1024x768x24).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
out="$1"; shift
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 "${LMR_SCREEN:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$wine_bin" "$@" >/dev/null 2>&1 &
app=$!
sleep "${LMR_SCREENSHOT_DELAY:-6}"
DISPLAY="$display" import -window root "$out"
kill "$app" 2>/dev/null || true
"$wineserver_bin" -k >/dev/null 2>&1 || true
