#!/usr/bin/env bash
# usage: replay_share_session.sh KORVAN KORVAN_SERVER KORVAN_SIGN CONTENT_DIR
#
# Two game processes and the local server: the first plays a headless run and
# shares its replay as a link at the game over; the second is opened with that
# link, downloads the replay and watches it. Hostile links open nothing.
set -euo pipefail
korvan=$1
server=$2
sign=$3
content=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
address="http://127.0.0.1:$port/"
# make_sample.sh finds the signing tool under BUILD_DIR/tools.
"$here/../../tools/server/make_sample.sh" "$work/docs" "$address" "$(dirname "$(dirname "$sign")")" >/dev/null
"$server" --root "$work/docs/www" --port "$port" --quiet >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done
export KORVAN_SIGNING_PUBLIC_KEY="$work/docs/keys/public.pem"

# One: a run, shared at the game over; the share sheet's text holds the link.
one=$(timeout 200 "$korvan" --headless --share --seed 7 --server "$address" --data-dir "$work/one" --content "$content")
echo "$one"
grep -q 'replays-shared=1' <<<"$one"
# The same server's messages, the other game's promotion and the bundle list (its file from the packaged pack)
# reached the game too; the game-over banners were shown.
for met in messages.notification=1 xpromo-notifications=1 bundles.pack-filled=1 bundles.ready=1 gameover-banners.; do
  grep -q "$met" <<<"$one" || { echo "the session did not meet $met" >&2; exit 1; }
done
record=$(ls "$work/one/data/outbox/"share-*.json | head -n 1)
link=$(python3 -c 'import json, re, sys; t = json.load(open(sys.argv[1]))["text"]; print(re.search(r"wobbokorvan://replay/[A-Za-z0-9_-]+", t).group(0))' "$record")
echo "shared link: $link"

# Two: opened with the link, it shows the shared replay and watches it.
two=$(timeout 200 "$korvan" --headless --deeplink "$link" --server "$address" --data-dir "$work/two" --content "$content" 2>"$work/two.err")
echo "$two"
grep -q 'shared-replays-watched=1' <<<"$two"

# Three: the link opened while a copy already runs on its data folder. The
# second launch hands it over and exits; the running copy takes it, shows the
# shared replay after its own run and watches it.
"$korvan" --headless --seed 7 --server "$address" --data-dir "$work/three" --content "$content" \
  >"$work/three.out" 2>"$work/three.err" &
running=$!
for _ in $(seq 1 200); do
  if [ -s "$work/three/data/korvan.lock" ]; then break; fi
  sleep 0.05
done
handed=$(timeout 60 "$korvan" --headless --deeplink "$link" --data-dir "$work/three" --content "$content")
echo "$handed"
grep -q 'handed the link to the running copy' <<<"$handed"
for _ in $(seq 1 2000); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
kill "$running" 2>/dev/null || true
set +e
wait "$running"
status=$?
set -e
cat "$work/three.out"
test "$status" -eq 0 || { echo "the running copy ended with $status" >&2; cat "$work/three.err" >&2; exit 1; }
for met in deeplinks.handed-over=1 shared-replays-watched=1; do
  grep -q "$met" "$work/three.out" || { echo "the running copy did not meet $met" >&2; exit 1; }
done

# Hostile links: refused with a log line; nothing is fetched or opened.
for hostile in 'file:///etc/passwd' 'wobbokorvan://settings/x' 'wobbokorvan://replay/..%2F..%2Fconfig%2Fmaster' \
               'javascript://replay/alert(1)'; do
  set +e
  out=$(timeout 60 "$korvan" --headless --frames 600 --deeplink "$hostile" --server "$address" \
          --data-dir "$work/hostile" --content "$content" 2>&1)
  set -e
  grep -q 'deep link: refused\|shared replay: refused' <<<"$out" || { echo "no refusal for $hostile: $out" >&2; exit 1; }
  if grep -q 'shared-replays-watched' <<<"$out"; then echo "$hostile was watched" >&2; exit 1; fi
done
test ! -e "$work/hostile/data/outbox/opened-urls.txt"
echo "replay sharing: ok"
