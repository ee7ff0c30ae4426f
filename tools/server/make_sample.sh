#!/bin/sh
# Builds a folder of remote documents for korvan_server from the sample:
# the master configuration is filled with the server address and signed
# with a key pair made in the output folder (never in the repository).
#
#   tools/server/make_sample.sh OUTPUT_DIR [SERVER_ADDRESS] [BUILD_DIR]
#
# Then:
#   korvan_server --root OUTPUT_DIR/www --port 8080
#   KORVAN_SERVER=http://127.0.0.1:8080/ \
#   KORVAN_SIGNING_PUBLIC_KEY=OUTPUT_DIR/keys/public.pem  korvan ...
set -eu
out=${1:?usage: make_sample.sh OUTPUT_DIR [SERVER_ADDRESS] [BUILD_DIR]}
server=${2:-http://127.0.0.1:8080/}
build=${3:-build}
here=$(cd "$(dirname "$0")" && pwd)
sign="$build/tools/korvan_sign"
[ -x "$sign" ] || { echo "korvan_sign not found in $build/tools (build it first)" >&2; exit 1; }

mkdir -p "$out/keys" "$out/www/config"
if [ ! -f "$out/keys/private.pem" ]; then
  "$sign" --generate-key "$out/keys/private.pem" "$out/keys/public.pem"
fi
cp "$here/sample/ping.txt" "$here/sample/settings.json" "$here/sample/gate.json" "$out/www/"
sed "s|\${server}|$server|g" "$here/sample/config/master.template.json" > "$out/master.json"
"$sign" --key "$out/keys/private.pem" "$out/master.json" "$out/www/config/master.json"
# Server messages, the other game's promotion, the loading pictures and a
# signed bundle list of one file.
mkdir -p "$out/www/messages/global" "$out/www/loading" "$out/www/bundles/files"
cp "$here/sample/messages/default.json" "$out/www/messages/"
cp "$here/sample/messages/global/default.json" "$out/www/messages/global/"
sed "s|\${server}|$server|g" "$here/sample/xpromo.json" > "$out/www/xpromo.json"
sed "s|\${server}|$server|g" "$here/sample/loading/list.json" > "$out/www/loading/list.json"
cp "$here/../../content/Common/DefaultLoadingScreen.png" "$out/www/loading/1.png"
cp "$here/sample/bundles/files/hello.txt" "$out/www/bundles/files/"
size=$(wc -c < "$here/sample/bundles/files/hello.txt" | tr -d ' ')
md5=$(md5sum "$here/sample/bundles/files/hello.txt" | cut -d' ' -f1)
printf '{"src": "%sbundles/files/", "items": [{"name": "hello.txt", "size": %s, "md5": "%s", "crc": 0}]}\n' \
  "$server" "$size" "$md5" > "$out/bundles.json"
"$sign" --key "$out/keys/private.pem" "$out/bundles.json" "$out/www/bundles/android.json"
# The purchase packs: each document signed, and the list the master
# configuration's "packsList" names.
mkdir -p "$out/www/packs"
list=""
for pack in "$here"/sample/packs/*.json; do
  name=$(basename "$pack")
  "$sign" --key "$out/keys/private.pem" "$pack" "$out/www/packs/$name"
  list="$list${list:+, }\"$name\""
done
echo "[$list]" > "$out/www/packs/index.json"
echo "documents in $out/www, public key $out/keys/public.pem"
