#!/usr/bin/env bash
# Creates a Wine prefix for tests once: null graphics driver (windows without a
# display), a CJK-capable font linked as fallback, no browser or .NET prompts,
# and extra drive letters E: and F: (fixed) and R: (removable) whose folders lie
# beside the prefix in "drives/". A test prefix does not show the machine's own
# root as Z:: W: is the build folder (where the programs and tests lie), so no
# test can touch the machine's drives.
# Usage: wine-prefix.sh PREFIX [display]
#   display: a prefix for looking at the program, with Wine's normal graphics
#            driver and without the test drives.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"
export WINEPREFIX="$1"
kind="${2:-test}"
stamp="$WINEPREFIX/.lmr-prefix-ready-2"
drives="$(dirname "$WINEPREFIX")/drives"
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$stamp" ] && exit 0

mkdir -p "$WINEPREFIX"
"$wine_bin" wineboot -i >/dev/null 2>&1 </dev/null
if [ "$kind" = test ]; then
  for d in e f r; do
    mkdir -p "$drives/$d"
    ln -sfn "$drives/$d" "$WINEPREFIX/dosdevices/$d:"
  done
fi
font_link='77,00,71,00,79,00,2d,00,6d,00,69,00,63,00,72,00,6f,00,68,00,65,00,69,00,2e,00,74,00,74,00,63,00,2c,00,57,00,65,00,6e,00,51,00,75,00,61,00,6e,00,59,00,69,00,20,00,4d,00,69,00,63,00,72,00,6f,00,20,00,48,00,65,00,69,00,00,00,00,00'
reg="$WINEPREFIX/lmr-setup.reg"
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  if [ "$kind" = test ]; then
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Graphics"="null"\n\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"r:"="floppy"\n\n'
  fi
  cat <<REG
[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
"Tahoma"=hex(7):$font_link
"Segoe UI"=hex(7):$font_link
"MS Shell Dlg"=hex(7):$font_link
"MS Shell Dlg 2"=hex(7):$font_link
REG
} > "$reg"
"$wine_bin" regedit /S "Z:$(echo "$reg" | tr / '\\')" >/dev/null 2>&1 </dev/null
if [ "$kind" = test ]; then
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -sfn "$(cd "$(dirname "$WINEPREFIX")/.." && pwd)" "$WINEPREFIX/dosdevices/w:"
fi
# The fallback font must be one of Wine's Windows fonts for the link to work.
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$font" ] && cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
"$wineserver_bin" -k >/dev/null 2>&1 || true
"$wineserver_bin" -w >/dev/null 2>&1 || true
touch "$stamp"
