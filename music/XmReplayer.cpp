// Tick sequencing, the two tick kinds, and the per-channel operations they share:
// instrument reset, volume column, envelopes, vibrato, tremolo, tone portamento, tremor,
// auto-vibrato and the Amiga period table. The effect column is in XmEffects.cpp.
#include "XmReplayer.h"

#include "XmEffects.h"
#include "XmMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

XmChannel XmChannels[XmMaxChannels];

namespace {

// Waveform tables, indexed by the signed position + 32 (vibrato, tremolo) or by the
// position 0-255 (auto-vibrato).
struct XmWaveTables {
    uint8_t sine[64], rampDown[64];
    int8_t autoVibrato[4][256];
    int32_t amigaPeriod[XmAmigaPeriodCount];

    XmWaveTables()
    {
        for (int p = -32; p < 32; ++p) {
            sine[p + 32] = uint8_t(int(std::fabs(std::sin(p * 2 * 3.141592 / 64)) * 256));
            uint8_t ramp = uint8_t(p * 8);
            rampDown[p + 32] = p >= 0 ? ramp : uint8_t(255 - ramp);
        }
        for (int q = 0; q < 256; ++q) {
            autoVibrato[0][q] = int8_t(std::trunc(std::sin(q * 2 * 3.1415920257568 / 256) * 64));
            autoVibrato[1][q] = int8_t(q <= 127 ? 64 : -64);
            autoVibrato[2][q] = int8_t((128 - ((q + 128) % 256)) >> 1);
            autoVibrato[3][q] = int8_t((128 - ((384 - q) % 256)) >> 1);
        }
        for (int k = 0; k < XmAmigaPeriodCount; ++k)
            amigaPeriod[k] = int32_t(13.375 * std::pow(2.0, (132 - k) / 12.0));
    }
};

const XmWaveTables XmTables;

// Waveform shapes 0 sine, 1 ramp, 2 square; vibrato reads 3 as square, tremolo as sine.
int32_t XmWave(int shape, int8_t position)
{
    switch (shape) {
    case 0: return XmTables.sine[position + 32];
    case 1: return XmTables.rampDown[position + 32];
    default: return 255;
    }
}

} // namespace

void XmSetBpm(XmSong* song, int32_t bpm)
{
    song->bpm = bpm;
    float f = float(std::max(bpm, 1) * 2.0 / 5.0);
    float frames = 1000.0f / f;
    frames = frames * float(XmRate);
    frames = frames / 1000.0f;
    song->tickLength = int32_t(frames);
}

void XmResetReplay(XmSong* song, XmVoice* voices)
{
    song->globalVolume = song->initialGlobalVolume;
    song->globalVolumeSlideMemory = 0;
    song->speed = song->defaultSpeed;
    XmSetBpm(song, song->defaultBpm);
    song->row = 0;
    song->position = 0;
    song->nextRow = -1;
    song->nextPosition = -1;
    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelayTicks = 0;
    song->elapsedMilliseconds = 0;
    song->songFrame = 0;
    std::memset(XmChannels, 0, sizeof XmChannels);
    for (int i = 0; i < XmMaxChannels; ++i)
        XmChannels[i].voice = &voices[i];
}

XmInstrument* XmSelectInstrument(const XmSong* song, const XmChannel* channel, XmSample** sample)
{
    if (channel->instrumentIndex < song->instrumentCount) {
        XmInstrument* instrument = &song->instruments[channel->instrumentIndex];
        uint8_t slot = instrument->keyMap[channel->noteIndex];
        *sample = slot < XmMaxSamples ? instrument->samples[slot] : &XmEmptySample;
        return instrument;
    }
    *sample = &XmEmptySample;
    XmEmptySample.data = nullptr;
    return &XmEmptyInstrument;
}

// The row a tick 0 plays. A jump may name a row beyond the pattern it lands in (a break to
// row 40 of a 32-row pattern, a loop row from a longer pattern); such a row is taken as 0.
static const XmPattern& XmCurrentPattern(XmSong* song)
{
    const XmPattern& pattern = song->patterns[song->orders[song->position]];
    if (song->row < 0 || uint32_t(song->row) >= pattern.rows)
        song->row = 0;
    return pattern;
}

void XmTick(XmSong* song)
{
    if (song->tick != 0) {
        XmEffectTick(song);
    } else {
        if (song->nextPosition >= 0)
            song->position = song->nextPosition;
        if (song->nextRow >= 0)
            song->row = song->nextRow;
        XmRowTick(song);
        if (song->nextRow == -1) {
            song->nextRow = song->row + 1;
            if (uint32_t(song->nextRow) >= song->patterns[song->orders[song->position]].rows) {
                int32_t next = song->position + 1;
                song->nextPosition = next >= song->songLength ? song->restartPosition : next;
                song->nextRow = 0;
            }
        }
    }
    song->tick += 1;
    if (song->tick >= song->speed + song->patternDelayTicks) {
        song->patternDelayTicks = 0;
        song->tick = 0;
    }
}

static void XmStepEnvelopes(XmChannel* channel, const XmInstrument* instrument)
{
    if ((instrument->volumeType & XmEnvelopeOn) && !channel->volumeEnvelope.finished)
        XmEnvelopeStep(channel, &channel->volumeEnvelope, instrument->volumeEnvelope, instrument->volumePoints,
                       instrument->volumeSustain, instrument->volumeLoopStart, instrument->volumeLoopEnd,
                       instrument->volumeType, XmUpdateVolume);
    if ((instrument->panningType & XmEnvelopeOn) && !channel->panningEnvelope.finished)
        XmEnvelopeStep(channel, &channel->panningEnvelope, instrument->panningEnvelope, instrument->panningPoints,
                       instrument->panningSustain, instrument->panningLoopStart, instrument->panningLoopEnd,
                       instrument->panningType, XmUpdatePanning);
}

static void XmFadeout(XmChannel* channel, const XmInstrument* instrument)
{
    if (!channel->keyReleased)
        return;
    channel->fadeoutVolume = std::max(0, channel->fadeoutVolume - instrument->fadeout);
    channel->updateFlags |= XmUpdateVolume;
}

static int32_t XmNotePeriod(const XmSong* song, const XmSample* sample, uint8_t realNote)
{
    if (song->flags & XmLinearFrequencies)
        return 7680 - 64 * realNote - sample->finetune / 2;
    return XmAmigaPeriod(sample->finetune, realNote);
}

void XmRowTick(XmSong* song)
{
    song->nextRow = -1;
    song->nextPosition = -1;
    const XmPattern& pattern = XmCurrentPattern(song);
    const XmCell* row = &pattern.cells[size_t(song->row) * song->channelCount];
    bool rowJumped = false;
    for (int i = 0; i < song->channelCount; ++i) {
        XmChannel* channel = &XmChannels[i];
        const XmCell& cell = row[i];
        bool tonePortaRow = cell.effect == XmEffectTonePorta || cell.effect == XmEffectTonePortaVolumeSlide;
        bool hasNote = cell.note != 0 && cell.note != XmKeyOff;
        if (cell.instrument != 0 && !tonePortaRow)
            channel->instrumentIndex = uint8_t(cell.instrument - 1);
        if (hasNote && !tonePortaRow)
            channel->noteIndex = uint8_t(cell.note - 1);
        XmEffectContext context{song, channel, &cell, nullptr, nullptr, 0, 0, 0, &rowJumped};
        context.instrument = XmSelectInstrument(song, channel, &context.sample);

        context.savedVolume = channel->volume;
        context.savedPeriod = channel->period;
        context.savedPanning = channel->panning;
        if (channel->lastEffect == XmEffectTremolo && cell.effect != XmEffectTremolo)
            channel->volume += channel->volumeOffset;
        channel->lastEffect = cell.effect;
        channel->volumeOffset = 0;
        channel->updateFlags = 0;

        if (hasNote) {
            channel->realNote = uint8_t(context.sample->relativeNote + cell.note - 1);
            channel->notePeriod = XmNotePeriod(song, context.sample, channel->realNote);
            if (!tonePortaRow)
                channel->period = channel->notePeriod;
            channel->updateFlags = XmUpdateTrigger;
        }
        channel->updateFlags |= XmUpdatePitch | XmUpdateVolume;
        channel->periodOffset = 0;
        if (cell.instrument != 0)
            XmTriggerInstrument(channel, context.sample);
        if (cell.volume != 0)
            XmVolumeColumn(channel, cell.volume);
        if (cell.note == XmKeyOff || cell.effect == XmEffectKeyOff)
            channel->keyReleased = 1;

        XmStepEnvelopes(channel, context.instrument);
        if (!(context.instrument->volumeType & XmEnvelopeOn) && channel->keyReleased)
            channel->volumeEnvelope.output = 0;
        XmFadeout(channel, context.instrument);

        XmEffectFirstTick(context);
        XmAutoVibrato(channel, context.instrument);
        XmUpdateVoice(channel, context.sample, song);
    }
}

void XmEffectTick(XmSong* song)
{
    const XmPattern& pattern = song->patterns[song->orders[song->position]];
    const XmCell* row = &pattern.cells[size_t(song->row) * song->channelCount];
    bool rowJumped = false;
    for (int i = 0; i < song->channelCount; ++i) {
        XmChannel* channel = &XmChannels[i];
        XmEffectContext context{song, channel, &row[i], nullptr, nullptr, 0, 0, 0, &rowJumped};
        context.instrument = XmSelectInstrument(song, channel, &context.sample);
        channel->volumeOffset = 0;
        channel->periodOffset = 0;
        channel->updateFlags = 0;
        XmStepEnvelopes(channel, context.instrument);
        XmFadeout(channel, context.instrument);
        XmVolumeColumnOtherTick(context);
        XmEffectOtherTick(context);
        XmAutoVibrato(channel, context.instrument);
        XmUpdateVoice(channel, context.sample, song);
    }
}

void XmTriggerInstrument(XmChannel* channel, XmSample* sample)
{
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    XmEnvelopeState& volume = channel->volumeEnvelope;
    volume.output = 64;
    volume.position = volume.nextPoint = volume.slope = 0;
    volume.finished = 0;
    XmEnvelopeState& panning = channel->panningEnvelope;
    panning.output = 32;
    panning.position = panning.nextPoint = panning.slope = 0;
    panning.finished = 0;
    channel->keyReleased = 0;
    channel->fadeoutVolume = 65536;
    channel->autoVibratoPosition = 0;
    channel->autoVibratoSweep = 0;
    if ((channel->waveformControl & 0x0F) < 4)
        channel->vibratoPosition = 0;
    if ((channel->waveformControl >> 4) < 4)
        channel->tremoloPosition = 0;
    channel->tremorCounter = 0;
    channel->updateFlags |= XmUpdateVolume | XmUpdatePanning;
}

void XmVolumeColumn(XmChannel* channel, uint8_t v)
{
    int y = v & 0x0F;
    switch (v >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4:
        channel->volume = v - 16;
        channel->updateFlags |= XmUpdateVolume;
        break;
    case 0x5:
        if (v == 0x50) {
            channel->volume = 64;
            channel->updateFlags |= XmUpdateVolume;
        }
        break;
    case 0x6: case 0x8:
        channel->volume = std::max(0, channel->volume - y);
        channel->updateFlags |= XmUpdateVolume;
        break;
    case 0x7: case 0x9:
        channel->volume = std::min(64, channel->volume + y);
        channel->updateFlags |= XmUpdateVolume;
        break;
    case 0xA:
        channel->vibratoSpeed = uint8_t(y);
        break;
    case 0xB:
        channel->vibratoDepth = uint8_t(y);
        break;
    case 0xC:
        channel->panning = 16 * y;
        channel->updateFlags |= XmUpdatePanning;
        break;
    case 0xD:
        channel->panning -= y;
        channel->updateFlags |= XmUpdatePanning;
        break;
    case 0xE:
        channel->panning += y;
        channel->updateFlags |= XmUpdatePanning;
        break;
    case 0xF:
        if (y != 0)
            channel->tonePortaSpeed = uint8_t(16 * y);
        channel->updateFlags &= ~XmUpdateTrigger;
        channel->tonePortaTarget = channel->notePeriod;
        break;
    default:
        break;
    }
}

void XmEnvelopeStep(XmChannel* channel, XmEnvelopeState* state, const XmEnvelopePoint* points, int count,
                    uint8_t sustain, uint8_t loopStart, uint8_t loopEnd, uint8_t type, uint8_t flag)
{
    int i = state->nextPoint;
    if (i < count) {
        if (state->position == points[i].x) {
            if ((type & XmEnvelopeLoop) && i == loopEnd) {
                i = loopStart;
                state->nextPoint = loopStart;
                state->position = points[i].x;
            }
            int32_t y = points[i].y;
            if (i == count - 1) {
                state->output = y;
                state->finished = 1;
                channel->updateFlags |= flag;
                return;
            }
            if ((type & XmEnvelopeSustain) && i == sustain && !channel->keyReleased) {
                state->output = y;
                channel->updateFlags |= flag;
                return;
            }
            XmEnvelopeSlope(state, points, i);
            state->value = y * 65536;
            state->nextPoint = i + 1;
        } else {
            state->value += state->slope;
        }
    }
    state->output = state->value >> 16;
    state->position += 1;
    channel->updateFlags |= flag;
}

void XmEnvelopeSlope(XmEnvelopeState* state, const XmEnvelopePoint* points, int i)
{
    int32_t dx = points[i + 1].x - points[i].x;
    int32_t dy = points[i + 1].y - points[i].y;
    state->slope = dx != 0 ? dy * 65536 / dx : 0;
}

void XmVibrato(XmChannel* channel)
{
    int8_t p = channel->vibratoPosition;
    int32_t w = XmWave(channel->waveformControl & 3, p);
    int32_t d = ((channel->vibratoDepth * w) >> 5) & ~3;
    channel->periodOffset = p >= 0 ? -d : d;
    channel->updateFlags |= XmUpdatePitch;
}

void XmTremolo(XmChannel* channel)
{
    int8_t p = channel->tremoloPosition;
    int shape = (channel->waveformControl >> 4) & 3;
    int32_t t = (channel->tremoloDepth * XmWave(shape == 3 ? 0 : shape, p)) >> 6;
    if (p >= 0)
        channel->volumeOffset = std::min(t, 64 - channel->volume);
    else
        channel->volumeOffset = std::max(-t, -channel->volume);
    int32_t next = p + channel->tremoloSpeed;
    channel->tremoloPosition = int8_t(next > 31 ? next - 64 : next);
    channel->updateFlags |= XmUpdateVolume;
}

void XmTonePortamento(XmChannel* channel)
{
    int32_t delta = 4 * channel->tonePortaSpeed;
    if (channel->period < channel->tonePortaTarget)
        channel->period = std::min(channel->period + delta, channel->tonePortaTarget);
    else if (channel->period > channel->tonePortaTarget)
        channel->period = std::max(channel->period - delta, channel->tonePortaTarget);
    channel->updateFlags |= XmUpdatePitch;
}

void XmTremor(XmChannel* channel)
{
    if (channel->tremorCounter >= channel->tremorOnTicks)
        channel->volumeOffset = -channel->volume;
    channel->tremorCounter = uint8_t(channel->tremorCounter + 1);
    if (channel->tremorCounter == channel->tremorOnTicks + channel->tremorOffTicks)
        channel->tremorCounter = 0;
    channel->updateFlags |= XmUpdateVolume;
}

void XmAutoVibrato(XmChannel* channel, const XmInstrument* instrument)
{
    int32_t w = XmTables.autoVibrato[instrument->vibratoType & 3][channel->autoVibratoPosition];
    w *= instrument->vibratoDepth;
    if (instrument->vibratoSweep != 0)
        w = channel->autoVibratoSweep * w / instrument->vibratoSweep;
    channel->periodOffset += w >> 6;
    channel->autoVibratoSweep = std::min<int32_t>(channel->autoVibratoSweep + 1, instrument->vibratoSweep);
    int32_t next = channel->autoVibratoPosition + instrument->vibratoRate;
    channel->autoVibratoPosition = next > 255 ? next - 256 : next;
    channel->updateFlags |= XmUpdatePitch;
}

int32_t XmAmigaPeriod(int32_t finetune, int32_t note)
{
    const int32_t* P = XmTables.amigaPeriod;
    int32_t n = std::clamp(note, 0, XmAmigaPeriodCount - 2);
    if (finetune < 0 && n != 0)
        return P[n] - std::abs(finetune) * (P[n] - P[n - 1]) / 128;
    return P[n] - finetune * (P[n] - P[n + 1]) / 128;
}
