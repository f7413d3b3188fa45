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
    XmEffectExtended = 0xE,
    XmEffectKeyOff = 20,
};

// E sub-effects (the parameter's high nibble) that the row tick reads itself.
enum XmExtendedEffect : uint8_t {
    XmExtendedFinetune = 0x5,
    XmExtendedNoteDelay = 0xD,
};

// The highest note index (B-7) an arpeggio reaches under XmRuleArpeggioCountdown.
constexpr int XmTopNote = 95;

// The volume column's tone portamento (Mx), by the byte's high nibble.
constexpr uint8_t XmColumnTonePorta = 0xF;

// Periods P(0) ... P(count - 1); notes with the relative note and arpeggio stay below.
constexpr int XmAmigaPeriodCount = 300;

// Whether the instrument's volume envelope plays under the song's rules.
bool XmVolumeEnvelopeOn(const XmInstrument* instrument, uint32_t rules);
// The finetune the channel's note plays with.
int32_t XmNoteFinetune(const XmEffectContext& context);
bool XmTonePortaRow(const XmSong* song, const XmCell& cell);
// EDx under XmRuleNoteDelayHoldsRow with x != 0: the row's note waits for tick x.
bool XmNoteDelayHoldsRow(const XmSong* song, const XmCell& cell);
// Key-off: releases the key; under XmRuleKeyOffSilencesVolume an instrument without a
// volume envelope falls silent, unless the key-off cell carries an instrument number.
void XmReleaseKey(XmEffectContext& context, bool cellHasInstrument);
// The held row's note, instrument, volume column and key-off, at the delay tick.
void XmPlayDelayedRow(XmEffectContext& context);

XmInstrument* XmSelectInstrument(const XmSong* song, const XmChannel* channel, XmSample** sample);
void XmEnvelopeSlope(XmEnvelopeState* state, const XmEnvelopePoint* points, int i);

void XmEffectFirstTick(XmEffectContext& context);
void XmEffectOtherTick(XmEffectContext& context);
void XmVolumeColumnOtherTick(XmEffectContext& context);
