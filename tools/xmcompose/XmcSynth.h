// Instrument synthesis for xmcompose: drums from swept sines and filtered noise, tones
// from band-limited additive oscillators. All arithmetic is integer fixed point and the
// noise comes from our own generator, so every machine computes the same samples.
#pragma once
#include "XmcModule.h"

#include <string>
#include <vector>

// A sine whose pitch falls exponentially from fromHz towards toHz (time constant sweepMs)
// and whose level decays exponentially (time constant decayMs).
struct XmcSweepLayer {
    int level = 0;  // percent; 0 leaves the layer out
    int fromHz = 0, toHz = 0, sweepMs = 0, decayMs = 0;
};

// White noise through a one-pole high-pass and a two-pole low-pass (0 Hz: no filter),
// decaying exponentially after a linear attack. A hand clap is several quick bursts
// before that: each of the first bursts - 1 falls linearly to silence over spacingMs.
struct XmcNoiseLayer {
    int level = 0;  // percent; 0 leaves the layer out
    int attackMs = 0, decayMs = 0, lowpassHz = 0, highpassHz = 0;
    int bursts = 1, spacingMs = 0;
};

// An extra sine partial of a tone at ratio / 1000000 of the base pitch.
struct XmcPartial {
    int ratio = 1000000;
    int level = 100;   // percent
    int decayMs = 0;   // 0: steady
};

enum XmcWave { kXmcSine, kXmcSaw, kXmcSquare, kXmcTriangle };

struct XmcPatch {
    bool drum = false;
    int bits = 16;
    int peak = 90;      // percent of full scale after normalisation
    uint32_t seed = 1;  // noise generator start
    int drive = 0;      // percent of soft saturation

    // Drums: rendered at rate Hz and played at that rate by note C-4.
    int rate = 33452;
    int lengthMs = 0;
    XmcSweepLayer sweep;
    XmcNoiseLayer noise;

    // Tones: one cycle of the base pitch lasts period frames (a power of two, 16-512), which
    // note C-4 plays at 261.6 Hz.
    int period = 64;
    XmcWave wave = kXmcSaw;
    int harmonics = 1;            // highest harmonic kept
    std::vector<int> detune{0};   // one oscillator per entry, in millionths of the pitch
    int cutoffFrom = 0, cutoffTo = 0, cutoffMs = 0;  // in harmonics; 0 = open
    int decayMs = 0;              // level decay time constant, 0 = steady
    std::vector<XmcPartial> partials;
    XmcLoop loop = kXmcLoopNone;
    int attackMs = 0;             // forward loop: frames before the loop (which then stays fixed)
    int loopPeriods = 1;          // forward loop length in periods
    int loopStartMs = 0;          // ping-pong loop start; it runs to the end
};

// Renders the patch into sample: data, loop, bits, relative note and finetune. The other
// sample fields are left as they are. Returns 0, or -1 for parameters out of range (with
// the reason in error when given).
int XmcSynthesize(const XmcPatch& patch, XmcSample& sample, std::string* error = nullptr);
