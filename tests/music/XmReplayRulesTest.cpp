// The two sets of replay rules, probe by probe: each probe module isolates one respect in
// which the trackers' rules differ from the design rules, and states the per-tick pitch,
// volume or panning that each set gives by the format's conventions.
#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <XmEffects.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// C-4 and C-5 on the linear table, and what the voice hears of a channel volume v with the
// envelope, fadeout and global volume at full: trunc(v x 255 / 128).
constexpr int C4 = 49, C5 = 61, KeyOffNote = 97;
constexpr int PeriodC4 = 4608, PeriodC5 = 3840;
constexpr int Heard(int volume) { return volume * 255 / 128; }

enum class XmProbed {
    Period,        // the channel's period
    PeriodOffset,  // arpeggio or vibrato
    Volume,        // the channel volume, 0-64
    Heard,         // the voice volume, 0-127; 0 while the voice plays no sample
    Panning,       // the channel panning
    TickLength,    // frames
};

struct XmProbe {
    const char* name;
    uint32_t rule;                               // the rule the probe isolates
    std::function<void(XmTestModule&)> write;    // fills the one-channel module
    XmProbed probed;
    int skip;                                    // ticks played before the first record
    int stride;                                  // ticks from one record to the next
    std::vector<int> design, trackers;
};

XmTestCell& Cell(XmTestModule& m, int row) { return m.patterns[0].At(row, 0); }

// One channel, speed 6 at 125 BPM, instrument 1 a looped saw wave at volume 64 (a wave,
// so that the pitch is heard in a render).
XmTestModule XmProbeModule(const XmProbe& probe)
{
    XmTestModule module;
    module.patterns.emplace_back(16, 1);
    module.instruments.push_back(XmTestFlatInstrument(1000));
    std::vector<int16_t>& wave = module.instruments[0].samples[0].pcm;
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = int16_t(int(i % 100) * 200 - 10000);
    probe.write(module);
    return module;
}

int XmProbeValue(XmProbed probed, const XmSong* song)
{
    const XmChannel& channel = XmChannels[0];
    switch (probed) {
    case XmProbed::Period: return channel.period;
    case XmProbed::PeriodOffset: return channel.periodOffset;
    case XmProbed::Volume: return channel.volume;
    case XmProbed::Heard: return channel.voice->sample ? channel.voice->volume : 0;
    case XmProbed::Panning: return channel.panning;
    case XmProbed::TickLength: return song->tickLength;
    }
    return 0;
}

// Sets the loaded song's rules and starts rendering it; false if it did not load or start.
bool XmStartUnder(XmTestSong& song, uint32_t rules)
{
    if (!song.song)
        return false;
    XmSetReplayRules(song.song, rules);
    return song.StartRender();
}

// Plays the probe tick by tick (without mixing) under `rules` and records what it probes.
std::vector<int> XmPlayProbe(const XmProbe& probe, uint32_t rules, size_t count)
{
    XmTestSong song(XmProbeModule(probe));
    EXPECT_TRUE(XmStartUnder(song, rules));
    if (!song.song)
        return {};
    for (int t = 0; t < probe.skip; ++t)
        XmTick(song.song);
    std::vector<int> values;
    while (values.size() < count) {
        XmTick(song.song);
        values.push_back(XmProbeValue(probe.probed, song.song));
        for (int t = 1; t < probe.stride; ++t)
            XmTick(song.song);
    }
    XmStop();
    return values;
}

const XmProbe XmProbes[] = {
    {"arpeggio counts down from the speed", XmRuleArpeggioCountdown,
     [](XmTestModule& m) { Cell(m, 0) = {C4, 1, 0, 0x0, 0x37}; }, XmProbed::PeriodOffset, 0, 1,
     {0, 192, 448, 0, 192, 448}, {0, 448, 192, 0, 448, 192}},
    {"arpeggio holds the top note", XmRuleArpeggioCountdown,
     [](XmTestModule& m) { Cell(m, 0) = {95, 1, 0, 0x0, 0x37}; }, XmProbed::PeriodOffset, 0, 1,
     {0, 192, 448, 0, 192, 448}, {0, 64, 64, 0, 64, 64}},
    {"K03 keys off at tick 3", XmRuleKeyOffAtTick,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {0, 0, 0, XmEffectKeyOff, 3};
     },
     XmProbed::Heard, 6, 1, {0, 0, 0, 0, 0, 0}, {127, 127, 127, 0, 0, 0}},
    {"K00 beside a note ignores the note", XmRuleKeyOffAtTick,
     [](XmTestModule& m) {
         m.instruments[0].volumeEnvelope.points = {{0, 64}, {100, 64}}; // key-off does not cut
         m.instruments[0].volumeEnvelope.type = XmEnvelopeOn;
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {C5, 0, 0, XmEffectKeyOff, 0};
     },
     XmProbed::Period, 6, 1, {PeriodC5, PeriodC5}, {PeriodC4, PeriodC4}},
    {"a one-point volume envelope holds its level and key-off fades", XmRuleOnePointEnvelope,
     [](XmTestModule& m) {
         XmTestInstrument& in = m.instruments[0];
         in.volumeEnvelope.points = {{5, 32}};
         in.volumeEnvelope.type = XmEnvelopeOn;
         in.fadeout = 4096; // 8192 a tick
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {KeyOffNote, 0, 0, 0, 0};
     },
     // 32 x 64 / 64 heard 63; then the fadeout volume 57344, 49152, ... scales it.
     XmProbed::Heard, 4, 1, {127, 127, 0, 0, 0, 0, 0, 0}, {63, 63, 55, 47, 39, 31, 23, 15}},
    {"volume-column Mx slides like effect 3", XmRuleColumnPortamentoRow,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {C5, 0, 0xF2, 0, 0}; // 4 x 32 a tick
     },
     XmProbed::Period, 6, 1, {PeriodC5, PeriodC5, PeriodC5, PeriodC5, PeriodC5, PeriodC5},
     {PeriodC4, 4480, 4352, 4224, 4096, 3968}},
    {"volume-column 6x slides after the first tick", XmRuleColumnSlidesLater,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0x30, 0, 0};
         Cell(m, 1) = {0, 0, 0x62, 0, 0};
     },
     XmProbed::Volume, 6, 1, {30, 28, 26, 24, 22, 20}, {32, 30, 28, 26, 24, 22}},
    {"volume-column Ex pans after the first tick, up to 255", XmRuleColumnSlidesLater,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0xCF, 0, 0}; // 240
         Cell(m, 1) = {0, 0, 0xE8, 0, 0};
     },
     XmProbed::Panning, 6, 1, {248, 256, 264, 272, 280, 288}, {240, 248, 255, 255, 255, 255}},
    {"ED2 without an instrument keeps the channel volume", XmRuleNoteDelayHoldsRow,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0xC, 0x20};
         Cell(m, 1) = {C5, 0, 0, 0xE, 0xD2};
     },
     XmProbed::Volume, 6, 1, {32, 32, 64, 64, 64, 64}, {32, 32, 32, 32, 32, 32}},
    {"ED0 plays at once", XmRuleNoteDelayHoldsRow,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {C5, 0, 0, 0xE, 0xD0};
     },
     XmProbed::Period, 6, 1, {PeriodC4, PeriodC4, PeriodC4}, {PeriodC5, PeriodC5, PeriodC5}},
    {"ED7 at speed 6 ignores the note and its instrument", XmRuleNoteDelayHoldsRow,
     [](XmTestModule& m) {
         XmTestInstrument& in = m.instruments[0];
         in.volumeEnvelope.points = {{0, 64}, {100, 64}};
         in.volumeEnvelope.type = XmEnvelopeOn;
         in.fadeout = 32767; // silent one tick after key-off
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {KeyOffNote, 0, 0, 0, 0};
         Cell(m, 2) = {C5, 1, 0, 0xE, 0xD7};
     },
     // The design resets the instrument at the row (heard from the next row on).
     XmProbed::Heard, 18, 1, {127, 127, 127}, {0, 0, 0}},
    {"EC0 cuts at tick 0", XmRuleNoteCutAtZero, [](XmTestModule& m) { Cell(m, 0) = {C4, 1, 0, 0xE, 0xC0}; },
     XmProbed::Volume, 0, 1, {64, 64, 64}, {0, 0, 0}},
    {"E5C sets the finetune of its note only", XmRuleFinetuneOfNote,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0xE, 0x5C}; // (12 - 8) x 16 = 64: half a period unit per step
         Cell(m, 1) = {C4, 1, 0, 0, 0};
     },
     XmProbed::Period, 0, 6, {PeriodC4, PeriodC4 - 12 / 2}, {PeriodC4 - 64 / 2, PeriodC4}},
    {"EAx and EBx keep a memory each", XmRuleFineVolumeMemories,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0xC, 0x20};
         Cell(m, 1) = {0, 0, 0, 0xE, 0xA4};
         Cell(m, 2) = {0, 0, 0, 0xE, 0xB2};
         Cell(m, 3) = {0, 0, 0, 0xE, 0xA0};
         Cell(m, 4) = {0, 0, 0, 0xE, 0xB0};
     },
     XmProbed::Volume, 0, 6, {32, 36, 34, 36, 34}, {32, 36, 34, 38, 36}},
    {"H04 lowers what is heard on every tick after the first", XmRuleGlobalVolumeAtOnce,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {0, 0, 0, 0x11, 0x04};
     },
     // Global volume 60, 56, ...: 64 x 255 / 128 x g / 64.
     XmProbed::Heard, 6, 1, {127, 127, 127, 127, 127, 127}, {127, 119, 111, 103, 95, 87}},
    {"9xx past the sample's end stops the channel", XmRuleOffsetPastEndStops,
     [](XmTestModule& m) {
         m.instruments[0] = XmTestFlatInstrument(20000, 8000, 0);
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {C4, 1, 0, 0x9, 0x50}; // frame 20480 of 20000
     },
     XmProbed::Heard, 6, 1, {127, 127, 127}, {0, 0, 0}},
    {"key-off with an instrument number does not cut", XmRuleKeyOffSilencesVolume,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {KeyOffNote, 1, 0, 0, 0};
     },
     XmProbed::Heard, 6, 1, {0, 0, 0}, {127, 127, 127}},
    {"a note with a volume after key-off sounds", XmRuleKeyOffSilencesVolume,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0, 0, 0};
         Cell(m, 1) = {KeyOffNote, 0, 0, 0, 0};
         Cell(m, 2) = {C4, 0, 0x30, 0, 0};
     },
     XmProbed::Heard, 6, 3, {0, 0, 0, 0}, {0, 0, Heard(32), Heard(32)}},
    {"Amiga vibrato moves the pitch as on the linear table", XmRuleAmigaVibratoDirection,
     [](XmTestModule& m) {
         m.flags = 0;
         Cell(m, 0) = {C4, 1, 0, 0x4, 0x48};
     },
     // Depth 8 at positions 0, 0, 4, 8, 12: |sin| x 256 = 0, 0, 97, 181, 236, then
     // (8 w) >> 5 with the two low bits cleared.
     XmProbed::PeriodOffset, 0, 1, {0, 0, -24, -44, -56}, {0, 0, 24, 44, 56}},
    {"tremolo's offset is not kept in the volume", XmRuleTremoloOffsetOnly,
     [](XmTestModule& m) {
         Cell(m, 0) = {C4, 1, 0x30, 0x7, 0x38};
         Cell(m, 1) = {0, 0, 0, 0, 0};
     },
     // The last tremolo tick (position 12, w 236): (8 x 236) >> 6 = 29.
     XmProbed::Volume, 6, 1, {61, 61}, {32, 32}},
    {"tremor leaves tick 0 alone", XmRuleTremoloOffsetOnly,
     [](XmTestModule& m) { Cell(m, 0) = {C4, 1, 0, 0x1D, 0x11}; }, // on 2, off 2
     XmProbed::Heard, 0, 1, {127, 127, 0, 0, 127, 127}, {127, 127, 127, 0, 0, 127}},
    {"63 BPM: 1750 frames a tick", XmRuleExactTickLength,
     [](XmTestModule& m) { Cell(m, 0) = {C4, 1, 0x61, 0xF, 63}; }, XmProbed::TickLength, 0, 1, {1749}, {1750}},
    {"225 BPM: 490 frames a tick", XmRuleExactTickLength,
     [](XmTestModule& m) { Cell(m, 0) = {C4, 1, 0x61, 0xF, 225}; }, XmProbed::TickLength, 0, 1, {489}, {490}},
    {"a 272-byte pattern header and 64-byte sample headers are read as stated", 0,
     [](XmTestModule& m) {
         m.patterns[0].headerLength = 272;
         m.instruments[0].sampleHeaderSize = 64;
         Cell(m, 0) = {C4, 1, 0, 0, 0};
     },
     XmProbed::Heard, 0, 1, {127, 127}, {127, 127}},
};

TEST(XmReplayRules, ProbesPlayAsEachSetOfRulesStates)
{
    for (const XmProbe& probe : XmProbes) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(XmPlayProbe(probe, XmDesignRules, probe.design.size()), probe.design);
        EXPECT_EQ(XmPlayProbe(probe, XmTrackerRules, probe.trackers.size()), probe.trackers);
    }
}

// Renders the probe's first 40 blocks (0.8 s) through the mixer.
std::vector<int16_t> XmRenderProbe(const XmProbe& probe, uint32_t rules)
{
    XmTestSong song(XmProbeModule(probe));
    EXPECT_TRUE(XmStartUnder(song, rules));
    if (!song.song)
        return {};
    std::vector<int16_t> pcm = song.Render(40);
    XmStop();
    return pcm;
}

// Each rule is a switch of its own that reaches the sound: turning it alone on (from the
// design rules) or off (from the trackers' rules) changes the render of its probe.
TEST(XmReplayRules, EachRuleChangesItsProbesRenderInBothSets)
{
    for (const XmProbe& probe : XmProbes) {
        if (probe.rule == 0)
            continue;
        SCOPED_TRACE(probe.name);
        // The level rule is left out on both sides: it changes every render.
        uint32_t trackers = XmTrackerRules & ~XmRuleLimitedLevel;
        EXPECT_NE(XmRenderProbe(probe, XmDesignRules), XmRenderProbe(probe, XmDesignRules | probe.rule));
        EXPECT_NE(XmRenderProbe(probe, trackers), XmRenderProbe(probe, trackers & ~probe.rule));
    }
}

// Hxy on the second channel: under the trackers' rules the first channel, handed to its
// voice before the slide, hears the new global volume on the same tick.
TEST(XmReplayRules, TheGlobalVolumeReachesEveryChannelOnItsTick)
{
    XmTestModule module;
    module.channels = 2;
    module.patterns.emplace_back(16, 2);
    module.patterns[0].At(0, 0) = {C4, 1, 0, 0, 0};
    module.patterns[0].At(0, 1) = {C4, 1, 0, 0x11, 0x08};
    module.instruments.push_back(XmTestFlatInstrument(1000));
    for (uint32_t rules : {XmDesignRules, XmTrackerRules}) {
        XmTestSong song(module);
        ASSERT_TRUE(XmStartUnder(song, rules));
        std::vector<int> heard;
        for (int t = 0; t < 3; ++t) {
            XmTick(song.song);
            heard.push_back(XmChannels[0].voice->volume);
        }
        // Global volume 64, 56, 48: 127, 111, 95.
        const std::vector<int> expected =
            rules == XmDesignRules ? std::vector<int>{127, 127, 127} : std::vector<int>{127, 111, 95};
        EXPECT_EQ(heard, expected);
        XmStop();
    }
}

// 32 channels of a loud wave at full volume sum far beyond the 16-bit range: the design
// rules clamp (and count) the excess, the trackers' rules limit it away and stay loud.
TEST(XmReplayRules, ALoudModuleClipsUnderTheDesignRulesOnly)
{
    XmTestModule module;
    module.channels = 32;
    module.patterns.emplace_back(16, 32);
    for (int c = 0; c < 32; ++c)
        module.patterns[0].At(0, c) = {uint8_t(C4 + c % 12), 1, 0, 0, 0};
    module.instruments.push_back(XmTestFlatInstrument(1000));
    std::vector<int16_t>& wave = module.instruments[0].samples[0].pcm;
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = int16_t(i % 64 < 32 ? 30000 : -30000);
    for (uint32_t rules : {XmDesignRules, XmTrackerRules}) {
        SCOPED_TRACE(rules == XmDesignRules ? "design rules" : "trackers' rules");
        XmTestSong song(module);
        ASSERT_TRUE(XmStartUnder(song, rules));
        std::vector<int16_t> pcm = song.Render(50);
        int peak = 0;
        for (int16_t v : pcm)
            peak = std::max(peak, std::abs(int(v)));
        if (rules == XmDesignRules) {
            EXPECT_GT(XmGetOutputStats().clippedSamples, 10000u);
        } else {
            EXPECT_EQ(XmGetOutputStats().clippedSamples, 0u);
            EXPECT_GT(peak, 20000);
        }
        XmStop();
    }
}

TEST(XmReplayRules, TheEmbeddedSongKeepsTheDesignRulesAndEveryOtherModuleTakesTheTrackers)
{
    EXPECT_EQ(XmChooseReplayRules(true, false), XmDesignRules);
    EXPECT_EQ(XmChooseReplayRules(true, true), XmDesignRules);
    EXPECT_EQ(XmChooseReplayRules(false, false), XmTrackerRules);
    EXPECT_EQ(XmChooseReplayRules(false, true), XmDesignRules);
}

} // namespace
