#!/bin/sh
# Zips a folder so that one release's zip is the same bytes wherever and
# whenever it is made: every entry at one time (the release's), in name
# order, folders and programs (any execute bit) 0755 and other files 0644,
# whatever the builder's umask, time zone or locale. The folder is zipped
# from a copy, so that its own files keep their times and modes.
#
#   reproducible_zip.sh OUT.zip EPOCH FOLDER [--folders]
#
# --folders: entries for the folders too (an installer that makes only the
# folders it is told of needs them); without it, the files alone.
set -eu
[ $# -ge 3 ] || { echo "usage: reproducible_zip.sh OUT.zip EPOCH FOLDER [--folders]" >&2; exit 2; }
out=$(realpath -m -- "$1") epoch=$2 folder=$3 folders=${4:-}
if [ -e "$out" ] && [ ! -f "$out" ]; then
  echo "reproducible_zip.sh: $out exists and is not a regular file: left alone" >&2
  exit 1
fi
export LC_ALL=C TZ=UTC0
umask 022

work=$(mktemp -d "$out.XXXXXX")
trap 'rm -rf "$work" "$out.part"' EXIT
trap 'exit 1' HUP INT QUIT TERM
mkdir "$work/tree"
cp -R "$folder/." "$work/tree/"
cd "$work/tree"
find . -type d -exec chmod 0755 {} +
find . -type f -perm /111 -exec chmod 0755 {} +
find . -type f ! -perm /111 -exec chmod 0644 {} +
find . -exec touch -h -d "@$epoch" {} +
# -X: no extra fields (owner, times in other forms); -D: no folder entries.
# The names from the list, in its order, each entry alone (no -r).
if [ "$folders" = --folders ]; then
  find . -mindepth 1 \( -type d -o -type f \) | sed 's|^\./||' | sort >"$work/names"
  zip -q -X "$out.part" -@ <"$work/names"
else
  find . -type f | sed 's|^\./||' | sort >"$work/names"
  zip -q -X -D "$out.part" -@ <"$work/names"
fi
mv -f "$out.part" "$out"
