// The mixer: mixer voices, the hand-over of channel state to voices, resampling with
// linear interpolation, volume ramps, loops, and the rendering of one block of the ring.
// Runs on the audio output thread inside XmRenderBlock.
#pragma once

#include "XmReplayer.h"

constexpr int XmVoiceCount = 64;

enum XmVoiceDirection : int32_t { XmForward = 1, XmBackward = 2 };

struct XmVoice {
    int32_t index;          // 0-63; channel i moves between voices i and i + 32
    int32_t volume;         // 0-127, last from XmUpdateVoice
    int32_t frequency;      // Hz
    int32_t panning;        // 0-255 (0: left only, 255: right only)
    int32_t startOffset;    // frame the next trigger starts at (9xx)
    XmSample* sample;       // null: idle (not owned)
    int32_t leftTarget, rightTarget;    // 0-127
    int64_t position;       // 32.32 fixed point: integer part high, fraction low
    uint64_t step;          // 32.32 fixed point frames per output frame
    int32_t direction;      // XmVoiceDirection
    int32_t rampLeftReference, rampRightReference;
    int32_t currentLeft, currentRight;  // applied volume x 256
    float rampLeftStep, rampRightStep;  // per frame, in units of 1/255
    // The applied volumes during a ramp, in units of 1/255, carried from pass to pass
    // unrounded: where a block or a seek splits a ramp then changes no sample.
    float rampLeft, rampRight;
    int32_t rampFramesLeft;
};

extern XmVoice XmVoices[XmVoiceCount];

// Frames of a volume ramp: 128 at 44.1 kHz.
constexpr int32_t XmRampLength = XmRate * 128 / 44100;

// Clears every voice, giving each its index and the forward direction, and sets the
// limiter to rest.
void XmResetVoices();

// The level of a song under XmRuleLimitedLevel: 6 dB below the player's own, which sums
// every channel at full scale, and a limiter that keeps the peaks inside the 16-bit range.
// The limiter's gain falls to the gain a block's peak needs within one ramp length and
// climbs back by a fixed share of the distance to 1 each block (about 0.4 s to recover
// most of the way at 20 ms blocks).
constexpr float XmTrackerLevel = 0.5f;
constexpr float XmLimiterRelease = 0.05f;

// Output thread (XmRenderBlock); set to rest by XmResetVoices.
struct XmLimiterState {
    float gain;             // applied at the end of the last block; 1 at rest
};

extern XmLimiterState XmLimiter;

void XmUpdateVoice(XmChannel* channel, XmSample* sample, XmSong* song);
void XmMixVoices(int32_t frameCount, float* destination);
// Moves every voice exactly as XmMixVoices would (positions, loops, ramps), without
// mixing: the silent play of a seek.
void XmAdvanceVoices(int32_t frameCount);
// Returns the number of values that did not fit the 16-bit range and were clamped.
int32_t XmConvertBlock(int32_t frameCount, const float* source, int16_t* destination);
// Scales a block of the mix to XmTrackerLevel and limits its peaks.
void XmLimitBlock(int32_t frameCount, float* mix);

// Renders the next block of the ring (XmOutput.h) for the playing song and advances the
// next block index. Output thread only (or the caller of XmStartRender).
void XmRenderBlock();
