#!/usr/bin/env bash
# sudo scripts/release --check, in a copy of the tree that belongs to another
# user, under umask 077: afterwards nothing in the copy belongs to root, and
# the package's modes are Debian's all the same. The fresh Debian roots
# themselves are left to the real check: a stand-in mmdebstrap only makes
# sure that it runs as root, and is handed the source package for a minimal
# root to build it in, and the package for another to install it in.
# Usage: release_as_root_test.sh SOURCE_DIR (exit 77: skipped, with the reason)
set -euo pipefail
skipped=77
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: scripts/release --check needs root, and this runs as $(id -un)"
  exit "$skipped"
fi
user=${SUDO_USER:-}
[[ -n $user && $user != root ]] || user=nobody
if ! id "$user" >/dev/null 2>&1; then
  echo "skipped: there is no user $user to own the copy"
  exit "$skipped"
fi
source=$(realpath -- "$1")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
copy=$scratch/tree
mkdir "$copy" "$scratch/bin"
"$source/packaging/copy_tree.sh" "$source" "$copy"
chown -R "$user": "$copy"

cat >"$scratch/bin/mmdebstrap" <<STANDIN
#!/bin/sh
[ "\$(id -u)" -eq 0 ] || { echo "mmdebstrap ran as \$(id -un)" >&2; exit 1; }
calls=\$(ls "$scratch"/mmdebstrap-call-* 2>/dev/null | wc -l)
printf '%s\n' "\$@" >"$scratch/mmdebstrap-call-\$((calls + 1))"
STANDIN
chmod 755 "$scratch/bin/mmdebstrap"

status=0
(cd "$copy" && umask 077 && PATH="$scratch/bin:$PATH" SUDO_USER="$user" scripts/release --check) \
  >"$scratch/log" 2>&1 || status=$?
failed=false
if [[ $status -ne 0 ]]; then
  cat "$scratch/log"
  echo "FAIL: scripts/release --check exited $status"
  failed=true
fi
root_owned=$(find "$copy" -user root -print)
if [[ -n $root_owned ]]; then
  echo "FAIL: $(wc -l <<<"$root_owned") paths now belong to root, among them:"
  sed -n 1,20p <<<"$root_owned"
  failed=true
fi
deb=$(find "$copy/build/release" -name 'scroller_*.deb' -print -quit 2>/dev/null || true)
if [[ -z $deb ]]; then
  echo "FAIL: no package in build/release"
  failed=true
else
  modes=$(dpkg-deb -c "$deb" | awk '$6 ~ /\/$/ && $1 != "drwxr-xr-x" || $6 !~ /\/$/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x"')
  if [[ -n $modes ]]; then
    echo "FAIL: under umask 077 the package holds modes other than Debian's:"
    echo "$modes"
    failed=true
  fi
  version=$(basename "$deb" | cut -d_ -f2)
  # call, what it must be handed, words its arguments must hold
  while read -r call file words; do
    arguments=$scratch/mmdebstrap-call-$call
    if ! grep -q -F "$file" "$arguments" 2>/dev/null; then
      echo "FAIL: mmdebstrap's call $call was not handed $file"
      failed=true
    elif [[ -n $words ]] && ! grep -q -x -F -e "$words" "$arguments"; then
      echo "FAIL: mmdebstrap's call $call, for $file, had no $words"
      failed=true
    fi
  done <<CALLS
1 scroller_$version.dsc --variant=minbase
1 scroller_$version.tar.xz
2 $(basename "$deb")
CALLS
fi
$failed && exit 1
echo "release --check as root, the tree $user's, umask 077: nothing of root's in it, Debian's modes"
