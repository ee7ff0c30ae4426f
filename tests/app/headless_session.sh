#!/usr/bin/env bash
# usage: headless_session.sh KORVAN CONTENT_DIR
set -euo pipefail
korvan=$1
content=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# A new player: the frames are a sixtieth of a second each, less game time
# where the first run's lesson holds the game at its prompts.
first=$("$korvan" --headless --frames 600 --data-dir "$data" --content "$content")
echo "$first"
grep -q 'korvan: 600 frames, \(10\.00\|9\.[0-9][0-9]\) game seconds, .*save created' <<<"$first"
test -s "$data/data/savegame.dat"
# Its first launch opens with the start animatic, which hands over to the
# splash and on into the first run (not the front end).
grep -q 'korvan: met .*scenes.Animatic=1\b.*skip-to-game=1\b' <<<"$first"

second=$("$korvan" --headless --frames 1 --data-dir "$data" --content "$content")
echo "$second"
grep -q 'save loaded' <<<"$second"
# A returning player starts at the splash.
if grep -q 'scenes.Animatic' <<<"$second"; then
  echo "the animatic played again for a returning player" >&2
  exit 1
fi

# The seeded sessions below start from this save (before the unseeded
# session: its fresh course can set a best distance that takes the seeded
# run's revive offer away).
seeded=$(mktemp -d)
trap 'rm -rf "$data" "$seeded"' EXIT
cp -r "$data" "$seeded/one"
cp -r "$data" "$seeded/two"
cp -r "$data" "$seeded/life"

# Without a limit, a headless start plays one session and ends back home
# (seeded, so that what it checks below holds on every machine).
session=$(timeout 120 "$korvan" --headless --seed 3 --data-dir "$data" --content "$content")
echo "$session"
grep -q 'scene "Home", save loaded' <<<"$session"
# Its run is the player's first: the game over's overlay shows the
# completed "first run" mission (and whatever else the run completed).
grep -q 'korvan: met .*missions-completed=[1-9]' <<<"$session"
grep -q 'korvan: met .*screens.MissionUpdates=1\b' <<<"$session"
grep -q 'korvan: met .*mission-rewards-paid=[1-9]' <<<"$session"
# Back home it visits the Me screen's boosts, upgrading one with the run's
# coins, and the shop's list.
grep -q 'korvan: met .*screens.Boosts=1\b.*screens.Shop=[1-9]\b.*upgrades=1\b' <<<"$session"
# Then it opens the due first present (its coins fly out of the box by
# the box's opening clip, whose end tells the present page) and the daily
# chest.
grep -q 'korvan: met .*animation-events.coin-bling=1\b.*animation-events.send-message=1\b' <<<"$session"
grep -q 'korvan: met .*chests-opened=1\b.*presents-opened=1\b' <<<"$session"
# On the way out it schedules the four call-back reminders and, as a
# present was collected, the next present's reminder, kept in the data
# folder.
grep -q 'korvan: met .*notifications.scheduled=5\b' <<<"$session"
test "$(grep -c '"fireAtUnixMs"' "$data/data/notifications.json")" -eq 5

# A refused option is an error, not a silent start.
if "$korvan" --headless --frames 1 --data-dir "$data" --server file:///etc/passwd 2>/dev/null; then
  echo "a file: server address was accepted" >&2
  exit 1
fi

# A content folder that is missing, empty or names no resource root is
# refused with exit code 2 before anything starts.
empty=$(mktemp -d)
trap 'rm -rf "$data" "$empty" "$seeded"' EXIT
mkdir -p "$empty/named"
printf 'Elsewhere\n' > "$empty/named/ResourceRoot.txt"
for dir in "$empty/missing" "$empty" "$empty/named"; do
  set +e
  refused=$("$korvan" --headless --frames 1 --data-dir "$data" --content "$dir" 2>&1)
  code=$?
  set -e
  echo "$refused"
  if [ "$code" -ne 2 ]; then
    echo "--content $dir gave exit code $code, not 2" >&2
    exit 1
  fi
  grep -q -- '--content ".*" \(is not a folder\|holds no resource root\)' <<<"$refused"
done

# The session plays a run through its states to the crash, declines the
# revive offer and goes back home from the game-over screen,
# the same with the same seed, script and save (each from a copy of one
# save: what a run leaves in the save changes the next session, and the
# distance counts the thrown rider's slide until the game over).
one=$(timeout 120 "$korvan" --headless --seed 7 --data-dir "$seeded/one" --content "$content")
echo "$one"
# The revive is offered only when the run beat enough of the best one.
grep -Eq 'states Load Intro Play Crash (Revive )?GameOver$' <<<"$one"
# The sections' life: seed 12's course has crowds, crows, a tram crossing
# and box piles in the scripted rider's way.
life=$(timeout 120 "$korvan" --headless --seed 12 --data-dir "$seeded/life" --content "$content")
echo "$life"
for met in pedestrians trams destructibles crows scrolled-materials logos weather.off; do
  grep -q "korvan: met .*\b$met=[1-9]" <<<"$life" || { echo "the session met no $met" >&2; exit 1; }
done
distance=$(sed -n 's/.*run distance \([0-9.]*\),.*/\1/p' <<<"$one")
awk -v d="$distance" 'BEGIN { exit !(d > 100) }'
two=$(timeout 120 "$korvan" --headless --seed 7 --data-dir "$seeded/two" --content "$content")
# The run ends where the thrown body comes to lie; under a loaded machine
# the ragdoll's last centimetres are not bit-identical between processes.
again=$(sed -n 's/.*run distance \([0-9.]*\),.*/\1/p' <<<"$two")
awk -v a="$distance" -v b="$again" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.1) }' || {
  echo "same seed, script and save: run distance $distance, then $again" >&2
  exit 1
}
