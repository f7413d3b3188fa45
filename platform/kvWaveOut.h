// Wave output: one buffer of 16-bit stereo PCM that the device plays as an endless loop,
// and the number of bytes played so far, counting across loop repetitions (32 bits wide,
// wrapping like the multimedia wave-out position).
//
// Back ends, chosen by kvWaveOutSelect or, when it was not called, by the environment
// variable KV_WAVEOUT:
//   sdl      SDL2 audio; the position is what the device has consumed (Linux default)
//   winmm    the Windows multimedia wave-out device (Windows default)
//   webaudio the page's AudioWorklet, reading the ring from the shared heap (web default)
//   capture  no device: the position moves only through kvWaveOutCaptureAdvance, and
//            every byte "played" is appended to a WAV file (KV_WAVEOUT_FILE, default
//            "capture.wav")
//   none     opening fails, as when the machine has no sound device
//   silent   no device: plays nothing, and the position follows the real-time clock
//
// A program that should go on without sound turns the silent fallback on: when its back
// end cannot open, kvWaveOutOpen opens the silent one instead (so whatever follows the
// position still moves at real-time pace) and kvWaveOutFailure says why.
#pragma once

#include <cstdint>

enum class kvWaveOutBackend { Default, Sdl, WinMM, WebAudio, Capture, None, Silent };

struct kvWaveOut;

// Chooses the back end for later opens; capturePath names the capture file (null: the
// environment's or the default). Call before kvWaveOutOpen.
void kvWaveOutSelect(kvWaveOutBackend backend, const char* capturePath);

// The back end the next kvWaveOutOpen uses.
kvWaveOutBackend kvWaveOutCurrentBackend();

// The back end's name as KV_WAVEOUT spells it, with what it is: "sdl (SDL2 audio)".
const char* kvWaveOutBackendName(kvWaveOutBackend backend);

// With enabled set, a back end that cannot open is replaced by the silent one.
void kvWaveOutFallBackToSilence(bool enabled);

// Why the last kvWaveOutOpen could not open its back end (the device's own words where it
// gives them), or "" when it opened. Main thread.
const char* kvWaveOutFailure();

// Opens the device for 16-bit stereo PCM at `rate` frames per second. Null on failure.
kvWaveOut* kvWaveOutOpen(uint32_t rate);

// Starts playing `bytes` bytes at `ring` as an endless loop from its first byte. The
// buffer must stay valid until kvWaveOutReset or kvWaveOutClose.
void kvWaveOutLoop(kvWaveOut* device, const void* ring, uint32_t bytes);

// Bytes played since kvWaveOutLoop, across loop repetitions, modulo 2^32.
uint32_t kvWaveOutPosition(kvWaveOut* device);

// Stops playing; the device no longer touches the buffer afterwards.
void kvWaveOutReset(kvWaveOut* device);

// Stops and closes the device (null is ignored).
void kvWaveOutClose(kvWaveOut* device);

// Capture back end: why its WAV file is not whole (the file and the system's words: it
// could not be made, a write or its close failed), or empty while every byte played has
// been written. Set from the device's open until the next open, so it still tells after
// kvWaveOutClose; the device goes on playing after a failure.
const char* kvWaveOutCaptureError();

// Capture back end only: plays `bytes` more bytes of the loop (appending them to the WAV
// file) and advances the position. False on any other back end.
bool kvWaveOutCaptureAdvance(kvWaveOut* device, uint32_t bytes);
