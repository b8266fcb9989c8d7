#!/bin/sh
# Writes a backup set whose entries Windows itself could never create but
# which a set copied through another system can carry: a name with "..\..\"
# in it, a name with a stream colon, a link to a file outside the set, two
# names that differ only in case, and a good file beside them.
set -eu
set_folder="$1"
rm -rf "$set_folder" "$set_folder-outside.txt"
mkdir -p "$set_folder/C/Data"
printf 'good' > "$set_folder/C/Data/good.txt"
printf 'evil' > "$set_folder/C/Data/..\\..\\..\\evil.txt"
printf 'stream' > "$set_folder/C/Data/x:evil.txt"
printf 'secret' > "$set_folder-outside.txt"
ln -s "$set_folder-outside.txt" "$set_folder/C/Data/link.txt"
printf 'upper' > "$set_folder/C/Data/Case.txt"
printf 'lower' > "$set_folder/C/Data/case.txt"
printf '<?xml version="1.0"?><BACKUPSET/>' > "$set_folder/121212150000.DOZ"
