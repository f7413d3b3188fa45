#!/usr/bin/env bash
# kvimportTest.sh KVIMPORT KVDUMP GLIMMERDROP MODELS WORKDIR: kvimport writes a container
# that kvdump and the demo read; a refused file gets its reason, exit code 1 and no output
# (an output already there is left as it was); a bad command line exits with 2. The demo
# plays and captures the container without a song.
set -uo pipefail
kvimport=$1 kvdump=$2 demo=$3 models=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$kvimport" --help | grep -q '^usage: kvimport' || fail "--help prints no usage"

"$kvimport" "$models/BoxTextured-glTF-Binary/BoxTextured.glb" -o "$work/box.kv" > "$work/box.out" 2>&1 ||
  fail "box: exit $?: $(cat "$work/box.out")"
grep -q '4 nodes, 12 triangles' "$work/box.out" || fail "box: $(cat "$work/box.out")"
"$kvdump" "$work/box.kv" > "$work/box.dump" 2>&1 || fail "kvdump cannot read the container: $(tail -3 "$work/box.dump")"
KV_WAVEOUT=none "$demo" --offscreen --show "$work/box.kv" --frames 3 > "$work/show.out" 2>&1 ||
  fail "glimmerdrop --show box.kv: exit $?: $(cat "$work/show.out")"

KV_WAVEOUT=none "$demo" --offscreen --show "$work/box.kv" --overlay "$models/BoxTextured-glTF/CesiumLogoFlat.png" \
  --frames 3 > "$work/overlay.out" 2>&1 || fail "--overlay PNG: exit $?: $(cat "$work/overlay.out")"
KV_WAVEOUT=none "$demo" --offscreen --show "$work/box.kv" --song "$work/box.kv" --frames 3 > "$work/song.out" 2>&1
[ $? -eq 1 ] || fail "--song that is no XM module does not exit with 1"
grep -q 'is not an XM module' "$work/song.out" || fail "--song: $(cat "$work/song.out")"

# Without a song a capture lasts one pass of the clock (10 s for a still scene) and has a
# silent sound track.
KV_WAVEOUT=none "$demo" --show "$work/box.kv" --capture "$work/box.mp4" --mode 160x90 --fps 10 > "$work/capture.out" 2>&1 ||
  fail "capture of box.kv: exit $?: $(cat "$work/capture.out")"
if command -v ffprobe > /dev/null; then
  streams=$(ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 "$work/box.mp4" | tr '\n' ' ')
  [[ "$streams" == "video,10.0"*"audio,10.0"* ]] || fail "capture of box.kv: streams $streams"
fi

echo "an older container" > "$work/kept.kv"
"$kvimport" "$models/IndexOutOfRange/IndexOutOfRange.gltf" -o "$work/kept.kv" > "$work/bad.out" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "a malformed file exits with $code, not 1"
grep -q 'index 255 is out of range' "$work/bad.out" || fail "no reason named: $(cat "$work/bad.out")"
[ "$(cat "$work/kept.kv")" = "an older container" ] || fail "a refusal changed the output"
"$kvimport" "$models/MissingBin/BoxTextured.gltf" -o "$work/none.kv" > "$work/missing.out" 2>&1
[ $? -eq 1 ] || fail "a missing buffer does not exit with 1"
[ -e "$work/none.kv" ] && fail "a refusal left an output file"
ls "$work"/*.part > /dev/null 2>&1 && fail "a temporary file was left behind"

"$kvimport" "$models/BoxTextured-glTF-Binary/BoxTextured.glb" > /dev/null 2>&1
[ $? -eq 2 ] || fail "no -o does not exit with 2"
"$kvimport" "$models/BoxTextured-glTF-Binary/BoxTextured.glb" -o "$work/x.kv" --clock-fps 0 > /dev/null 2>&1
[ $? -eq 2 ] || fail "--clock-fps 0 does not exit with 2"

[ "$failures" -eq 0 ] && echo "kvimport: all checks passed"
exit $((failures > 0))
