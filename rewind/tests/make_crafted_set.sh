#!/bin/sh
# Writes a backup set whose names Windows itself could never create but which
# a set copied through another system can carry: a name with "..\..\" in it, a
# name with a stream colon, and a good file beside them.
set -eu
set_folder="$1"
rm -rf "$set_folder"
mkdir -p "$set_folder/C/Data"
printf 'good' > "$set_folder/C/Data/good.txt"
printf 'evil' > "$set_folder/C/Data/..\\..\\..\\evil.txt"
printf 'stream' > "$set_folder/C/Data/x:evil.txt"
printf '<?xml version="1.0"?><BACKUPSET/>' > "$set_folder/121212150000.DOZ"
