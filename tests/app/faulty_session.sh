#!/usr/bin/env bash
# usage: faulty_session.sh KORVAN CONTENT_DIR
# Whole game processes against faulty data folders, a second copy on one
# folder, damaged content and bad options: nothing saved is lost, and a
# failure is said and shows in the exit code.
set -euo pipefail
korvan=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_code() { # expected-code description command...
  local want=$1 what=$2
  shift 2
  set +e
  out=$("$@" 2>&1)
  code=$?
  set -e
  echo "$out" | tail -3
  if [ "$code" -ne "$want" ]; then
    echo "$what: exit code $code, not $want" >&2
    exit 1
  fi
}

# A data folder that cannot be written (a file in its place, a device; tests
# run as root, where permission bits stop nothing): the session plays, its end
# line says the save was not written, and the exit code is not 0.
printf 'not a folder' > "$work/file"
for dir in "$work/file" /dev/null; do
  expect_code 3 "--data-dir $dir" "$korvan" --headless --frames 120 --data-dir "$dir" --content "$content"
  grep -q 'save not written' <<<"$out"
  grep -q 'the save was not written' <<<"$out"
done

# Folders in place of the temporary copy and the backup are moved aside and
# the save goes on.
data="$work/obstacles"
"$korvan" --headless --frames 60 --data-dir "$data" --content "$content" >/dev/null
mkdir -p "$data/data/savegame.tmp/x" "$data/data/savegame.old/y"
before=$(stat -c %Y.%s "$data/data/savegame.dat")
sleep 1
# (a whole session: the run's end saves)
expect_code 0 "obstacles" timeout 120 "$korvan" --headless --seed 3 --data-dir "$data" --content "$content"
grep -q 'scene "Home", save loaded' <<<"$out"
test -d "$data/data/savegame.tmp.bad/x"
test -d "$data/data/savegame.old.bad/y"
test -f "$data/data/savegame.old"
after=$(stat -c %Y.%s "$data/data/savegame.dat")
[ "$before" != "$after" ] || { echo "the save was not rewritten" >&2; exit 1; }

# A second copy on the same folder says so and leaves the first copy's save alone.
sum=$(md5sum < "$data/data/savegame.dat")
exec 9>"$data/data/korvan.lock"
flock -n 9
expect_code 4 "second copy" "$korvan" --headless --data-dir "$data" --content "$content"
grep -q 'another copy of the game' <<<"$out"
exec 9>&-
[ "$sum" = "$(md5sum < "$data/data/savegame.dat")" ] || { echo "a second copy touched the save" >&2; exit 1; }

# A course grammar that yields no section: the run ends unplayed with one
# clear line, and the session ends instead of riding on nothing for ever.
cp -r "$content" "$work/content"
: > "$work/content/Korvan/rules.txt"
expect_code 0 "empty grammar" timeout 120 "$korvan" --headless --seed 3 --data-dir "$work/g" --content "$work/content"
[ "$(grep -c 'course grammar yields no section' <<<"$out")" -eq 1 ]
grep -q 'scene "Home"' <<<"$out"

# Options: read one way, empty values and unknown picture formats refused
# before anything starts.
for args in "--data-dir|" "--seed| 5" "--seed|5 " "--seed|" "--seed|0x10" "--frames|0x10" "--frames|0" \
            "--frames|" "--seconds|" "--seconds|0x1p3" "--seconds| 2" "--screenshot|x.bmp" "--screenshot|" \
            "--content|" "--server|"; do
  IFS='|' read -r option value <<<"$args"
  expect_code 2 "$option \"$value\"" "$korvan" --headless --data-dir "$work/options" "$option" "$value"
done
test ! -e "$work/options/data/savegame.dat"
expect_code 0 "--frames 10 --seed 5" "$korvan" --headless --frames 10 --seed 5 --data-dir "$work/options" --content "$content"
