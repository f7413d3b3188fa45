// The effect column and the volume column's other-tick part, as tables: one row per
// effect type with its tick-0 and other-tick handlers. "Memory" means the parameter is
// kept only when nonzero and the kept value is used.
#include "XmEffects.h"

#include "XmMixer.h"

#include <algorithm>

namespace {

using XmHandler = void (*)(XmEffectContext& c);

// X and Y are the high and low nibble, P the whole parameter: 0x3C gives X 3, Y 12 and P 60.
int X(const XmEffectContext& c) { return c.cell->parameter >> 4; }
int Y(const XmEffectContext& c) { return c.cell->parameter & 0x0F; }
int P(const XmEffectContext& c) { return c.cell->parameter; }

bool Rule(const XmEffectContext& c, uint32_t rule) { return (c.song->replayRules & rule) != 0; }

// Vibrato's period offset, turned for the Amiga table under XmRuleAmigaVibratoDirection:
// an offset lowers an Amiga period's pitch where it raises a linear one's.
void Vibrato(XmEffectContext& c)
{
    XmVibrato(c.channel);
    if (Rule(c, XmRuleAmigaVibratoDirection) && !(c.song->flags & XmLinearFrequencies))
        c.channel->periodOffset = -c.channel->periodOffset;
}

void Remember(uint8_t& memory, int parameter)
{
    if (parameter != 0)
        memory = uint8_t(parameter);
}

// Keeps the position in -32 to 31, a cycle of 64 steps: position 30 with speed 4 gives 34, which
// wraps to -30.
void AdvanceVibrato(XmChannel* ch)
{
    int next = ch->vibratoPosition + ch->vibratoSpeed;
    ch->vibratoPosition = int8_t(next > 31 ? next - 64 : next);
}

// One tick of slide from the remembered parameter. The high nibble wins: 0x35 raises the volume by
// 3 and the 5 is ignored. The result is held within 0 to 64.
void VolumeSlide(XmChannel* ch)
{
    int x = ch->volumeSlideMemory >> 4, y = ch->volumeSlideMemory & 0x0F;
    if (x != 0)
        ch->volume = std::min(64, ch->volume + x);
    else if (y != 0)
        ch->volume = std::max(0, ch->volume - y);
    ch->updateFlags |= XmUpdateVolume;
}

// --- tick 0 -------------------------------------------------------------------------

void PortaUpFirst(XmEffectContext& c) { Remember(c.channel->portaUpMemory, P(c)); }
// Like porta up, this only stores the speed; the period moves on the other ticks.
void PortaDownFirst(XmEffectContext& c) { Remember(c.channel->portaDownMemory, P(c)); }

// The note's period becomes the target instead of the pitch. Clearing the trigger and pitch flags
// keeps the sounding note from restarting or jumping there; XmTonePortamento closes the distance
// on the later ticks.
void TonePortaFirst(XmEffectContext& c)
{
    Remember(c.channel->tonePortaSpeed, P(c));
    c.channel->tonePortaTarget = c.channel->notePeriod;
    c.channel->updateFlags &= ~(XmUpdateTrigger | XmUpdatePitch);
}

// Each nibble has its own memory: 0x40 sets the speed to 4 and keeps the depth. The offset is
// applied on this tick but the position does not advance, so a row of 6 ticks moves it 5 times.
void VibratoFirst(XmEffectContext& c)
{
    if (X(c) != 0)
        c.channel->vibratoSpeed = uint8_t(X(c));
    if (Y(c) != 0)
        c.channel->vibratoDepth = uint8_t(Y(c));
    Vibrato(c);
}

// The parameter belongs to the volume slide; the portamento goes on with the speed already in
// tonePortaSpeed.
void TonePortaVolumeSlideFirst(XmEffectContext& c)
{
    c.channel->tonePortaTarget = c.channel->notePeriod;
    Remember(c.channel->volumeSlideMemory, P(c));
    c.channel->updateFlags &= ~(XmUpdateTrigger | XmUpdatePitch);
}

void VibratoVolumeSlideFirst(XmEffectContext& c)
{
    Remember(c.channel->volumeSlideMemory, P(c));
    Vibrato(c);
}

// Only the settings change here; the volume is first modulated on the next tick.
void TremoloFirst(XmEffectContext& c)
{
    if (X(c) != 0)
        c.channel->tremoloSpeed = uint8_t(X(c));
    if (Y(c) != 0)
        c.channel->tremoloDepth = uint8_t(Y(c));
}

void SetPanningFirst(XmEffectContext& c)
{
    c.channel->panning = P(c);
    c.channel->updateFlags |= XmUpdatePanning;
}

void SampleOffsetFirst(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    // Stored before the voice test, so a channel without a voice still remembers the offset for a
    // later 900.
    if (P(c) != 0)
        ch->sampleOffsetMemory = P(c);
    if (!ch->voice)
        return;
    // Parameter 0x10 gives 16 * 256 = 4096. With loopStart 0 and loopLength 4000 that lies past
    // the end, and the rule decides which branch runs.
    int32_t offset = ch->sampleOffsetMemory * 256;
    // Under XmRuleOffsetPastEndStops the trigger stops a voice whose offset is at or past
    // the sample's end (XmUpdateVoice).
    if (Rule(c, XmRuleOffsetPastEndStops) || offset < c.sample->loopStart + c.sample->loopLength) {
        ch->voice->startOffset = offset;
    } else {
        // The new start is dropped: the trigger is withdrawn and a position reset is requested in
        // its place.
        ch->updateFlags &= ~XmUpdateTrigger;
        ch->updateFlags |= XmUpdateResetPosition;
    }
}

void VolumeSlideFirst(XmEffectContext& c) { Remember(c.channel->volumeSlideMemory, P(c)); }

void PositionJumpFirst(XmEffectContext& c)
{
    // A position at or past the song's length restarts the song at 0. Setting rowJumped lets a
    // pattern break handled afterwards keep this position and change only the row; a break handled
    // before it loses its row to the 0 set here.
    c.song->nextPosition = P(c) >= c.song->songLength ? 0 : P(c);
    c.song->nextRow = 0;
    *c.rowJumped = true;
}

void SetVolumeFirst(XmEffectContext& c)
{
    c.channel->volume = P(c);
    c.channel->updateFlags |= XmUpdateVolume;
}

void PatternBreakFirst(XmEffectContext& c)
{
    // The nibbles are read as decimal digits: 0x32 means row 32, not 50. Anything above 63, such
    // as 0x64, becomes row 0.
    int row = 10 * X(c) + Y(c);
    c.song->nextRow = row > 63 ? 0 : row;
    if (!*c.rowJumped)
        c.song->nextPosition = c.song->position + 1;
    if (c.song->nextPosition >= c.song->songLength)
        c.song->nextPosition = 0;
}

void SpeedFirst(XmEffectContext& c)
{
    // The parameter's size selects the meaning: 0x1F sets a speed of 31 ticks, 0x20 sets a tempo
    // of 32 BPM.
    if (P(c) < 32)
        c.song->speed = P(c);
    else
        XmSetBpm(c.song, P(c));
}

void GlobalVolumeFirst(XmEffectContext& c)
{
    c.song->globalVolume = std::min(P(c), 64);
    c.channel->updateFlags |= XmUpdateVolume;
}

void GlobalVolumeSlideFirst(XmEffectContext& c) { Remember(c.song->globalVolumeSlideMemory, P(c)); }

void KeyOffFirst(XmEffectContext& c)
{
    // Without the rule the parameter is ignored and the key is released at once. With it, K00
    // still releases here and any other value waits for KeyOffOther to reach that tick.
    if (!Rule(c, XmRuleKeyOffAtTick) || P(c) == 0)
        c.channel->keyReleased = 1;
}

void KeyOffOther(XmEffectContext& c)
{
    if (Rule(c, XmRuleKeyOffAtTick) && c.song->tick == P(c))
        XmReleaseKey(c, c.cell->instrument != 0);
}

// Lxx: moves the volume envelope to tick P.
void EnvelopePositionFirst(XmEffectContext& c)
{
    const XmInstrument* in = c.instrument;
    if (!(in->volumeType & XmEnvelopeOn))
        return;
    const XmEnvelopePoint* points = in->volumeEnvelope;
    int n = in->volumePoints;
    int target = P(c);
    XmEnvelopeState& env = c.channel->volumeEnvelope;
    // Finds the segment that ends at or after the target. With points at 0, 10 and 20, target 10
    // gives j = 0, target 15 gives j = 1, and target 25 runs to the last point, which takes the
    // else branch.
    int j = 0;
    while (j < n - 1 && points[j + 1].x < target)
        ++j;
    if (j < n - 1) {
        env.finished = 0;
        env.position = target;
        // Must run before the value is computed, which reads env.slope. Value and slope are in
        // units of 1/65536: from y 20 with a slope of 2 * 65536, a target 3 ticks into the segment
        // gives 26 * 65536 and an output of 26.
        XmEnvelopeSlope(&env, points, j);
        // A target before the first point starts from that point instead of extrapolating.
        env.value = points[j].y * 65536 + std::max(0, target - points[j].x) * env.slope;
        env.output = env.value >> 16;
        env.nextPoint = j + 1;
    } else {
        // Past the last segment the envelope rests on its final level.
        env.output = points[n - 1].y;
        env.finished = 1;
    }
}

void PanningSlideFirst(XmEffectContext& c)
{
    if (P(c) != 0) {
        c.channel->panningSlideMemory = uint8_t(P(c));
        c.channel->updateFlags |= XmUpdatePanning;
    }
}

void MultiRetrigFirst(XmEffectContext& c)
{
    // Both nibbles are replaced together, unlike vibrato's: 0x05 sets interval 5 and also clears
    // the volume change. Only a zero parameter keeps the old pair.
    if (P(c) != 0) {
        c.channel->retrigVolumeChange = uint8_t(X(c));
        c.channel->retrigInterval = uint8_t(Y(c));
    }
}

void TremorFirst(XmEffectContext& c)
{
    // Each count is one more than its nibble: 0x31 means 4 ticks on and 2 off.
    if (P(c) != 0) {
        c.channel->tremorOnTicks = uint8_t(X(c) + 1);
        c.channel->tremorOffTicks = uint8_t(Y(c) + 1);
    }
    // Under the rule tremor steps on the other ticks only, through TremorOther.
    if (!Rule(c, XmRuleTremoloOffsetOnly))
        XmTremor(c.channel);
}

void ExtraFinePortaFirst(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    // One period unit per step, where the fine portas of E1 and E2 use four: X13 lowers the period
    // by 3, E13 by 12. Up and down have separate memories, and other values of X do nothing.
    if (X(c) == 1) {
        Remember(ch->extraFineUpMemory, Y(c));
        ch->period -= ch->extraFineUpMemory;
    } else if (X(c) == 2) {
        Remember(ch->extraFineDownMemory, Y(c));
        ch->period += ch->extraFineDownMemory;
    }
}

// --- other ticks --------------------------------------------------------------------

void ArpeggioOther(XmEffectContext& c)
{
    if (P(c) == 0)
        return;
    XmChannel* ch = c.channel;
    // At speed 6, ticks 1 to 5 give phases 1, 2, 0, 1, 2 normally and 2, 1, 0, 2, 1 when counting
    // down. Parameter 0x47 therefore starts with +4 in the first case and +7 in the second. The
    // added 3 mends a negative remainder: speed 3 at tick 5 gives -2, then phase 1.
    bool countdown = Rule(c, XmRuleArpeggioCountdown);
    // A pattern delay can carry the tick past the speed: the phase stays 0-2.
    int phase = countdown ? ((c.song->speed - c.song->tick) % 3 + 3) % 3 : c.song->tick % 3;
    int semitones = phase == 0 ? 0 : phase == 1 ? X(c) : Y(c);
    // Limits the step so that the raised note does not pass XmTopNote; a note already above it
    // gets no step.
    if (countdown)
        semitones = std::min(semitones, std::max(XmTopNote - ch->realNote, 0));
    int32_t finetune = XmNoteFinetune(c);
    // Linear periods have a fixed 64 units to the semitone. Amiga periods are unevenly spaced, so
    // the offset is the difference between the periods of the raised and the played note.
    if (c.song->flags & XmLinearFrequencies)
        ch->periodOffset = 64 * semitones;
    else
        ch->periodOffset =
            XmAmigaPeriod(finetune, ch->realNote + semitones) - XmAmigaPeriod(finetune, ch->realNote);
    ch->updateFlags |= XmUpdatePitch;
}

void PortaUpOther(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    // A remembered 3 moves the period by 12 each tick, never below 56. The zeroed offset drops
    // what an arpeggio or vibrato left behind.
    ch->period = std::max(ch->period - 4 * ch->portaUpMemory, 56);
    ch->periodOffset = 0;
    ch->updateFlags |= XmUpdatePitch;
}

void PortaDownOther(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    ch->period += 4 * ch->portaDownMemory;
    ch->periodOffset = 0;
    ch->updateFlags |= XmUpdatePitch;
}

void TonePortaOther(XmEffectContext& c)
{
    c.channel->periodOffset = 0;
    XmTonePortamento(c.channel);
}

void VibratoOther(XmEffectContext& c)
{
    // The offset is taken from the current position first; the step after it serves the next tick.
    Vibrato(c);
    AdvanceVibrato(c.channel);
}

void TonePortaVolumeSlideOther(XmEffectContext& c)
{
    TonePortaOther(c);
    VolumeSlide(c.channel);
}

void VibratoVolumeSlideOther(XmEffectContext& c)
{
    VibratoOther(c);
    VolumeSlide(c.channel);
}

void TremoloOther(XmEffectContext& c) { XmTremolo(c.channel); }
void VolumeSlideOther(XmEffectContext& c) { VolumeSlide(c.channel); }

void GlobalVolumeSlideOther(XmEffectContext& c)
{
    // This memory is the song's, not the channel's, so H00 on one channel continues a slide that
    // another began.
    XmSong* song = c.song;
    int x = song->globalVolumeSlideMemory >> 4, y = song->globalVolumeSlideMemory & 0x0F;
    if (x != 0)
        song->globalVolume = std::min(64, song->globalVolume + x);
    else if (y != 0)
        song->globalVolume = std::max(0, song->globalVolume - y);
}

void PanningSlideOther(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    int x = ch->panningSlideMemory >> 4, y = ch->panningSlideMemory & 0x0F;
    if (x != 0)
        ch->panning = std::min(255, ch->panning + x);
    else if (y != 0)
        ch->panning = std::max(0, ch->panning - y);
    ch->updateFlags |= XmUpdatePanning;
}

// Multi-retrig volume change by x: v' = (v + add) * multiply / divide.
struct XmRetrigChange {
    int add, multiply, divide;
};
// Multiplying before the integer division keeps precision: volume 40 becomes 26 under change 6 and
// 60 under change 14. Change 15 gives 80, which the caller clamps to 64. Entries 0 and 8 leave the
// volume alone.
const XmRetrigChange XmRetrigChanges[16] = {
    {0, 1, 1},   {-1, 1, 1}, {-2, 1, 1}, {-4, 1, 1}, {-8, 1, 1}, {-16, 1, 1}, {0, 2, 3}, {0, 1, 2},
    {0, 1, 1},   {1, 1, 1},  {2, 1, 1},  {4, 1, 1},  {8, 1, 1},  {16, 1, 1},  {0, 3, 2}, {0, 2, 1},
};

void MultiRetrigOther(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    // Interval 3 at speed 8 retriggers on ticks 3 and 6. Testing for 0 first also avoids a modulo
    // by zero.
    if (ch->retrigInterval == 0 || c.song->tick % ch->retrigInterval != 0)
        return;
    if (ch->retrigVolumeChange != 0) {
        const XmRetrigChange& change = XmRetrigChanges[ch->retrigVolumeChange & 15];
        ch->volume = std::clamp((ch->volume + change.add) * change.multiply / change.divide, 0, 64);
        ch->updateFlags |= XmUpdateVolume;
    }
    ch->updateFlags |= XmUpdateTrigger;
}

void TremorOther(XmEffectContext& c) { XmTremor(c.channel); }

// --- the E effects, by their sub-effect nibble --------------------------------------

void FinePortaUpFirst(XmEffectContext& c)
{
    Remember(c.channel->finePortaUpMemory, Y(c));
    c.channel->period -= 4 * c.channel->finePortaUpMemory;
}

void FinePortaDownFirst(XmEffectContext& c)
{
    Remember(c.channel->finePortaDownMemory, Y(c));
    c.channel->period += 4 * c.channel->finePortaDownMemory;
}

void VibratoWaveformFirst(XmEffectContext& c)
{
    // The low nibble of waveformControl is vibrato's and the high one tremolo's, so each effect
    // preserves the other half: 0x21 after E43 is 0x23.
    c.channel->waveformControl = uint8_t((c.channel->waveformControl & 0xF0) | Y(c));
}

// Under XmRuleFinetuneOfNote the row's note took the finetune already (XmStartNote).
void FinetuneFirst(XmEffectContext& c)
{
    // Written into the sample itself, so it outlasts the row and reaches other channels that use
    // the same sample.
    if (!Rule(c, XmRuleFinetuneOfNote))
        c.sample->finetune = int8_t(Y(c));
}

void PatternLoopFirst(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    // E60 only marks the row to return to; the mark and the count are kept for each channel.
    if (Y(c) == 0) {
        ch->patternLoopRow = c.song->row;
        return;
    }
    // A count of 0 means no loop is running. E62 sets 2 and jumps, then counts to 1 and jumps,
    // then reaches 0 and goes on, so the section plays three times.
    ch->patternLoopCount = ch->patternLoopCount != 0 ? ch->patternLoopCount - 1 : Y(c);
    if (ch->patternLoopCount != 0)
        c.song->nextRow = ch->patternLoopRow;
}

void TremoloWaveformFirst(XmEffectContext& c)
{
    c.channel->waveformControl = uint8_t((c.channel->waveformControl & 0x0F) | Y(c) << 4);
}

void CoarsePanningFirst(XmEffectContext& c)
{
    // Sixteen steps from 0 to 240.
    c.channel->panning = 16 * Y(c);
    c.channel->updateFlags |= XmUpdatePanning;
}

void RetriggerOther(XmEffectContext& c)
{
    // E93 at speed 8 fires on ticks 3 and 6; Y of 0 must be excluded before the modulo.
    if (Y(c) != 0 && c.song->tick % Y(c) == 0)
        c.channel->updateFlags |= XmUpdateTrigger | XmUpdatePitch | XmUpdateVolume;
}

void FineVolumeUpFirst(XmEffectContext& c)
{
    Remember(c.channel->fineVolumeSlideMemory, Y(c));
    c.channel->volume = std::min(64, c.channel->volume + c.channel->fineVolumeSlideMemory);
    c.channel->updateFlags |= XmUpdateVolume;
}

void FineVolumeDownFirst(XmEffectContext& c)
{
    // Without the rule both directions share one memory, so EB0 after EA3 lowers the volume by 3.
    // It is a reference so that Remember writes to whichever memory was chosen.
    uint8_t& memory =
        Rule(c, XmRuleFineVolumeMemories) ? c.channel->fineVolumeDownMemory : c.channel->fineVolumeSlideMemory;
    Remember(memory, Y(c));
    c.channel->volume = std::max(0, c.channel->volume - memory);
    c.channel->updateFlags |= XmUpdateVolume;
}

void NoteCutFirst(XmEffectContext& c)
{
    if (Rule(c, XmRuleNoteCutAtZero) && Y(c) == 0) {
        c.channel->volume = 0;
        c.channel->updateFlags |= XmUpdateVolume;
    }
}

void NoteCutOther(XmEffectContext& c)
{
    // The note is silenced through its volume and not stopped. A Y that the row's ticks do not
    // reach cuts nothing.
    if (c.song->tick == Y(c)) {
        c.channel->volume = 0;
        c.channel->updateFlags |= XmUpdateVolume;
    }
}

// The update requests that a delayed note must hold back.
constexpr uint8_t XmLowFlags = XmUpdatePitch | XmUpdateVolume | XmUpdatePanning | XmUpdateTrigger;

// Under XmRuleNoteDelayHoldsRow the row tick has held the row back (or, for ED0, played it).
void NoteDelayFirst(XmEffectContext& c)
{
    if (Rule(c, XmRuleNoteDelayHoldsRow))
        return;
    XmChannel* ch = c.channel;
    // Undoes what the row has already done to the channel: no update goes out, and volume, period
    // and panning return to the values saved in the context.
    ch->updateFlags &= ~XmLowFlags;
    ch->volume = c.savedVolume;
    ch->period = c.savedPeriod;
    ch->panning = c.savedPanning;
}

void NoteDelayOther(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    if (Rule(c, XmRuleNoteDelayHoldsRow)) {
        // Y of 0 is left out because the row tick has already played ED0.
        if (Y(c) != 0 && c.song->tick == Y(c))
            XmPlayDelayedRow(c);
        return;
    }
    // Every tick but the chosen one is kept silent of updates, those after it included.
    if (c.song->tick != Y(c)) {
        ch->updateFlags &= ~XmLowFlags;
        return;
    }
    // The volume column is applied after the instrument trigger, so that the column has the last
    // word. The trigger flag is set at the end, whatever the calls before it did to the flags.
    XmTriggerInstrument(ch, c.sample);
    ch->updateFlags |= XmUpdatePitch;
    ch->period = ch->notePeriod;
    if (c.cell->volume != 0)
        XmVolumeColumn(ch, c.cell->volume, c.song->replayRules);
    ch->updateFlags |= XmUpdateTrigger;
}

// EE2 at speed 6 gives 12 ticks. The speed is read now, so a speed change handled later does not
// alter the delay.
void PatternDelayFirst(XmEffectContext& c) { c.song->patternDelayTicks = Y(c) * c.song->speed; }

// A null handler means the effect does nothing in that phase; the dispatchers test for it.
struct XmEffectHandlers {
    XmHandler firstTick;
    XmHandler otherTicks;
};

// Indexed by the high nibble of the parameter, which stays within 16 entries; the handlers then
// take Y as their argument.
const XmEffectHandlers XmExtendedEffects[16] = {
    /* E0 */ {nullptr, nullptr},
    /* E1 fine porta up */ {FinePortaUpFirst, nullptr},
    /* E2 fine porta down */ {FinePortaDownFirst, nullptr},
    /* E3 */ {nullptr, nullptr},
    /* E4 vibrato waveform */ {VibratoWaveformFirst, nullptr},
    /* E5 finetune */ {FinetuneFirst, nullptr},
    /* E6 pattern loop */ {PatternLoopFirst, nullptr},
    /* E7 tremolo waveform */ {TremoloWaveformFirst, nullptr},
    /* E8 coarse panning */ {CoarsePanningFirst, nullptr},
    /* E9 retrigger */ {nullptr, RetriggerOther},
    /* EA fine volume up */ {FineVolumeUpFirst, nullptr},
    /* EB fine volume down */ {FineVolumeDownFirst, nullptr},
    /* EC note cut */ {NoteCutFirst, NoteCutOther},
    /* ED note delay */ {NoteDelayFirst, NoteDelayOther},
    /* EE pattern delay */ {PatternDelayFirst, nullptr},
    /* EF */ {nullptr, nullptr},
};

void ExtendedFirst(XmEffectContext& c)
{
    if (XmHandler handler = XmExtendedEffects[X(c)].firstTick)
        handler(c);
}

void ExtendedOther(XmEffectContext& c)
{
    if (XmHandler handler = XmExtendedEffects[X(c)].otherTicks)
        handler(c);
}

// Indexed by effect number, with the letters following the digits: A is 10, R is 27 and Z is 35.
// The order of the rows is therefore fixed.
const XmEffectHandlers XmEffects[36] = {
    /* 0 arpeggio */ {nullptr, ArpeggioOther},
    /* 1 porta up */ {PortaUpFirst, PortaUpOther},
    /* 2 porta down */ {PortaDownFirst, PortaDownOther},
    /* 3 tone porta */ {TonePortaFirst, TonePortaOther},
    /* 4 vibrato */ {VibratoFirst, VibratoOther},
    /* 5 tone porta + volume slide */ {TonePortaVolumeSlideFirst, TonePortaVolumeSlideOther},
    /* 6 vibrato + volume slide */ {VibratoVolumeSlideFirst, VibratoVolumeSlideOther},
    /* 7 tremolo */ {TremoloFirst, TremoloOther},
    /* 8 set panning */ {SetPanningFirst, nullptr},
    /* 9 sample offset */ {SampleOffsetFirst, nullptr},
    /* A volume slide */ {VolumeSlideFirst, VolumeSlideOther},
    /* B position jump */ {PositionJumpFirst, nullptr},
    /* C set volume */ {SetVolumeFirst, nullptr},
    /* D pattern break */ {PatternBreakFirst, nullptr},
    /* E extended */ {ExtendedFirst, ExtendedOther},
    /* F speed / BPM */ {SpeedFirst, nullptr},
    /* G global volume */ {GlobalVolumeFirst, nullptr},
    /* H global volume slide */ {GlobalVolumeSlideFirst, GlobalVolumeSlideOther},
    /* I */ {nullptr, nullptr},
    /* J */ {nullptr, nullptr},
    /* K key off */ {KeyOffFirst, KeyOffOther},
    /* L envelope position */ {EnvelopePositionFirst, nullptr},
    /* M */ {nullptr, nullptr},
    /* N */ {nullptr, nullptr},
    /* O */ {nullptr, nullptr},
    /* P panning slide */ {PanningSlideFirst, PanningSlideOther},
    /* Q */ {nullptr, nullptr},
    /* R multi retrig */ {MultiRetrigFirst, MultiRetrigOther},
    /* S */ {nullptr, nullptr},
    /* T tremor */ {TremorFirst, TremorOther},
    /* U */ {nullptr, nullptr},
    /* V */ {nullptr, nullptr},
    /* W */ {nullptr, nullptr},
    /* X extra fine porta */ {ExtraFinePortaFirst, nullptr},
    /* Y */ {nullptr, nullptr},
    /* Z */ {nullptr, nullptr},
};

} // namespace

// Effect numbers of 36 and above have no row in the table and are ignored, here and on the other
// ticks.
void XmEffectFirstTick(XmEffectContext& c)
{
    if (c.cell->effect < 36)
        if (XmHandler handler = XmEffects[c.cell->effect].firstTick)
            handler(c);
}

void XmEffectOtherTick(XmEffectContext& c)
{
    if (c.cell->effect < 36)
        if (XmHandler handler = XmEffects[c.cell->effect].otherTicks)
            handler(c);
}

void XmVolumeColumnOtherTick(XmEffectContext& c)
{
    XmChannel* ch = c.channel;
    int y = c.cell->volume & 0x0F;
    // The high nibble is the command and the low one its amount: 0x63 lowers the volume by 3 on
    // each of these ticks. Values outside the listed commands do nothing here.
    switch (c.cell->volume >> 4) {
    case 0x6:
        ch->volume = std::max(0, ch->volume - y);
        ch->updateFlags |= XmUpdateVolume;
        break;
    case 0x7:
        ch->volume = std::min(64, ch->volume + y);
        ch->updateFlags |= XmUpdateVolume;
        break;
    case 0xB:
        // Unlike effect 4, a depth of 0 is stored too; the speed stays as it was.
        ch->vibratoDepth = uint8_t(y);
        Vibrato(c);
        AdvanceVibrato(ch);
        break;
    case 0xD:
        ch->panning -= y;
        if (Rule(c, XmRuleColumnSlidesLater))
            ch->panning = std::max(0, ch->panning);
        ch->updateFlags |= XmUpdatePanning;
        break;
    case 0xE:
        ch->panning += y;
        if (Rule(c, XmRuleColumnSlidesLater))
            ch->panning = std::min(255, ch->panning);
        ch->updateFlags |= XmUpdatePanning;
        break;
    case 0xF:
        // The amount in y is not used: the slide runs on the speed and target already in the
        // channel, and periodOffset is not cleared first as TonePortaOther does.
        XmTonePortamento(ch);
        break;
    default:
        break;
    }
}
