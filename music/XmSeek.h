// Seeking: puts the player exactly where playing the song from its start would have it, by
// replaying its ticks and moving the voices without mixing, so that the samples rendered
// after a seek are those of a play through to that point. Also what a playing song does
// between two ticks on request: stay inside a loop of positions, pause, and hide each
// such jump under a crossfade of one volume ramp.
//
// Threads: everything here works on the replay state and the voices, so it runs where they
// are owned: on the output thread while it plays (the main thread asks through the
// requests of XmOutput.h), otherwise on the caller's. XmSetLoop is the exception: any
// thread may call it.
#pragma once

#include "XmSong.h"

#include <atomic>

// The longest play from the start a seek makes: a row not reached within it (four hours)
// counts as one the song never reaches.
constexpr int64_t XmSeekLimitFrames = int64_t(4) * 3600 * 44100;

// Plays the song from its start for `frame` frames without mixing (at most the limit).
void XmSeekFrame(XmSong* song, int64_t frame);

// Plays the song from its start without mixing up to tick 0 of `row` of song position
// `position`, where it first gets there, and returns that frame. -1, with the song back at
// its start, when the position or the row lies outside the song or the play never gets
// there (the order jumps over it).
int64_t XmSeekRow(XmSong* song, int32_t position, int32_t row);

// Plays the song from its start without mixing and writes the position that each of its
// first `count` blocks of `blockFrames` frames records (the position at the block's end,
// as XmRenderBlock records it): what the position query hears block by block.
void XmBlockPositions(XmSong* song, int32_t blockFrames, int32_t count, uint8_t* positions);

// The position and row the next tick 0 plays.
void XmRowAhead(const XmSong* song, int32_t* position, int32_t* row);

// Song positions `first` to `last` play as a loop: when a row tick would play a position
// outside them, the song goes on from row 0 of `first` instead. A negative `first` ends
// the loop. Any thread; the output thread applies it from its next tick.
void XmSetLoop(int32_t first, int32_t last);
// The loop as set: first * 256 + last, or -1 without a loop.
extern std::atomic<int32_t> XmLoopRange;

// Before a row tick (XmRenderBlock): leaves the loop's positions for row 0 of its first
// one, fading the voices that sounded until then out over one ramp.
void XmKeepInLoop(XmSong* song);

// Starts a crossfade from `old` (one ramp of interleaved stereo frames, in mixer units)
// to what is mixed next.
void XmBeginCrossfade(const float* old);
// Blends the next `frameCount` mixed frames with the crossfade in progress, if any.
void XmCrossfade(float* mix, int32_t frameCount);

// While set, XmRenderBlock renders silence and the song stands still. Output thread.
extern bool XmRenderPaused;

// Forgets what belongs to the previous playback (the loop's starting state). XmStart.
void XmSeekReset();
