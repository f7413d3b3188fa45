#!/usr/bin/env bash
# kvdumpTest.sh KVDUMP SHOW.kv WORKDIR: kvdump describes a good container (text and JSON)
# and meets every damaged copy with one error line and exit code 1.
set -uo pipefail
kvdump=$1 show=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# u32 FILE OFFSET: the little-endian number at OFFSET.
u32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# patched NAME OFFSET HEX8: a copy of the show with 4 bytes (given as 8 hex digits, low byte first) replaced.
patched() {
  cp "$show" "$work/$1"
  printf "$(echo "$3" | sed 's/../\\x&/g')" | dd of="$work/$1" bs=1 seek="$2" conv=notrunc status=none
}

"$kvdump" --help > "$work/help.out" || fail "--help exits with $?"
grep -q '^usage: kvdump' "$work/help.out" || fail "--help prints no usage"

"$kvdump" "$show" > "$work/show.out" 2> "$work/show.err" || fail "the show container: exit $?"
[ -s "$work/show.err" ] && fail "the show container: stderr: $(cat "$work/show.err")"
for line in 'header: magic "-KV-", version 0' '^objects:' '^records:' '^graph:' '  #0 ' '^scene:' \
    '^    Camera "NEW CAMERA 1" flags 0x1, local ' '^      controller PosRotScl: position KeysPoint3fLinear ('; do
  grep -q -- "$line" "$work/show.out" || fail "the text dump lacks '$line'"
done

"$kvdump" --json "$show" > "$work/show.json" || fail "--json: exit $?"
jq -e '.magic == "-KV-" and .count >= 1 and (.objects | length) == .count
       and (.objects[-1].index == 0) and .graph.objects[0].index == 0
       and ([.objects[].recordSize] | add) + 8 * .count + 8 * .count + 12 == .size' \
  "$work/show.json" > /dev/null || fail "--json: not the expected JSON"

# Bytes after the last record are not read by the storage: shown, not refused.
{ cat "$show"; printf 'tail'; } > "$work/trailing.kvx"
"$kvdump" "$work/trailing.kvx" > "$work/trailing.out" 2>&1 || fail "trailing bytes: exit $?"
grep -q '^4 bytes after the last record' "$work/trailing.out" || fail "trailing bytes are not shown"

count=$(u32 "$show" 8)
size=$(stat -c %s "$show")
records=$((12 + 8 * count))
: > "$work/empty.kv"
echo "hello, this is not a container" > "$work/text.kv"
for cut in 3 11 12 19 $((records + 4)) $((size / 2)) $((size - 1)); do
  head -c "$cut" "$show" > "$work/cut-$cut.kv"
done
patched count-huge.kv 8 ffffff7f
patched count-zero.kv 8 00000000
patched count-negative.kv 8 feffffff
patched index-outside.kv 16 ffff0000
patched class-unknown.kv 12 ffffff00
patched class-abstract.kv 12 04000000
patched record-tag.kv $records 58585858
patched record-size.kv $((records + 4)) f0ffff7f
patched chunk-size.kv $((records + 12)) ffffffff
mkdir -p "$work/folder.kv"

for bad in "$work"/*.kv "$work/missing.kv"; do
  name=$(basename "$bad")
  "$kvdump" "$bad" > "$work/$name.out" 2> "$work/$name.err"
  code=$?
  [ "$code" -eq 1 ] || fail "$name: exit code $code, not 1"
  [ -s "$work/$name.out" ] && fail "$name: printed a dump"
  lines=$(wc -l < "$work/$name.err")
  [ "$lines" -eq 1 ] && grep -q "^kvdump: $bad: " "$work/$name.err" \
    || fail "$name: stderr is not one kvdump line: $(cat "$work/$name.err")"
done

"$kvdump" --frobnicate "$show" > /dev/null 2>&1 && fail "an unknown option is accepted"
"$kvdump" > /dev/null 2>&1 && fail "no file is accepted"

[ "$failures" -eq 0 ] && echo "kvdump: all cases passed"
exit $((failures > 0))
