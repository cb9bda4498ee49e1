#!/usr/bin/env bash
# The Debian source package (.dsc and its tarball) and the package built
# from it, by dpkg-buildpackage in a copy of the tree: the files a checkout
# tracks or adds, no build and nothing ignored, at Debian's modes (folders
# and programs 0755, other files 0644) and the release's time, whatever the
# checkout's umask and age. Writes the three files to RELEASE_DIR, each
# whole or not at all; dpkg-buildpackage's log stays in WORK_DIR.
#
#   debian_package.sh SOURCE_DIR WORK_DIR RELEASE_DIR
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: debian_package.sh SOURCE_DIR WORK_DIR RELEASE_DIR" >&2; exit 2; }
source=$(realpath -- "$1")
work=$(realpath -m -- "$2")
release=$(realpath -m -- "$3")

changelog=$source/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
# One time for every file, the newest changelog entry's; and nothing of the
# builder's own settings that would change what is built.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
export SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=UTC0
while read -r name; do unset "$name"; done < <(compgen -e | grep -E '^(DEB_|(C|CXX|CPP|LD)FLAGS$)' || true)
umask 022

rm -rf "$work"
tree=$work/scroller-$version
"$(dirname "$0")/copy_tree.sh" "$source" "$tree"
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -perm /111 -exec chmod 0755 {} +
find "$tree" -type f ! -perm /111 -exec chmod 0644 {} +
find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

log=$work/dpkg-buildpackage.log
if ! (cd "$tree" && dpkg-buildpackage --no-sign -j"$(nproc)") >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "debian_package.sh: dpkg-buildpackage failed; its whole log is $log" >&2
  exit 1
fi

mkdir -p "$release"
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
for file in "scroller_$version.dsc" "scroller_$version.tar.xz" "scroller_${version}_$arch.deb"; do
  cp "$work/$file" "$release/$file.part"
  chmod 0644 "$release/$file.part"
  mv -f "$release/$file.part" "$release/$file"
done
