#!/usr/bin/env bash
# sudo scripts/release --check for real, in a copy of the tree: the source
# package built in a fresh minimal Debian 12 root into the release's package
# (its files and modes), and that package installed, run and purged in
# another. Needs root and Debian's archive, which apt's own sources name.
# Usage: fresh_debian_test.sh SOURCE_DIR (exit 77: skipped, with the reason)
set -euo pipefail
skipped=77
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the fresh Debian roots need root, and this runs as $(id -un)"
  exit "$skipped"
fi
if ! apt-get indextargets --format '$(LABEL)' 'Created-By: Packages' 2>/dev/null | grep -qx Debian; then
  echo "skipped: apt's sources name no Debian archive to make the roots from"
  exit "$skipped"
fi
source=$(realpath -- "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source/packaging/copy_tree.sh" "$source" "$scratch/tree"
(cd "$scratch/tree" && scripts/release --check)
