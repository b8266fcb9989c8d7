#!/usr/bin/env bash
# The screen tour: builds the program and the tour, walks every screen of the
# program on a private Xvfb display and writes one PNG per screen to
# docs/screens/ (the screens are the table in app/tests/screen_tour.cpp).
# Usage: tools/screen-tour.sh [BUILD_FOLDER] [SCREEN_FILTER]
#   SCREEN_FILTER: a gtest filter over the screens, e.g. "*menu*".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/tools/bootstrap.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target screen_tour
. "$root/tools/wine-env.sh"
export WINEPREFIX="$build/wine/display-prefix"
"$root/tools/wine-prefix.sh" "$WINEPREFIX" display

out="$(mktemp -d)"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; "$wineserver_bin" -k >/dev/null 2>&1 || true; rm -rf "$out"' EXIT
sleep 1
status=0
DISPLAY="$display" LMR_TOUR_OUT="Z:${out//\//\\}" "$wine_bin" "$build/tests/screen_tour.exe" \
  ${2:+--gtest_filter="Screens/Tour.Screen/${2}"} </dev/null || status=$?
mkdir -p "$root/docs/screens"
for picture in "$out"/*.bmp; do
  [ -e "$picture" ] || continue
  name="$(basename "${picture%.bmp}")"
  convert "$picture" -strip "$root/docs/screens/$name.png"
  echo "docs/screens/$name.png"
done
exit $status
