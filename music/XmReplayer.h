// The XM replayer: ticks, rows, song positions, effects, the volume column, envelopes,
// fadeout and auto-vibrato. Runs on the audio output thread inside XmRenderBlock.
#pragma once

#include "XmSong.h"

struct XmVoice;

enum XmChannelFlags : uint8_t {
    XmUpdatePitch = 1,
    XmUpdateVolume = 2,
    XmUpdatePanning = 4,
    XmUpdateTrigger = 8,
    XmUpdateResetPosition = 32,
};

struct XmEnvelopeState {
    int32_t position;       // ticks
    int32_t nextPoint;
    int32_t value;          // 16.16
    int32_t output;         // 0-64
    int32_t slope;          // 16.16 per tick
    uint8_t finished;
};

struct XmChannel {
    uint8_t noteIndex;      // last note - 1 (0-95): the key-map entry
    uint8_t updateFlags;    // XmChannelFlags
    XmVoice* voice;         // the mixer voice this channel drives (not owned)
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeOffset;   // tremolo, tremor
    int32_t periodOffset;   // arpeggio, vibrato, auto-vibrato
    XmEnvelopeState volumeEnvelope;
    XmEnvelopeState panningEnvelope;
    int32_t fadeoutVolume;  // 65536 = full
    int32_t autoVibratoPosition;
    int32_t autoVibratoSweep;
    uint8_t keyReleased;
    uint8_t instrumentIndex;
    uint8_t realNote;       // note - 1 + relative note, as a byte
    int32_t notePeriod;
    uint8_t lastEffect;
    int32_t sampleOffsetMemory;
    uint8_t portaDownMemory, portaUpMemory;
    uint8_t extraFineDownMemory, extraFineUpMemory;
    uint8_t volumeSlideMemory, panningSlideMemory;
    uint8_t retrigVolumeChange, retrigInterval;
    int32_t tonePortaTarget;
    uint8_t tonePortaSpeed;
    int8_t vibratoPosition;
    uint8_t vibratoSpeed, vibratoDepth;
    int8_t tremoloPosition;
    uint8_t tremoloSpeed, tremoloDepth;
    uint8_t tremorCounter, tremorOnTicks, tremorOffTicks;
    int32_t patternLoopRow, patternLoopCount;
    uint8_t waveformControl;        // low nibble vibrato, high nibble tremolo
    uint8_t fineVolumeSlideMemory;  // EAx and EBx; EAx only under XmRuleFineVolumeMemories
    uint8_t finePortaUpMemory, finePortaDownMemory;
    uint8_t fineVolumeDownMemory;   // EBx under XmRuleFineVolumeMemories
    int8_t finetune;                // of the playing note (XmRuleFinetuneOfNote)
};

// The replayer follows one of two sets of rules. The player's own (the design rules,
// which the embedded song was composed against) and the rules of the trackers that
// today's modules are written in differ in the respects below; each bit follows the
// trackers in one of them, and a song plays by the bits in its replay rules.
enum XmReplayRule : uint32_t {
    // Arpeggio on tick t > 0 plays (speed - t) mod 3: 0 the note, 1 +x, 2 +y semitones,
    // the note held at B-7 at the top; the design plays t mod 3.
    XmRuleArpeggioCountdown = 1u << 0,
    // Kxx releases the key at tick xx (K00 at once, in place of the row's note).
    XmRuleKeyOffAtTick = 1u << 1,
    // An enabled volume envelope of one point holds that point's level; the design
    // switches it off.
    XmRuleOnePointEnvelope = 1u << 2,
    // The volume column's Mx makes a tone portamento row, as effect 3 does.
    XmRuleColumnPortamentoRow = 1u << 3,
    // Volume-column slides 6x, 7x and panning slides Dx, Ex act only on the ticks after
    // the first; the panning stays within 0-255.
    XmRuleColumnSlidesLater = 1u << 4,
    // EDx: the row's note, instrument and volume column wait for tick x (ED0 plays at
    // once, x >= speed never); a delayed note without an instrument keeps the volume.
    XmRuleNoteDelayHoldsRow = 1u << 5,
    // EC0 cuts at tick 0.
    XmRuleNoteCutAtZero = 1u << 6,
    // E5x sets the finetune of the row's note only, as (x - 8) x 16.
    XmRuleFinetuneOfNote = 1u << 7,
    // EAx and EBx keep a memory each.
    XmRuleFineVolumeMemories = 1u << 8,
    // The global volume reaches every channel on the tick it changes (Gxx, Hxy), not at
    // the next row.
    XmRuleGlobalVolumeAtOnce = 1u << 9,
    // 9xx at or past the sample's end stops the channel; the design restarts the sample.
    XmRuleOffsetPastEndStops = 1u << 10,
    // Key-off without a volume envelope silences the channel volume, unless the key-off
    // cell carries an instrument number; a later note with a volume sounds again.
    XmRuleKeyOffSilencesVolume = 1u << 11,
    // On the Amiga table vibrato moves the pitch the way it does on the linear table.
    XmRuleAmigaVibratoDirection = 1u << 12,
    // Tremolo and tremor leave tick 0 alone and their offset is never kept in the volume.
    XmRuleTremoloOffsetOnly = 1u << 13,
    // Tick length = rate x 5 / (2 x BPM), computed exactly.
    XmRuleExactTickLength = 1u << 14,
    // The mix plays 6 dB lower, and a limiter keeps its peaks inside the 16-bit range.
    XmRuleLimitedLevel = 1u << 15,
};

constexpr uint32_t XmDesignRules = 0;
// Every bit up to the last rule.
constexpr uint32_t XmTrackerRules = (uint32_t(XmRuleLimitedLevel) << 1) - 1;

// Sets the rules the song plays by (XmDesignRules, XmTrackerRules, or any mix of the
// bits). Main thread, before XmStart.
void XmSetReplayRules(XmSong* song, uint32_t rules);

// The rules a song plays by unless asked otherwise: the embedded song the design rules
// it was composed against, every other module the trackers' rules; `designRulesAsked`
// (the --design-rules option) picks the design rules for any song.
uint32_t XmChooseReplayRules(bool embeddedSong, bool designRulesAsked);

// The output rate every length and step derives from.
constexpr int32_t XmRate = 44100;

extern XmChannel XmChannels[XmMaxChannels];

void XmSetBpm(XmSong* song, int32_t bpm);
void XmTick(XmSong* song);
void XmRowTick(XmSong* song);
void XmEffectTick(XmSong* song);

// Sets the replay state to the song's start (speed, tempo, position 0, global volume) and
// clears every channel, linking channel i to voice i.
void XmResetReplay(XmSong* song, XmVoice* voices);

void XmTriggerInstrument(XmChannel* channel, XmSample* sample);
void XmVolumeColumn(XmChannel* channel, uint8_t volume, uint32_t rules);
void XmEnvelopeStep(XmChannel* channel, XmEnvelopeState* state, const XmEnvelopePoint* points, int count,
                    uint8_t sustain, uint8_t loopStart, uint8_t loopEnd, uint8_t type, uint8_t flag);
void XmVibrato(XmChannel* channel);
void XmTremolo(XmChannel* channel);
void XmTonePortamento(XmChannel* channel);
void XmTremor(XmChannel* channel);
void XmAutoVibrato(XmChannel* channel, const XmInstrument* instrument);
int32_t XmAmigaPeriod(int32_t finetune, int32_t note);
