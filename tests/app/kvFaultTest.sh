#!/usr/bin/env bash
# kvFaultTest.sh GLIMMERDROP KVDUMP KVFRAMEDIFF KVEMBED KVMKOVERLAY WORKDIR SANITIZED
# Every output complete or failed: each row breaks one thing and checks the exit code, the
# line said and what is left on disk. SANITIZED (1 under ASan) skips the rows that limit
# the address space, which the sanitizers reserve far beyond any limit.
set -uo pipefail
demo=$1 kvdump=$2 framediff=$3 embed=$4 mkoverlay=$5 work=$6 sanitized=$7
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
export KV_WAVEOUT=none
unset DISPLAY WAYLAND_DISPLAY
small=(--mode 64x36 --fps 30)

# expect CODE REGEX COMMAND...: runs it with stderr in $work/$case.err, checks both (an
# empty REGEX: nothing said).
expect() {
  local code=$1 regex=$2
  shift 2
  "$@" > "$work/$case.out" 2> "$work/$case.err"
  local got=$?
  [ "$got" = "$code" ] || fail "exit $got, not $code: $(head -c 400 "$work/$case.err")"
  if [ -z "$regex" ]; then
    [ ! -s "$work/$case.err" ] || fail "it said: $(head -c 400 "$work/$case.err")"
  else
    grep -Eq -- "$regex" "$work/$case.err" || fail "stderr lacks '$regex': $(head -c 400 "$work/$case.err")"
  fi
}
# absent PATH...: none of them exists.
absent() { for path; do [ ! -e "$path" ] || fail "$path was left behind"; done; }
# wait_for PATH: until it exists (20 s at most).
wait_for() { for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.1; done; fail "$1 never appeared"; }
# wait_sound PATH: until the WAV holds sound past its 44-byte header, which comes a buffer
# (a few frames) at a time (20 s at most).
wait_sound() {
  for _ in $(seq 200); do
    [ "$(stat -c %s "$1" 2> /dev/null || echo 0)" -gt 44 ] && return 0
    sleep 0.1
  done
  fail "$1 holds no sound"
}
# Frames named in the manifest against the frames in the folder.
manifest_frames() { sed -n 's/^frames //p' "$1/manifest.txt"; }

unwritable_wav() {
  mkdir -p "$work/wav/sound.wav"
  expect 1 "cannot write the capture .*cannot create .*sound.wav" "$demo" --capture "$work/wav" "${small[@]}" --frames 30
  absent "$work/wav/manifest.txt"
}

full_disk() {
  # A file size limit makes every write past it fail (EFBIG), as a full disk does; the
  # sound passes it first.
  expect 1 "cannot write the capture .*sound.wav" \
    bash -c "trap '' XFSZ; ulimit -f 100; exec \"\$0\" \"\$@\"" "$demo" --capture "$work/full" "${small[@]}" --frames 120
  absent "$work/full/sound.wav" "$work/full/sound.wav.part" "$work/full/manifest.txt"
}

wav_length_limit() {
  expect 1 "longer than the 24347 s of sound a WAV file can hold" "$demo" --capture "$work/long" --seconds 30000
  absent "$work/long"
}

stale_folder() {
  expect 0 "" "$demo" --capture "$work/stale" "${small[@]}" --frames 20
  touch "$work/stale/notes.txt"
  expect 0 "" "$demo" --capture "$work/stale" "${small[@]}" --frames 5
  local count
  count=$(find "$work/stale" -name 'frame*.png' | wc -l)
  [ "$count" = 5 ] || fail "$count frames in the folder, not 5"
  [ "$(manifest_frames "$work/stale")" = 5 ] || fail "the manifest says $(manifest_frames "$work/stale") frames"
  [ -e "$work/stale/notes.txt" ] || fail "a file of the user's was removed"
}

interrupted_folder() {
  "$demo" --capture "$work/stop" "${small[@]}" > /dev/null 2> "$work/$case.err" &
  local pid=$!
  wait_for "$work/stop/frame000010.png"
  kill -TERM "$pid"
  wait "$pid"
  local got=$?
  [ "$got" = 130 ] || fail "exit $got, not 130"
  grep -q "stopped by Ctrl-C: wrote $work/stop, [0-9]* frames" "$work/$case.err" || fail "$(cat "$work/$case.err")"
  [ "$(wc -l < "$work/$case.err")" = 1 ] || fail "more than one line: $(cat "$work/$case.err")"
  local count
  count=$(find "$work/stop" -name 'frame*.png' | wc -l)
  [ "$(manifest_frames "$work/stop")" = "$count" ] || fail "the manifest does not name the $count frames"
  [ -s "$work/stop/sound.wav" ] || fail "no sound"
  absent "$work/stop/sound.wav.part"
}

interrupted_video() {
  "$demo" --capture "$work/stop.mp4" "${small[@]}" > /dev/null 2> "$work/$case.err" &
  local pid=$!
  wait_sound "$work/stop.mp4.sound.wav.part"
  kill -INT "$pid"
  wait "$pid"
  local got=$?
  [ "$got" = 130 ] || fail "exit $got, not 130: $(cat "$work/$case.err")"
  grep -q "stopped by Ctrl-C: wrote $work/stop.mp4" "$work/$case.err" || fail "$(cat "$work/$case.err")"
  local streams
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/stop.mp4" | sort | tr '\n' ' ')
  [ "$streams" = "audio video " ] || fail "streams: '$streams'"
  absent "$work/stop.mp4.video.mkv" "$work/stop.mp4.sound.wav" "$work/stop.mp4.encoder.log" "$work/stop.mp4.part"
}

interrupted_show() {
  # The real-time show ends on Ctrl-C as cleanly as on Escape, its statistics printed, and
  # says by its exit code that it was stopped.
  "$demo" --offscreen --no-sound --mode 640x480 --frames 1000000 --stats > "$work/$case.out" 2> "$work/$case.err" &
  local pid=$!
  sleep 1
  kill -INT "$pid"
  wait "$pid"
  local got=$?
  [ "$got" = 130 ] || fail "exit $got, not 130: $(cat "$work/$case.err")"
  grep -q "^frames [0-9]* in " "$work/$case.out" || fail "no statistics: $(cat "$work/$case.out")"
}

encoder_killed() {
  "$demo" --capture "$work/killed.mp4" "${small[@]}" --frames 100000 > /dev/null 2> "$work/$case.err" &
  local pid=$!
  wait_sound "$work/killed.mp4.sound.wav.part"
  # The demo starts the encoder through sh: kill the encoder itself.
  local shell encoder
  shell=$(pgrep -P "$pid")
  encoder=$(pgrep -P "$shell")
  kill -KILL "${encoder:-$shell}"
  wait "$pid"
  local got=$?
  [ "$got" = 1 ] || fail "exit $got, not 1"
  grep -q "cannot write the capture .*ffmpeg failed encoding the frames with exit code" "$work/$case.err" ||
    fail "$(cat "$work/$case.err")"
  absent "$work/killed.mp4" "$work/killed.mp4.video.mkv" "$work/killed.mp4.sound.wav" "$work/killed.mp4.encoder.log"
}

close_failure() {
  printf 'bytes' > "$work/in.bin"
  # The last buffered bytes meet the full device at fclose.
  expect 1 "kvembed: write to /dev/full failed" "$embed" "$work/in.bin" /dev/full kvBytes
  expect 1 "kvmkoverlay: cannot write" bash -c "trap '' XFSZ; ulimit -f 8; exec \"\$0\" \"\$@\"" \
    "$mkoverlay" "$work/overlay.dds"
  absent "$work/overlay.dds" "$work/overlay.dds.part"
}

memory_limit() {
  # 600,000 bare nodes in 9.6 MB: their objects need far more than the limit.
  LC_ALL=C mawk -v n=600000 'function u32(v) { printf "%c%c%c%c", v % 256, int(v / 256) % 256, int(v / 65536) % 256, 0 }
    BEGIN { printf "-KV-"; u32(0); u32(n); for (i = 0; i < n; i++) { u32(6); u32(n - 1 - i) }
            for (i = 0; i < n; i++) { printf "KVTG"; u32(0) } }' > "$work/many.kv"
  expect 1 "kvdump: .*many.kv: .*(memory)" bash -c 'ulimit -v 100000; exec "$0" "$@"' "$kvdump" "$work/many.kv"
}

huge_png() {
  # 69 bytes whose header claims 30000 x 30000 pixels: refused before anything is allocated.
  # One that claims 16000 x 16000, within the limit, meets the memory limit: exit 1 too.
  local tail='\x00\x00\x00\x0cIDAT\x78\x9c\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\xb7\x34\x7c\xef\x00\x00\x00\x00IEND\xae\x42\x60\x82'
  printf "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x75\x30\x00\x00\x75\x30\x08\x06\x00\x00\x00\x66\x27\xf8\xba$tail" > "$work/huge.png"
  printf "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x3e\x80\x00\x00\x3e\x80\x08\x06\x00\x00\x00\x41\x7e\xdf\xde$tail" > "$work/large.png"
  for picture in huge large; do
    expect 1 "cannot read .*$picture.png" bash -c 'ulimit -v 300000; exec "$0" "$@"' "$framediff" "$work/$picture.png" "$work/$picture.png"
  done
}

cases=(unwritable_wav full_disk wav_length_limit stale_folder interrupted_folder interrupted_show close_failure)
if command -v ffmpeg > /dev/null; then
  cases+=(interrupted_video encoder_killed)
else
  echo "no ffmpeg: the video rows are skipped"
fi
if [ "$sanitized" = 1 ]; then
  echo "sanitized build: the address-space rows are skipped"
else
  cases+=(memory_limit huge_png)
fi
for case in "${cases[@]}"; do
  start=$SECONDS
  "$case"
  echo "$case: $((SECONDS - start)) s"
done
[ "$failures" = 0 ] && echo "all ${#cases[@]} fault rows end as they should"
exit $((failures > 0))
