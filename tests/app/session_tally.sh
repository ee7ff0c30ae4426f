#!/usr/bin/env bash
# usage: session_tally.sh KORVAN CONTENT_DIR
#
# Whole headless sessions over a table of seeds, side by side, each from a
# fresh save: what the sessions met together ("korvan: met name=N ...")
# holds every piece of the course and the rider, and of the front end's
# pages toured after the run, at least once, and seed 7 grinds and uses a
# powerup; beside them a session on seed 7 races its run's ghost, which the
# HUD marks.
set -euo pipefail
korvan=$1
content=$2
seeds=(7 19 31 2 5)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
for seed in "${seeds[@]}"; do
  mkdir -p "$work/$seed"
  timeout 250 "$korvan" --headless --seed "$seed" --data-dir "$work/$seed" --content "$content" \
    >"$work/$seed.out" 2>"$work/$seed.err" &
  pids+=($!)
done
# Beside them, seed 7's session races its run's ghost from the game over.
mkdir -p "$work/race"
timeout 250 "$korvan" --headless --race --seed 7 --data-dir "$work/race" --content "$content" \
  >"$work/race.out" 2>"$work/race.err" &
race=$!
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "the session on seed ${seeds[$i]} failed" >&2
    tail -20 "$work/${seeds[$i]}.err" >&2
    failed=1
  fi
done
if ! wait "$race"; then
  echo "the ghost race's session failed" >&2
  tail -20 "$work/race.err" >&2
  failed=1
fi
[ "$failed" -eq 0 ]

# count FILE NAME: the named count of the session's tally line (0 without it).
count() {
  local n
  n=$(grep '^korvan: met ' "$1" | tr ' ' '\n' | grep "^$2=" | cut -d= -f2 || true)
  echo "${n:-0}"
}
# total PATTERN: the sum over every session of the counts whose names match
# the extended regular expression PATTERN.
total() {
  local sum=0 n
  for seed in "${seeds[@]}"; do
    for n in $(grep '^korvan: met ' "$work/$seed.out" | tr ' ' '\n' | grep -E "^($1)=" | cut -d= -f2); do
      sum=$((sum + n))
    done
  done
  echo "$sum"
}

for seed in "${seeds[@]}"; do
  echo "seed $seed: $(grep '^korvan: met ' "$work/$seed.out" || echo 'korvan: met nothing')"
done

faults=0
expect() {
  local what=$1 pattern=$2 n
  n=$(total "$pattern")
  if [ "$n" -lt 1 ]; then
    echo "no session met $what ($pattern)" >&2
    faults=$((faults + 1))
  fi
}
expect "the start animatic of a new player" 'scenes\.Animatic'
expect "the splash going straight into the first run" 'skip-to-game'
expect "a grind" 'grinds'
expect "a grind trick" 'tricks\.grind'
expect "a trick" 'tricks'
expect "a trick volume" 'trick-volumes'
expect "a coin" 'pickups\.coin'
expect "a key on the course" 'pickups\.key'
expect "a key counted into the run" 'keys'
expect "a powerup picked up" 'pickups\.(magnet|repel|shrink|shield)'
expect "a powerup used" 'powerups\.(magnet|repel|shrink|shield)'
expect "a crash effect" 'crash-effects'
expect "a distance booster" 'boosters'
expect "a prop or vehicle thrown by the push" 'pushed'
expect "an assist volume steering the rider" 'assists'
expect "the board's crash toggle" 'board-toggles'
expect "a powerup's end warning blinking" 'end-warnings'
expect "an animation's sound event" 'animation-events\.play-sound'
expect "a present opened" 'presents-opened'
expect "the daily chest opened" 'chests-opened'
expect "an animation's coin fly-in" 'animation-events\.coin-bling'
expect "an animation's message to another object" 'animation-events\.send-message'
expect "a prop or vehicle shrunk" 'shrunk'
expect "an attachable drawn onto the rider's chest" 'attachables\.torso'
expect "an attachable drawn onto the rider's head" 'attachables\.hat'
expect "a cone the board flicked up onto the rider's head" 'board-flips\.worn'
expect "a prop burst into pieces" 'prop-explosions'
expect "a loose piece pulled by its magnet" 'prop-magnets'
expect "a prop's impact effect" 'prop-impacts'
expect "speed streaks" 'streaks'
expect "a parked car" 'vehicles\.parked'
expect "a vehicle driving its section's path" 'vehicles\.spline'
expect "an action-camera zone over a gap" 'camera-zones'
expect "the save's cloud copy fetched after the sign-in" 'cloud-save\.fetched'
expect "the save written back to the cloud copy" 'cloud-save\.written'
expect "a poster's picture loaded in the background" 'posters'
# The front end's tour after the run: its pages and the UI pieces they use.
expect "the home rider turned by a drag" 'pivot-drags'
expect "a carousel row dragged" 'carousel-drags'
expect "a carousel row stepped by its drag" 'carousel-steps'
expect "the settings screen" 'screens\.Settings'
expect "purchases restored from the settings" 'restore-purchases'
expect "the restore button dimmed while the store answers" 'dim-buttons'
expect "the maker's page" 'screens\.Zindle'
expect "the maker's list dragged" 'zindle-scroll\.drags'
expect "the maker's list scrolled to the game picked" 'scroll-to-selected'
expect "the credits" 'screens\.Credits'
expect "the present screen" 'screens\.Presents'
expect "a present opened" 'presents-opened'
expect "the present's opening animation ending" 'animation-events\.call-event'
expect "the present's sparkles hidden by its animation" 'animation-events\.disable-object'
expect "the sparkles' ring laid out" 'layouts\.radial'
expect "a child kept out of its parent's layout" 'layouts\.ignored'
expect "the pack screen" 'screens\.PackScreen'
expect "the pack screen's tiles fitted to their grid" 'layouts\.dynamic-grid'

# The scripted route on seed 7 grinds and uses a powerup.
if [ "$(count "$work/7.out" grinds)" -lt 1 ]; then
  echo "the session on seed 7 did not grind" >&2
  faults=$((faults + 1))
fi
used=$(grep '^korvan: met ' "$work/7.out" | tr ' ' '\n' | grep -cE '^powerups\.(magnet|repel|shrink|shield)=' || true)
if [ "$used" -lt 1 ]; then
  echo "the session on seed 7 used no powerup" >&2
  faults=$((faults + 1))
fi
# The race rebuilds the run's course, and the HUD marks the ghost while it is ahead.
echo "race: $(grep -E '^korvan: (run|met) ' "$work/race.out" | tr '\n' ' ')"
if ! grep -Eq 'states .*GameOver Load ChallengeReplay Play .*GameOver$' "$work/race.out"; then
  echo "the session on seed 7 did not race its ghost" >&2
  faults=$((faults + 1))
fi
if [ "$(count "$work/race.out" ghost-marker.shown)" -lt 1 ]; then
  echo "the ghost race showed no ghost marker" >&2
  faults=$((faults + 1))
fi
[ "$faults" -eq 0 ]
