#!/usr/bin/env bash
# Runs a test program under Wine with T: as a small drive of its own: a 1 MiB
# tmpfs mounted for the run and removed afterwards. Where mounting is not
# permitted, the program runs without T: and its tests skip themselves.
# Usage: with_small_drive.sh SOURCE_ROOT PROGRAM
set -uo pipefail
tools="$1/tools"
program="$2"
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the build}"
"$tools/wine-prefix.sh" "$WINEPREFIX"
folder="$(dirname "$WINEPREFIX")/drives/t"
link="$WINEPREFIX/dosdevices/t:"
mkdir -p "$folder"
mounted=0
if mount -t tmpfs -o size=1m lmr-small-drive "$folder" 2>/dev/null; then
  mounted=1
  ln -sfn "$folder" "$link"
fi
"$tools/wine-run.sh" "$program"
rc=$?
rm -f "$link"
if [ "$mounted" = 1 ]; then
  umount "$folder" 2>/dev/null || umount -l "$folder"
fi
exit $rc
