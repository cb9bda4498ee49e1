#!/usr/bin/env bash
# Copies the tree as it stands, the files git tracks and new ones it does
# not ignore, without any build, into DEST (made if missing); outside a git
# checkout, everything but build/ and node_modules/.
# Usage: copy_tree.sh SOURCE_DIR DEST_DIR
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: copy_tree.sh SOURCE_DIR DEST_DIR" >&2; exit 2; }
source=$(realpath -- "$1")
mkdir -p "$2"
dest=$(realpath -- "$2")
if list=$(cd "$source" && git ls-files -z --cached --others --exclude-standard 2>/dev/null | tr '\0' '\n') &&
  [[ -n $list ]]; then
  # A file deleted but still in git's index is no longer part of the tree.
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$dest" -xf -
else
  (cd "$source" && tar --exclude=./build --exclude=node_modules -cf - .) | tar -C "$dest" -xf -
fi
