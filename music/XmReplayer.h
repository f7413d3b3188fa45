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
    uint8_t fineVolumeSlideMemory;
    uint8_t finePortaUpMemory, finePortaDownMemory;
};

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
void XmVolumeColumn(XmChannel* channel, uint8_t volume);
void XmEnvelopeStep(XmChannel* channel, XmEnvelopeState* state, const XmEnvelopePoint* points, int count,
                    uint8_t sustain, uint8_t loopStart, uint8_t loopEnd, uint8_t type, uint8_t flag);
void XmVibrato(XmChannel* channel);
void XmTremolo(XmChannel* channel);
void XmTonePortamento(XmChannel* channel);
void XmTremor(XmChannel* channel);
void XmAutoVibrato(XmChannel* channel, const XmInstrument* instrument);
int32_t XmAmigaPeriod(int32_t finetune, int32_t note);
