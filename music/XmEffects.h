// Shared between the replayer's two files: the state one channel's effect sees in one
// tick, and the effect-column entry points.
#pragma once

#include "XmReplayer.h"

struct XmEffectContext {
    XmSong* song;
    XmChannel* channel;
    const XmCell* cell;                 // the current row's cell of this channel
    const XmInstrument* instrument;     // selected for this tick
    XmSample* sample;                   // selected for this tick
    int32_t savedVolume, savedPeriod, savedPanning; // before the row (EDx)
    bool* rowJumped;                    // an earlier channel of this row had Bxx
};

// Effects the row tick looks at itself, before the effect table: a tone portamento row
// keeps the playing note and instrument, tremolo's volume offset lasts only while the
// effect does, and key off (K) releases the note as a key-off note does.
enum XmEffectNumber : uint8_t {
    XmEffectTonePorta = 0x3,
    XmEffectTonePortaVolumeSlide = 0x5,
    XmEffectTremolo = 0x7,
    XmEffectKeyOff = 20,
};

// Periods P(0) ... P(count - 1); notes with the relative note and arpeggio stay below.
constexpr int XmAmigaPeriodCount = 300;

XmInstrument* XmSelectInstrument(const XmSong* song, const XmChannel* channel, XmSample** sample);
void XmEnvelopeSlope(XmEnvelopeState* state, const XmEnvelopePoint* points, int i);

void XmEffectFirstTick(XmEffectContext& context);
void XmEffectOtherTick(XmEffectContext& context);
void XmVolumeColumnOtherTick(XmEffectContext& context);
