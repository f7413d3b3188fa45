#!/usr/bin/env bash
# kvimageTest.sh KVIMAGE WORKDIR: kvimage turns a small TGA and DDS into PNGs that decode
# back to the same pixels, and meets bad input with one error line and exit code 1.
set -uo pipefail
kvimage=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
bytes() { printf "$(echo "$1" | tr -d ' ' | sed 's/../\\x&/g')"; }

# 2 x 2, 32 bits, top-left origin: blue, green / red, half-transparent white.
bytes '000002 0000 0000 00 0000 0000 0200 0200 20 28' > "$work/a.tga"
bytes 'ff0000ff 00ff00ff 0000ffff ffffff80' >> "$work/a.tga"
# The same pixels as an uncompressed A8R8G8B8 DDS.
{
  bytes '44445320 7c000000 07100000 02000000 02000000 00000000 00000000 00000000'
  for i in $(seq 11); do bytes '00000000'; done
  bytes '20000000 41000000 00000000 20000000 0000ff00 00ff0000 ff000000 000000ff'
  bytes '00100000 00000000 00000000 00000000 00000000'
  bytes 'ff0000ff 00ff00ff 0000ffff ffffff80'
} > "$work/a.dds"

"$kvimage" --help > "$work/help.out" || fail "--help exits with $?"
grep -q '^usage: kvimage' "$work/help.out" || fail "--help prints no usage"

for kind in tga dds; do
  "$kvimage" "$work/a.$kind" "$work/$kind.png" > "$work/$kind.out" 2> "$work/$kind.err" || fail "a.$kind: exit $?"
  [ -s "$work/$kind.err" ] && fail "a.$kind: stderr: $(cat "$work/$kind.err")"
  grep -q '2 x 2, format 21' "$work/$kind.out" || fail "a.$kind: $(cat "$work/$kind.out")"
done
cmp -s "$work/tga.png" "$work/dds.png" || fail "the TGA and the DDS give different PNGs"

# A 4 x 4 DXT1 block of one endpoint, red 16 of 31, green 32 of 63, blue 16 of 31, widened
# by repeating the top bits (132, 130, 132), as the same TGA holds them.
bytes '000002 0000 0000 00 0000 0000 0400 0400 20 28' > "$work/one.tga"
for i in $(seq 16); do bytes '848284ff'; done >> "$work/one.tga"
{
  bytes '44445320 7c000000 07100000 04000000 04000000 00000000 00000000 00000000'
  for i in $(seq 11); do bytes '00000000'; done
  bytes '20000000 04000000 44585431 00000000 00000000 00000000 00000000 00000000'
  bytes '00100000 00000000 00000000 00000000 00000000'
  bytes '10840000 00000000'
} > "$work/one.dds"
for kind in tga dds; do
  "$kvimage" "$work/one.$kind" "$work/one-$kind.png" > /dev/null || fail "one.$kind: exit $?"
done
cmp -s "$work/one-tga.png" "$work/one-dds.png" || fail "DXT1 endpoints are not widened by repeating their top bits"
"$kvimage" "$work/tga.png" "$work/again.png" > /dev/null || fail "its own PNG does not decode"
cmp -s "$work/tga.png" "$work/again.png" || fail "decoding its own PNG changes the pixels"

head -c 25 "$work/a.tga" > "$work/cut.tga"
for bad in "$work/cut.tga" "$work/missing.bmp" "$work/a.txt"; do
  "$kvimage" "$bad" "$work/bad.png" > /dev/null 2> "$work/bad.err"
  status=$?
  [ "$status" = 1 ] || fail "$bad: exit $status"
  [ "$(wc -l < "$work/bad.err")" = 1 ] || fail "$bad: not one error line: $(cat "$work/bad.err")"
done
"$kvimage" > /dev/null 2>&1 && fail "no arguments: exit 0"
"$kvimage" "$work/a.tga" "$work/no/such/dir/x.png" 2> /dev/null && fail "unwritable output: exit 0"

[ "$failures" = 0 ] && echo "kvimage: all checks passed"
exit $((failures > 0))
