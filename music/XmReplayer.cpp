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

// Turns one song tick at a time into voice updates. XmResetReplay has to run first, since it
// clears XmChannels and links its entries to the caller's voices. XmTick then calls XmRowTick on
// tick 0 and XmEffectTick on the other ticks of the row. Both walk the song's channels with an
// XmEffectContext, pass through envelopes, fadeout and effects, and end with auto-vibrato and
// XmUpdateVoice. The steps communicate through the channel, above all through updateFlags, which
// is cleared per tick and collects what the voice must take over. The replayRules bits select
// between variants of the same step.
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
            // The shortened pi matters: at p = 16 the sine stays just below 1, so the product
            // truncates to 255. A true peak of 256 would wrap to 0 in the byte.
            sine[p + 32] = uint8_t(int(std::fabs(std::sin(p * 2 * 3.141592 / 64)) * 256));
            // The byte cast wraps negative positions: p = -32 gives 0 and p = -1 gives 248. The
            // table thus falls from 255 to 7 over the negative half and rises from 0 to 248 over
            // the other.
            uint8_t ramp = uint8_t(p * 8);
            rampDown[p + 32] = p >= 0 ? ramp : uint8_t(255 - ramp);
        }
        for (int q = 0; q < 256; ++q) {
            // Here too the peak stays just under 64, so truncation leaves a range of -63 to 63.
            autoVibrato[0][q] = int8_t(std::trunc(std::sin(q * 2 * 3.1415920257568 / 256) * 64));
            autoVibrato[1][q] = int8_t(q <= 127 ? 64 : -64);
            // Falls from 0 to -64 at q = 127, jumps to 64 at q = 128 and falls back to 0.
            autoVibrato[2][q] = int8_t((128 - ((q + 128) % 256)) >> 1);
            // The rising counterpart: 0 up to 64 at q = 128, then a jump to -64 and up to -1.
            autoVibrato[3][q] = int8_t((128 - ((384 - q) % 256)) >> 1);
        }
        // Periods halve every 12 entries: entry 0 is 27392 and entry 12 is 13696.
        for (int k = 0; k < XmAmigaPeriodCount; ++k)
            amigaPeriod[k] = int32_t(13.375 * std::pow(2.0, (132 - k) / 12.0));
    }
};

const XmWaveTables XmTables;

// Waveform shapes 0 sine, 1 ramp, 2 square; vibrato reads 3 as square, tremolo as sine.
int32_t XmWave(int shape, int8_t position)
{
    // The position must lie in -32 to 31 to stay inside the 64 entries. Results are magnitudes
    // only; the callers take the sign from the position.
    switch (shape) {
    case 0: return XmTables.sine[position + 32];
    case 1: return XmTables.rampDown[position + 32];
    default: return 255;
    }
}

} // namespace

void XmSetReplayRules(XmSong* song, uint32_t rules)
{
    // The tick length is not recomputed here, so a change of the exact-length rule shows only
    // after the next XmSetBpm.
    song->replayRules = rules;
}

uint32_t XmChooseReplayRules(bool embeddedSong, bool designRulesAsked)
{
    return embeddedSong || designRulesAsked ? XmDesignRules : XmTrackerRules;
}

void XmSetBpm(XmSong* song, int32_t bpm)
{
    song->bpm = bpm;
    if (song->replayRules & XmRuleExactTickLength) {
        // A tick lasts 2.5 / bpm seconds, counted in frames: at 44.1 kHz, 125 BPM gives 220500 /
        // 250 = 882 and 63 BPM gives 1750. The floor of 1 prevents a division by zero, while
        // song->bpm keeps the value as passed.
        song->tickLength = XmRate * 5 / (2 * std::max(bpm, 1));
        return;
    }
    // Single precision, step by step: 63, 126 and 225 BPM come out one frame short.
    float f = float(std::max(bpm, 1) * 2.0 / 5.0);
    // Each step is stored as a float so that rounding happens at these exact points. Merging the
    // steps could change which tempos truncate to one frame less.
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
    // Uses the replay rules already in the song, so they must be chosen before the reset.
    XmSetBpm(song, song->defaultBpm);
    song->row = 0;
    song->position = 0;
    // -1 means nothing is scheduled, so the first XmTick plays row 0 of position 0 as set above.
    song->nextRow = -1;
    song->nextPosition = -1;
    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelayTicks = 0;
    song->elapsedMilliseconds = 0;
    song->songFrame = 0;
    // This also wipes the voice pointers, so the links can only be made afterwards. The caller's
    // array needs XmMaxChannels voices, whatever the song's channel count.
    std::memset(XmChannels, 0, sizeof XmChannels);
    for (int i = 0; i < XmMaxChannels; ++i)
        XmChannels[i].voice = &voices[i];
}

XmInstrument* XmSelectInstrument(const XmSong* song, const XmChannel* channel, XmSample** sample)
{
    // A cell may name an instrument the song does not have. The index is checked here, at use, and
    // such a channel gets the shared empty instrument and sample.
    if (channel->instrumentIndex < song->instrumentCount) {
        XmInstrument* instrument = &song->instruments[channel->instrumentIndex];
        // The key map picks the sample by the note the channel last took, so noteIndex has to be
        // updated before this call.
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
    // The correction is written to the song itself, because XmEffectTick and the next-row
    // calculation in XmTick use song->row without checking it again.
    if (song->row < 0 || uint32_t(song->row) >= pattern.rows)
        song->row = 0;
    return pattern;
}

void XmTick(XmSong* song)
{
    if (song->tick != 0) {
        XmEffectTick(song);
    } else {
        // Position and row are applied separately: a jump that sets only nextRow stays at the
        // current song position.
        if (song->nextPosition >= 0)
            song->position = song->nextPosition;
        if (song->nextRow >= 0)
            song->row = song->nextRow;
        XmRowTick(song);
        // XmRowTick clears both fields before the effects run, so -1 here means that no effect
        // jumped. After row 63 of a 64-row pattern, row 0 of the following position is scheduled,
        // or of the restart position at the song's end.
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
    // With speed 6 and 12 delay ticks the row lasts 18 ticks. The tick does not return to 0 in
    // between, so the added ticks are effect ticks and the notes are not played again. The >=
    // still ends the row when the speed drops below the current tick.
    if (song->tick >= song->speed + song->patternDelayTicks) {
        song->patternDelayTicks = 0;
        song->tick = 0;
    }
}

bool XmVolumeEnvelopeOn(const XmInstrument* instrument, uint32_t rules)
{
    if (!(instrument->volumeType & XmEnvelopeOn))
        return false;
    // An envelope without points counts as off even when its flag is set; a single point counts
    // only under its rule.
    return instrument->volumePoints >= 2 || (instrument->volumePoints == 1 && (rules & XmRuleOnePointEnvelope));
}

static void XmStepEnvelopes(XmChannel* channel, const XmInstrument* instrument, uint32_t rules)
{
    // A finished envelope is no longer stepped and its last output stays in force until
    // XmTriggerInstrument clears the mark.
    bool volumeOn = XmVolumeEnvelopeOn(instrument, rules) && !channel->volumeEnvelope.finished;
    if (volumeOn && instrument->volumePoints == 1) {
        // One point: a constant level, whatever the point's tick.
        channel->volumeEnvelope.output = instrument->volumeEnvelope[0].y;
        // One step is enough for a constant, so it is marked finished at once.
        channel->volumeEnvelope.finished = 1;
        channel->updateFlags |= XmUpdateVolume;
    } else if (volumeOn) {
        XmEnvelopeStep(channel, &channel->volumeEnvelope, instrument->volumeEnvelope, instrument->volumePoints,
                       instrument->volumeSustain, instrument->volumeLoopStart, instrument->volumeLoopEnd,
                       instrument->volumeType, XmUpdateVolume);
    }
    if ((instrument->panningType & XmEnvelopeOn) && !channel->panningEnvelope.finished)
        XmEnvelopeStep(channel, &channel->panningEnvelope, instrument->panningEnvelope, instrument->panningPoints,
                       instrument->panningSustain, instrument->panningLoopStart, instrument->panningLoopEnd,
                       instrument->panningType, XmUpdatePanning);
}

static void XmFadeout(XmChannel* channel, const XmInstrument* instrument)
{
    if (!channel->keyReleased)
        return;
    // Runs from 65536 down to 0 after key release: a fadeout of 1024 takes 64 ticks.
    channel->fadeoutVolume = std::max(0, channel->fadeoutVolume - instrument->fadeout);
    channel->updateFlags |= XmUpdateVolume;
}

static int32_t XmNotePeriod(const XmSong* song, int32_t finetune, uint8_t realNote)
{
    // One semitone is 64 units and 128 finetune steps: note 48 gives 4608 at finetune 0 and 4576
    // at finetune 64.
    if (song->flags & XmLinearFrequencies)
        return 7680 - 64 * realNote - finetune / 2;
    return XmAmigaPeriod(finetune, realNote);
}

int32_t XmNoteFinetune(const XmEffectContext& context)
{
    // The channel's copy may have been replaced by the row's finetune effect in XmStartNote; the
    // sample's value never sees that effect.
    if (context.song->replayRules & XmRuleFinetuneOfNote)
        return context.channel->finetune;
    return context.sample->finetune;
}

bool XmTonePortaRow(const XmSong* song, const XmCell& cell)
{
    if (cell.effect == XmEffectTonePorta || cell.effect == XmEffectTonePortaVolumeSlide)
        return true;
    // A portamento in the volume column marks the row only under this rule. Without it the row
    // still takes its note and instrument numbers and sets the period directly.
    return (song->replayRules & XmRuleColumnPortamentoRow) && (cell.volume >> 4) == XmColumnTonePorta;
}

// Whether the cell's effect is the E sub-effect `sub`.
static bool XmIsExtended(const XmCell& cell, XmExtendedEffect sub)
{
    return cell.effect == XmEffectExtended && (cell.parameter >> 4) == sub;
}

bool XmNoteDelayHoldsRow(const XmSong* song, const XmCell& cell)
{
    // A delay of 0 holds nothing, so the row plays on tick 0 as usual.
    return (song->replayRules & XmRuleNoteDelayHoldsRow) && XmIsExtended(cell, XmExtendedNoteDelay) &&
           (cell.parameter & 0x0F) != 0;
}

// The note the cell plays: K00 beside a note releases the key in its place.
static uint8_t XmCellNote(const XmSong* song, const XmCell& cell)
{
    // Replacing the note keeps it from being triggered. A K00 without a note is left to
    // XmApplyCell.
    if ((song->replayRules & XmRuleKeyOffAtTick) && cell.effect == XmEffectKeyOff && cell.parameter == 0 &&
        cell.note != 0)
        return XmKeyOff;
    return cell.note;
}

void XmReleaseKey(XmEffectContext& context, bool cellHasInstrument)
{
    XmChannel* channel = context.channel;
    // Lets the envelopes move past their sustain point and starts the fadeout.
    channel->keyReleased = 1;
    uint32_t rules = context.song->replayRules;
    // Without a volume envelope nothing would shape the release, so the volume drops to 0 at once.
    // An instrument number on the row prevents this and keeps the volume it has just reset.
    if ((rules & XmRuleKeyOffSilencesVolume) && !cellHasInstrument &&
        !XmVolumeEnvelopeOn(context.instrument, rules)) {
        channel->volume = 0;
        channel->updateFlags |= XmUpdateVolume;
    }
}

// Row-tick steps: the note and instrument numbers the channel takes.
static void XmTakeNumbers(XmChannel* channel, const XmCell& cell, uint8_t note, bool tonePortaRow)
{
    // Cell numbers count from 1, with 0 for none. A tone portamento row leaves both indices alone,
    // so the channel goes on with its current sample while the pitch slides.
    if (cell.instrument != 0 && !tonePortaRow)
        channel->instrumentIndex = uint8_t(cell.instrument - 1);
    if (note != 0 && note != XmKeyOff && !tonePortaRow)
        channel->noteIndex = uint8_t(note - 1);
}

// Row-tick step: a note's pitch and trigger.
static void XmStartNote(XmEffectContext& context, uint8_t note, bool tonePortaRow)
{
    XmChannel* channel = context.channel;
    const XmCell& cell = *context.cell;
    // Note 49 with a relative note of 0 becomes 48. The sum is kept as a byte, so it wraps outside
    // 0 to 255.
    channel->realNote = uint8_t(context.sample->relativeNote + note - 1);
    channel->finetune = context.sample->finetune;
    // Maps the parameter's low digit to -128 for 0, 0 for 8 and 112 for 15. This has to precede
    // the period calculation below, which reads the result through XmNoteFinetune.
    if ((context.song->replayRules & XmRuleFinetuneOfNote) && XmIsExtended(cell, XmExtendedFinetune))
        channel->finetune = int8_t(((cell.parameter & 0x0F) - 8) * 16);
    channel->notePeriod = XmNotePeriod(context.song, XmNoteFinetune(context), channel->realNote);
    // On a tone portamento row only notePeriod changes. The sounding period stays as the starting
    // point of the slide.
    if (!tonePortaRow)
        channel->period = channel->notePeriod;
    // Raised on portamento rows as well; the volume column's portamento withdraws it again in
    // XmVolumeColumn.
    channel->updateFlags |= XmUpdateTrigger;
}

// Row-tick steps after the pitch: the instrument reset, the volume column and key-off.
static void XmApplyCell(XmEffectContext& context, uint8_t note)
{
    XmChannel* channel = context.channel;
    const XmCell& cell = *context.cell;
    // The order counts: the reset loads the sample's volume, the volume column may then override
    // it, and key-off comes last because the reset would clear keyReleased.
    if (cell.instrument != 0)
        XmTriggerInstrument(channel, context.sample);
    if (cell.volume != 0)
        XmVolumeColumn(channel, cell.volume, context.song->replayRules);
    // Under the rule only K00 releases the key here; otherwise a key-off effect does so with any
    // parameter.
    bool keyOffEffect = cell.effect == XmEffectKeyOff &&
                        (!(context.song->replayRules & XmRuleKeyOffAtTick) || cell.parameter == 0);
    if (note == XmKeyOff || keyOffEffect)
        XmReleaseKey(context, cell.instrument != 0);
}

void XmPlayDelayedRow(XmEffectContext& context)
{
    // Catches up on the steps XmRowTick left out for a held row, in the same order.
    const XmCell& cell = *context.cell;
    uint8_t note = XmCellNote(context.song, cell);
    bool tonePortaRow = XmTonePortaRow(context.song, cell);
    XmTakeNumbers(context.channel, cell, note, tonePortaRow);
    // The context still holds the instrument and sample chosen before the delayed numbers were
    // taken, so both are selected again.
    context.instrument = XmSelectInstrument(context.song, context.channel, &context.sample);
    if (note != 0 && note != XmKeyOff)
        XmStartNote(context, note, tonePortaRow);
    context.channel->updateFlags |= XmUpdatePitch | XmUpdateVolume;
    XmApplyCell(context, note);
}

// The end of a channel's tick in both tick kinds.
static void XmFinishChannelTick(XmEffectContext& context)
{
    // Auto-vibrato adds to the period offset, so it has to come before the voice reads the
    // channel.
    XmAutoVibrato(context.channel, context.instrument);
    XmUpdateVoice(context.channel, context.sample, context.song);
}

// Under XmRuleGlobalVolumeAtOnce a global volume changed during the tick (Gxx, Hxy) reaches
// every channel's voice on that tick, those handed over before the change included.
static void XmHandOverGlobalVolume(XmSong* song, int32_t before)
{
    if (!(song->replayRules & XmRuleGlobalVolumeAtOnce) || song->globalVolume == before)
        return;
    for (int i = 0; i < song->channelCount; ++i) {
        XmChannel* channel = &XmChannels[i];
        XmSample* sample;
        XmSelectInstrument(song, channel, &sample);
        // Assigned rather than added, so a trigger already handed over on this tick does not reach
        // the voice a second time.
        channel->updateFlags = XmUpdateVolume;
        XmUpdateVoice(channel, sample, song);
    }
}

void XmRowTick(XmSong* song)
{
    // Cleared before the channels run, so that jump effects on this row can fill them in for
    // XmTick.
    song->nextRow = -1;
    song->nextPosition = -1;
    const XmPattern& pattern = XmCurrentPattern(song);
    // Cells lie row after row, one per channel: with 8 channels, row 2 starts at cell 16.
    const XmCell* row = &pattern.cells[size_t(song->row) * song->channelCount];
    bool rowJumped = false;
    int32_t globalVolume = song->globalVolume;
    for (int i = 0; i < song->channelCount; ++i) {
        XmChannel* channel = &XmChannels[i];
        const XmCell& cell = row[i];
        bool tonePortaRow = XmTonePortaRow(song, cell);
        // A held row (EDx) plays its note, instrument and volume column at the delay tick.
        bool held = XmNoteDelayHoldsRow(song, cell);
        // A held row counts as having no note, which also skips XmStartNote below.
        uint8_t note = held ? 0 : XmCellNote(song, cell);
        bool hasNote = note != 0 && note != XmKeyOff;
        if (!held)
            XmTakeNumbers(channel, cell, note, tonePortaRow);
        XmEffectContext context{song, channel, &cell, nullptr, nullptr, 0, 0, 0, &rowJumped};
        context.instrument = XmSelectInstrument(song, channel, &context.sample);

        // Taken before the row's note, instrument and volume column overwrite them, so the effects
        // can still reach the earlier values.
        context.savedVolume = channel->volume;
        context.savedPeriod = channel->period;
        context.savedPanning = channel->panning;
        // When a tremolo ends, its last offset becomes part of the volume, unless the rule keeps
        // it a pure offset. This must precede the clearing of volumeOffset below.
        if (channel->lastEffect == XmEffectTremolo && cell.effect != XmEffectTremolo &&
            !(song->replayRules & XmRuleTremoloOffsetOnly))
            channel->volume += channel->volumeOffset;
        channel->lastEffect = cell.effect;
        channel->volumeOffset = 0;
        channel->updateFlags = 0;

        if (hasNote)
            XmStartNote(context, note, tonePortaRow);
        channel->updateFlags |= XmUpdatePitch | XmUpdateVolume;
        channel->periodOffset = 0;
        if (!held)
            XmApplyCell(context, note);

        // Follows XmApplyCell so that an instrument reset or key-off already counts on this tick.
        XmStepEnvelopes(channel, context.instrument, song->replayRules);
        // The older way to silence a released key without a volume envelope: the envelope output
        // goes to 0 while the channel volume stays. The next instrument reset restores 64.
        if (!(song->replayRules & XmRuleKeyOffSilencesVolume) &&
            !XmVolumeEnvelopeOn(context.instrument, song->replayRules) && channel->keyReleased)
            channel->volumeEnvelope.output = 0;
        XmFadeout(channel, context.instrument);

        // Effects come after the note and volume column, so they can override what those set.
        XmEffectFirstTick(context);
        XmFinishChannelTick(context);
    }
    XmHandOverGlobalVolume(song, globalVolume);
}

void XmEffectTick(XmSong* song)
{
    const XmPattern& pattern = song->patterns[song->orders[song->position]];
    const XmCell* row = &pattern.cells[size_t(song->row) * song->channelCount];
    bool rowJumped = false;
    int32_t globalVolume = song->globalVolume;
    for (int i = 0; i < song->channelCount; ++i) {
        XmChannel* channel = &XmChannels[i];
        XmEffectContext context{song, channel, &row[i], nullptr, nullptr, 0, 0, 0, &rowJumped};
        context.instrument = XmSelectInstrument(song, channel, &context.sample);
        // Offsets are rebuilt on each tick, so vibrato and tremolo swing around the base values
        // instead of accumulating.
        channel->volumeOffset = 0;
        channel->periodOffset = 0;
        channel->updateFlags = 0;
        XmStepEnvelopes(channel, context.instrument, song->replayRules);
        XmFadeout(channel, context.instrument);
        XmVolumeColumnOtherTick(context);
        XmEffectOtherTick(context);
        XmFinishChannelTick(context);
    }
    XmHandOverGlobalVolume(song, globalVolume);
}

void XmTriggerInstrument(XmChannel* channel, XmSample* sample)
{
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    XmEnvelopeState& volume = channel->volumeEnvelope;
    // Full level, which stays in force when the instrument has no volume envelope to step.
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
    // The low digit controls vibrato and the high digit tremolo. A value of 4 or more lets the
    // waveform run on across notes instead of restarting.
    if ((channel->waveformControl & 0x0F) < 4)
        channel->vibratoPosition = 0;
    if ((channel->waveformControl >> 4) < 4)
        channel->tremoloPosition = 0;
    channel->tremorCounter = 0;
    channel->updateFlags |= XmUpdateVolume | XmUpdatePanning;
}

void XmVolumeColumn(XmChannel* channel, uint8_t v, uint32_t rules)
{
    int y = v & 0x0F;
    bool slidesLater = rules & XmRuleColumnSlidesLater;
    switch (v >> 4) {
    case 0x1: case 0x2: case 0x3: case 0x4:
        // 0x10 to 0x4F set volume 0 to 63 and 0x50 sets 64; 0x51 to 0x5F do nothing.
        channel->volume = v - 16;
        channel->updateFlags |= XmUpdateVolume;
        break;
    case 0x5:
        if (v == 0x50) {
            channel->volume = 64;
            channel->updateFlags |= XmUpdateVolume;
        }
        break;
    case 0x6:
        // Under the rule this slide does nothing on the row's own tick. Otherwise it acts once
        // here, exactly like the fine slide 0x8y.
        if (slidesLater)
            break;
        [[fallthrough]];
    case 0x8:
        channel->volume = std::max(0, channel->volume - y);
        channel->updateFlags |= XmUpdateVolume;
        break;
    case 0x7:
        if (slidesLater)
            break;
        [[fallthrough]];
    case 0x9:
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
        if (slidesLater)
            break;
        channel->panning -= y;
        channel->updateFlags |= XmUpdatePanning;
        break;
    case 0xE:
        if (slidesLater)
            break;
        channel->panning += y;
        channel->updateFlags |= XmUpdatePanning;
        break;
    case 0xF:
        // A zero digit keeps the speed set earlier.
        if (y != 0)
            channel->tonePortaSpeed = uint8_t(16 * y);
        // Withdraws the trigger that XmStartNote raised, so the sounding sample continues and
        // slides to the new note's period.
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
    // nextPoint is the point being approached. With points (0, 64) and (16, 0), the first call
    // outputs 64 and sets a slope of -4 per tick, the second outputs 60, and position 16 outputs 0
    // and finishes.
    int i = state->nextPoint;
    if (i < count) {
        if (state->position == points[i].x) {
            // Tested before the last-point check, so a loop ending on the last point never
            // finishes. The loop start's value is output on this same tick.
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
            // Returns without advancing the position, so the same point is met again on each tick
            // until the key is released.
            if ((type & XmEnvelopeSustain) && i == sustain && !channel->keyReleased) {
                state->output = y;
                channel->updateFlags |= flag;
                return;
            }
            XmEnvelopeSlope(state, points, i);
            // Restarting from the point's exact value in 16.16 fixed point discards the rounding
            // error of the previous slope.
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
    // Needs a point after i; XmEnvelopeStep returns at the last point before calling this.
    int32_t dx = points[i + 1].x - points[i].x;
    int32_t dy = points[i + 1].y - points[i].y;
    state->slope = dx != 0 ? dy * 65536 / dx : 0;
}

void XmVibrato(XmChannel* channel)
{
    int8_t p = channel->vibratoPosition;
    int32_t w = XmWave(channel->waveformControl & 3, p);
    // Depth 8 at waveform 255 gives 2040 >> 5 = 63, and clearing the low two bits leaves 60. The
    // position is not advanced here, unlike in XmTremolo.
    int32_t d = ((channel->vibratoDepth * w) >> 5) & ~3;
    channel->periodOffset = p >= 0 ? -d : d;
    channel->updateFlags |= XmUpdatePitch;
}

void XmTremolo(XmChannel* channel)
{
    int8_t p = channel->tremoloPosition;
    int shape = (channel->waveformControl >> 4) & 3;
    int32_t t = (channel->tremoloDepth * XmWave(shape == 3 ? 0 : shape, p)) >> 6;
    // The offset is limited so that volume plus offset stays within 0 to 64: at volume 50 a swing
    // of 31 is cut to 14.
    if (p >= 0)
        channel->volumeOffset = std::min(t, 64 - channel->volume);
    else
        channel->volumeOffset = std::max(-t, -channel->volume);
    // Wraps back into the table's range: position 30 at speed 4 becomes -30.
    int32_t next = p + channel->tremoloSpeed;
    channel->tremoloPosition = int8_t(next > 31 ? next - 64 : next);
    channel->updateFlags |= XmUpdateVolume;
}

void XmTonePortamento(XmChannel* channel)
{
    // Speed 16 moves 64 units per call, one semitone with linear frequencies. The min and max
    // below stop the slide exactly on the target.
    int32_t delta = 4 * channel->tonePortaSpeed;
    if (channel->period < channel->tonePortaTarget)
        channel->period = std::min(channel->period + delta, channel->tonePortaTarget);
    else if (channel->period > channel->tonePortaTarget)
        channel->period = std::max(channel->period - delta, channel->tonePortaTarget);
    channel->updateFlags |= XmUpdatePitch;
}

void XmTremor(XmChannel* channel)
{
    // With 3 on ticks and 2 off ticks, counts 0 to 2 sound and counts 3 and 4 are silent, then the
    // count restarts.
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
    // The depth grows in over the sweep: with a sweep of 32, the ninth tick after a reset has 8 /
    // 32 of it. A sweep of 0 gives full depth at once.
    if (instrument->vibratoSweep != 0)
        w = channel->autoVibratoSweep * w / instrument->vibratoSweep;
    // Added to the offset a vibrato effect may have left on this tick, so both are heard together.
    channel->periodOffset += w >> 6;
    channel->autoVibratoSweep = std::min<int32_t>(channel->autoVibratoSweep + 1, instrument->vibratoSweep);
    int32_t next = channel->autoVibratoPosition + instrument->vibratoRate;
    channel->autoVibratoPosition = next > 255 ? next - 256 : next;
    channel->updateFlags |= XmUpdatePitch;
}

int32_t XmAmigaPeriod(int32_t finetune, int32_t note)
{
    const int32_t* P = XmTables.amigaPeriod;
    // The upper limit leaves room for the n + 1 neighbour read below.
    int32_t n = std::clamp(note, 0, XmAmigaPeriodCount - 2);
    // Negative finetune moves towards the next lower note, whose period is longer: note 12 at -64
    // gives 13696 + 407 = 14103. Note 0 has no lower neighbour and extends the step to note 1
    // instead.
    if (finetune < 0 && n != 0)
        return P[n] - std::abs(finetune) * (P[n] - P[n - 1]) / 128;
    // Note 12 at finetune 64 gives 13696 - 64 * 769 / 128 = 13312, about halfway to note 13.
    return P[n] - finetune * (P[n] - P[n + 1]) / 128;
}
