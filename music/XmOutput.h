// Wave output and the song position being heard: one looping ring of 100 blocks on the
// wave-out device, re-rendered by an output thread block by block as the device leaves
// each one. Every block carries the song position it holds, so the position query reads
// what is being heard, about two seconds after the replayer reached it.
#pragma once

#include "XmSong.h"

#include <atomic>

constexpr int32_t XmBlockCount = 100;

#pragma pack(push, 1)
struct XmBlockInfo {
    uint8_t position;       // song position (order index), low byte
    uint8_t row;            // low byte
    int32_t elapsedMilliseconds;
};
#pragma pack(pop)
static_assert(sizeof(XmBlockInfo) == 6);

// Playback state, set up by XmStart or XmStartRender and released by XmStop. The ring,
// the shadow ring, the mix buffer and the records belong to the output thread while it
// runs.
extern XmSong* XmPlayingSong;
extern int32_t XmBlockFrames;              // 884 at 44.1 kHz
extern int32_t XmRingFrames;               // 100 blocks
extern int16_t* XmOutputRing;              // ring frames of 16-bit stereo
extern int16_t* XmShadowRing;              // receives the blocks while muted
extern float* XmMixBuffer;                 // float stereo, one frame per ring frame
extern XmBlockInfo* XmBlockInfos;          // one per block
extern std::atomic<int32_t> XmNextBlock;   // the block rendered next
// The song position recorded for the next block, which is the block under the play cursor
// once the output thread has caught up. Published by XmRenderBlock after it has advanced
// the next block index, so a query never sees a record rewritten for the next lap.
extern std::atomic<uint8_t> XmHeardPosition;
// The same block's row and the song frame it starts at (XmSong::songFrame).
extern std::atomic<uint8_t> XmHeardRow;
extern std::atomic<int64_t> XmHeardFrame;
extern int64_t XmBlockStartFrames[XmBlockCount]; // the song frame each block starts at
extern std::atomic<uint32_t> XmBlocksRendered; // counted by XmRenderBlock
extern std::atomic<uint32_t> XmClippedSamples; // values clamped to 16 bits, counted by XmRenderBlock
extern std::atomic<int32_t> XmMute;        // 0 or 1

// Starts the current song on the wave-out device: pre-renders the whole ring, starts the
// device and the output thread. False without a current song, without stream callbacks,
// or when no device opens (the song state and records then stay set up until XmStop).
// The ring starts `startFrame` frames into the song, where a play from its start would be
// then (XmSeekFrame).
bool XmStart(int64_t startFrame = 0);

// Sets up the current song exactly as XmStart does, without a device or thread: the
// caller renders block by block with XmRenderBlock and reads the ring itself (the
// xmrender tool, tests).
bool XmStartRender(int64_t startFrame = 0);

// Stops the thread and the device and frees every playback buffer. Always true.
bool XmStop();

// Toggles the mute switch. While muted the device plays silence and the blocks go to the
// shadow ring; switching back restores the ring exactly. During playback the output
// thread carries the toggle out before its next render.
void XmSetMute();

// The song position recorded for the block under the play cursor (being heard now); 0
// without a current song or before XmStart. Main thread.
uint8_t XmGetPlayingPosition();
// The row and the song frame being heard (of the same block). Main thread.
uint8_t XmGetPlayingRow();
int64_t XmGetPlayingFrame();

// Requests to the playing song, carried out by the output thread at its next poll (about
// 5 ms later; nothing happens without a running output thread). It renders the ring anew
// from two blocks past the one being heard, so the change is heard within about 40 ms,
// and the first ramp of new sound crossfades from what those blocks held: a jump never
// clicks for longer than one ramp. A later seek replaces one not yet carried out.
//
// Seek to tick 0 of `row` at song `position` (as a play from the start first gets there;
// a row never reached leaves the song where it is), or to `frame` frames into the song.
void XmSeekPlaying(int32_t position, int32_t row);
void XmSeekPlayingFrame(int64_t frame);
// Pausing renders silence and holds the song (and the position heard) where it is.
void XmSetPaused(bool paused);
// XmSetLoop (XmSeek.h) also goes through here: the ring is rendered anew from the moment
// being heard, so a loop takes hold at once instead of after the two seconds rendered ahead.

// What the output has done since the last start (kept after XmStop until the next one).
struct XmOutputStats {
    uint32_t blocksRendered; // every block rendered, the ring rendered before the start included
    uint32_t blocksLate;     // rendered after the device had begun playing the pass they were for
    uint32_t clippedSamples; // mixed values beyond the 16-bit range, clamped (left and right count apart)
};

// Any thread.
XmOutputStats XmGetOutputStats();

// Capture device only: lets the device play `frames` more frames of the ring (they are
// appended to its WAV file), in steps of at most the ring less one block (what is always
// rendered ahead), each after the output thread has caught up. This keeps sound and pictures of a headless capture exactly in step.
// False when the open device is not the capture device.
bool XmCaptureAdvance(uint32_t frames);

// Spins while the output thread is inside a block render.
void XmWaitWhileRendering();

// The output thread's procedure: polls the device position every 5 ms and re-renders
// every block the device has left.
void XmOutputThread(void* argument);
