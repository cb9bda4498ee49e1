#!/usr/bin/env bash
# One version's release files are the same bytes however they are made: two
# scripts/release runs, from two clones of the tree in different folders, at
# different times, under umask 022 and 077, in different time zones and
# locales, must give identical files. Where two differ it names the file,
# and shows how with diffoscope where that is installed.
# Usage: rebuild_test.sh SOURCE_DIR
set -euo pipefail
source=$(realpath -- "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The tree as it stands, tracked files and new ones, committed once, so that
# both clones hold the same commit.
origin=$scratch/origin
"$source/packaging/copy_tree.sh" "$source" "$origin"
git -C "$origin" init -q
git -C "$origin" add -A
git -C "$origin" -c user.name=rebuild -c user.email=rebuild@localhost commit -q -m tree

# clone folder, umask, TZ, locale
runs=(
  "$scratch/one/scroller 022 UTC0 C.UTF-8"
  "$scratch/second/a/longer/path/scroller-again 077 Pacific/Kiritimati fr_FR.UTF-8"
)
releases=()
for run in "${runs[@]}"; do
  read -r clone mask zone locale <<<"$run"
  (umask "$mask" && git clone -q "$origin" "$clone")
  echo "rebuild: scripts/release in $clone, umask $mask, TZ=$zone, LC_ALL=$locale"
  if ! (cd "$clone" && umask "$mask" && TZ=$zone LC_ALL=$locale LANG=$locale scripts/release) \
      >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    echo "FAIL: scripts/release failed in $clone"
    exit 1
  fi
  releases+=("$clone/build/release")
  sleep 2 # the second run at another time, to the zip's 2 s
done

failed=false
first=${releases[0]} second=${releases[1]}
names_first=$(cd "$first" && ls)
names_second=$(cd "$second" && ls)
if [[ $names_first != "$names_second" ]]; then
  echo "FAIL: the two runs made different files:"
  diff <(echo "$names_first") <(echo "$names_second") || true
  failed=true
fi
for name in $names_first; do
  [[ -f $second/$name ]] || continue
  if cmp -s "$first/$name" "$second/$name"; then
    echo "rebuild: $name the same, $(stat -c %s "$first/$name") bytes"
    continue
  fi
  echo "FAIL: $name differs between the two runs"
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$first/$name" "$second/$name" | head -n 80 || true
  else
    echo "  (diffoscope, where installed, would show how)"
  fi
  failed=true
done
$failed && exit 1
echo "rebuild: $(wc -w <<<"$names_first") release files the same bytes from both runs"
