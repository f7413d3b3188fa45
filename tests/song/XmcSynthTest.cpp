// Instrument synthesis: pitch and tuning, seamless loops, stored widths and levels.
#include "XmcSynth.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int Peak(const XmcSample& s)
{
    int most = 0;
    for (int16_t v : s.data)
        most = std::max(most, std::abs(int(v)));
    return most;
}

int RisingZeroCrossings(const std::vector<int16_t>& d, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        n += d[i - 1] < 0 && d[i] >= 0;
    return n;
}

TEST(XmcSynth, TonePeriodSetsTheTuning)
{
    for (int period : {16, 32, 64, 128, 256, 512}) {
        XmcPatch p;
        p.wave = kXmcSine;
        p.period = period;
        p.lengthMs = 1000;
        XmcSample s;
        ASSERT_EQ(XmcSynthesize(p, s), 0) << period;
        // C-4 plays the sample at 8363 * 2^(relative note / 12) Hz: one cycle of middle C.
        EXPECT_EQ(s.relativeNote, 12 * (__builtin_ctz(unsigned(period)) - 5)) << period;
        EXPECT_EQ(s.finetune, 2);
        EXPECT_EQ(RisingZeroCrossings(s.data, 0, size_t(period) * 40), 39) << period;
    }
}

TEST(XmcSynth, ForwardLoopHoldsWholeCyclesOfTheSettledWave)
{
    XmcPatch p;
    p.period = 64;
    p.harmonics = 20;
    p.cutoffFrom = 20;
    p.cutoffTo = 3;
    p.cutoffMs = 30;
    p.partials = {{500000, 40, 0}};  // an octave below: the wave repeats every 128 frames
    p.loop = kXmcLoopForward;
    p.attackMs = 100;
    p.loopPeriods = 4;
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    ASSERT_EQ(s.loop, kXmcLoopForward);
    ASSERT_EQ(s.loopStart, 100 * 16726 / 1000);
    ASSERT_EQ(s.loopLength, 256);
    ASSERT_EQ(size_t(s.loopStart + s.loopLength), s.data.size());
    // The sound stops changing where the loop begins, so jumping back from the loop's
    // end continues the wave exactly.
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(s.data[size_t(s.loopStart) + i], s.data[size_t(s.loopStart) + 128 + i]) << i;
    EXPECT_NE(s.data[size_t(s.loopStart)], s.data[size_t(s.loopStart) + 64]);
}

// Oscillators detuned by whole cycles over the loop beat without a seam: the step from the
// loop's last frame back to its first is no bigger than the steps inside the loop.
TEST(XmcSynth, DetunedForwardLoopHasNoSeam)
{
    XmcPatch p;
    p.period = 128;
    p.harmonics = 20;
    p.detune = {0, -7813, 7813};  // 127, 128 and 129 cycles in 128 periods
    p.loop = kXmcLoopForward;
    p.attackMs = 20;
    p.loopPeriods = 128;
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    ASSERT_EQ(s.loopLength, 128 * 128);
    const size_t start = size_t(s.loopStart), end = start + size_t(s.loopLength);
    int largest = 0;
    for (size_t i = start + 1; i < end; ++i)
        largest = std::max(largest, std::abs(s.data[i] - s.data[i - 1]));
    EXPECT_LE(std::abs(s.data[start] - s.data[end - 1]), largest);
    EXPECT_GT(largest, 0);
}

TEST(XmcSynth, PingPongLoopRunsToTheEnd)
{
    XmcPatch p;
    p.period = 64;
    p.harmonics = 12;
    p.detune = {0, -5000, 5000};
    p.loop = kXmcLoopPingPong;
    p.lengthMs = 800;
    p.loopStartMs = 200;
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    EXPECT_EQ(s.loopStart, 200 * 16726 / 1000);
    EXPECT_EQ(size_t(s.loopStart + s.loopLength), s.data.size());
}

TEST(XmcSynth, DrumsEndOnSilenceAtTheirRate)
{
    XmcPatch p;
    p.drum = true;
    p.rate = 16726;
    p.lengthMs = 300;
    p.sweep = {100, 180, 50, 30, 100};
    p.noise = {30, 0, 5, 4000, 300};
    p.drive = 20;
    p.peak = 80;
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    EXPECT_EQ(s.data.size(), 300u * 16726 / 1000);
    EXPECT_EQ(s.relativeNote, 12);
    EXPECT_EQ(s.loop, kXmcLoopNone);
    EXPECT_EQ(s.data.back(), 0);
    EXPECT_NEAR(Peak(s), 32767 * 80 / 100, 1);
    p.rate = 22050;
    EXPECT_EQ(XmcSynthesize(p, s), -1);
}

// A clap: three bursts 10 ms apart, each starting loud after the previous one has died.
TEST(XmcSynth, NoiseBurstsRestartTheLevel)
{
    XmcPatch p;
    p.drum = true;
    p.rate = 33452;
    p.lengthMs = 100;
    p.noise = {100, 0, 40, 0, 0, 3, 10};
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    auto loudness = [&s](size_t from) {
        long sum = 0;
        for (size_t i = from; i < from + 30; ++i)
            sum += std::abs(int(s.data[i]));
        return sum;
    };
    const size_t spacing = 10 * 33452 / 1000;
    for (size_t burst = 1; burst <= 2; ++burst)
        EXPECT_GT(loudness(burst * spacing), 5 * loudness(burst * spacing - 30)) << burst;
}

TEST(XmcSynth, EightBitSamplesHoldWholeBytes)
{
    XmcPatch p;
    p.drum = true;
    p.bits = 8;
    p.lengthMs = 50;
    p.noise = {100, 0, 10, 0, 6000};
    XmcSample s;
    ASSERT_EQ(XmcSynthesize(p, s), 0);
    EXPECT_EQ(s.bits, 8);
    for (int16_t v : s.data)
        ASSERT_EQ(v % 256, 0);
}

TEST(XmcSynth, RejectsSettingsOutOfRange)
{
    XmcPatch p;
    p.lengthMs = 100;
    XmcSample s;
    for (int period : {8, 100, 1024}) {
        p.period = period;
        EXPECT_EQ(XmcSynthesize(p, s), -1) << period;
    }
    p.period = 64;
    p.bits = 12;
    EXPECT_EQ(XmcSynthesize(p, s), -1);
    p.bits = 16;
    p.detune.clear();
    EXPECT_EQ(XmcSynthesize(p, s), -1);
}

} // namespace
