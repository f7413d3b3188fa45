#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

TEST(XmRenderBlock, PlaysANoteAtItsVolumeAndRecordsThePosition)
{
    XmTestModule m;
    m.patterns.emplace_back(64, 1);
    m.patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    m.instruments.push_back(XmTestFlatInstrument(1000, 10000));
    XmTestSong s(m);
    ASSERT_TRUE(s.StartRender());
    std::vector<int16_t> out = s.Render(2);
    // Volume 127 at panning 128: both targets 63; the ramp from 0 takes 128 frames.
    int16_t steady = int16_t(std::lrint(10000.0f * 63 / 255));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 200], steady);
    EXPECT_EQ(out[2 * 200 + 1], steady);
    EXPECT_EQ(XmBlockInfos[0].position, 0);
    // Each chunk between ticks adds its truncated milliseconds: 20 + 0 + 19 + 0.
    EXPECT_EQ(XmBlockInfos[1].elapsedMilliseconds, 39);
    XmStop();
}

// The steady left and right output of a flat note played with panning effect 8xx.
std::pair<int, int> StereoOfPanning(uint8_t panning)
{
    XmTestModule m;
    m.patterns.emplace_back(64, 1);
    m.patterns[0].At(0, 0) = {49, 1, 0, 0x08, panning};
    m.instruments.push_back(XmTestFlatInstrument(1000, 10000));
    XmTestSong s(m);
    EXPECT_TRUE(s.StartRender());
    std::vector<int16_t> out = s.Render(1);
    XmStop();
    return {out[2 * 400], out[2 * 400 + 1]};
}

TEST(XmRenderBlock, PanningZeroIsLeftAndASweepMovesTheNoteToTheRight)
{
    EXPECT_EQ(StereoOfPanning(0), std::make_pair(10000 * 127 / 255, 0));
    EXPECT_EQ(StereoOfPanning(255), std::make_pair(0, 10000 * 127 / 255));
    std::pair<int, int> previous = StereoOfPanning(0);
    for (int step = 16; step <= 256; step += 16) {
        int panning = std::min(step, 255);
        std::pair<int, int> now = StereoOfPanning(uint8_t(panning));
        EXPECT_LT(now.first, previous.first) << panning;
        EXPECT_GT(now.second, previous.second) << panning;
        EXPECT_EQ(now.first > now.second, panning < 128) << panning;
        previous = now;
    }
}

// A sample made by hand: values 1000 * (i + 1), the padding and guard as the loader
// leaves them.
struct XmHandSample {
    std::vector<int16_t> data;
    XmSample sample{};

    XmHandSample(int32_t length, uint8_t mode, int32_t loopStart = 0, int32_t loopLength = 0)
    {
        data.assign(size_t(length) + 8, 0);
        for (int i = 0; i < length; ++i)
            data[i] = int16_t(1000 * (i + 1));
        sample.data = data.data();
        sample.length = length;
        sample.loopMode = mode;
        sample.loopStart = mode == XmLoopNone ? 0 : loopStart;
        sample.loopLength = mode == XmLoopNone ? length : loopLength;
        if (mode == XmLoopForward)
            data[loopStart + loopLength] = data[loopStart];
        if (mode == XmLoopPingPong)
            data[loopStart + loopLength] = data[loopStart + loopLength - 1];
    }
};

struct XmMixFixture : ::testing::Test {
    XmMixFixture() { XmResetVoices(); }
    // Voice 0 playing `sample` at `step` frames per frame at full volume on the left only.
    XmVoice& Play(XmSample* sample, double step, int32_t target = 255)
    {
        XmVoice& v = XmVoices[0];
        v.sample = sample;
        v.step = uint64_t(step * 4294967296.0);
        v.leftTarget = target;
        v.rightTarget = 0;
        v.currentLeft = target * 256;
        v.rampLeftReference = target;
        return v;
    }
    std::vector<float> Mix(int frames)
    {
        std::vector<float> out(size_t(frames) * 2, 0.0f);
        XmMixVoices(frames, out.data());
        return out;
    }
};

TEST_F(XmMixFixture, SampleWithoutLoopStopsAtItsEndReadingThePadding)
{
    XmHandSample s(4, XmLoopNone);
    XmVoice& v = Play(&s.sample, 0.5);
    std::vector<float> out = Mix(10);
    const float expected[] = {1000, 1500, 2000, 2500, 3000, 3500, 4000, 2000, 0, 0};
    for (int f = 0; f < 10; ++f)
        EXPECT_FLOAT_EQ(out[2 * f], expected[f]) << f;
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.position, 0);
}

TEST_F(XmMixFixture, ForwardLoopWrapsByWholeLoopLengthsEvenForLargeSteps)
{
    XmHandSample s(8, XmLoopForward, 2, 3);
    XmVoice& v = Play(&s.sample, 1.0);
    std::vector<float> out = Mix(8);
    const float expected[] = {1000, 2000, 3000, 4000, 5000, 3000, 4000, 5000};
    for (int f = 0; f < 8; ++f)
        EXPECT_FLOAT_EQ(out[2 * f], expected[f]) << f;
    v.position = int64_t(2) << 32;
    v.step = uint64_t(7) << 32; // more than two loop lengths per frame
    out = Mix(4);
    // 2, 9 -> 3, 10 -> 4, 11 -> 2
    const float big[] = {3000, 4000, 5000, 3000};
    for (int f = 0; f < 4; ++f)
        EXPECT_FLOAT_EQ(out[2 * f], big[f]) << f;
}

TEST_F(XmMixFixture, PingPongReflectsAtBothEnds)
{
    XmHandSample s(6, XmLoopPingPong, 1, 3);  // loop over frames 1-3
    XmVoice& v = Play(&s.sample, 1.0);
    std::vector<float> out = Mix(10);
    std::vector<int> frames;
    for (int f = 0; f < 10; ++f)
        frames.push_back(int(std::lround(out[2 * f] / 1000.0f)) - 1);
    // Overshoots reflect 2^-32 inside the loop: the turn at the end reads the guard (a copy
    // of the loop's last frame), the turn at the start lands on the first frame.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 3, 3, 2, 1, 2, 3}));
    EXPECT_NE(v.sample, nullptr);
}

TEST_F(XmMixFixture, TargetIsReachedAfterExactlyOneRamp)
{
    XmHandSample s(100000, XmLoopNone);
    for (int16_t& d : s.data)
        d = d ? 10000 : 0;
    XmVoice& v = Play(&s.sample, 0.0);
    v.currentLeft = 0;
    v.rampLeftReference = -1;
    std::vector<float> out = Mix(200);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2 * 64], 5000.0f, 1.0f);
    EXPECT_LT(out[2 * 127], 10000.0f);
    EXPECT_FLOAT_EQ(out[2 * 128], 10000.0f);
    EXPECT_EQ(v.currentLeft, 255 * 256);
    EXPECT_EQ(v.rampFramesLeft, 0);

    // A change during a ramp starts a new full ramp from the value reached.
    v.leftTarget = 0;
    out = Mix(64);
    v.leftTarget = 255;
    out = Mix(128);
    EXPECT_NEAR(out[0], 5000.0f, 100.0f);
    EXPECT_LT(out[2 * 127], 10000.0f);
    out = Mix(1);
    EXPECT_FLOAT_EQ(out[0], 10000.0f);
}

// The mixing arithmetic frame by frame, one interpolation and one volume step per frame:
// what every inner loop (whichever the processor runs) must give to the bit.
struct XmReferenceVoice {
    int64_t position;
    int64_t step;
    float left, right, leftStep, rightStep;

    void Mix(const int16_t* data, float* out, int frames)
    {
        for (int f = 0; f < frames; ++f) {
            int64_t i = position >> 32;
            float t = float(uint32_t(position) >> 8) * (1.0f / 16777216.0f);
            float s = float(data[i]) + t * float(data[i + 1] - data[i]);
            out[2 * f] += s * left;
            out[2 * f + 1] += s * right;
            left += leftStep;
            right += rightStep;
            position += step;
        }
    }
};

TEST_F(XmMixFixture, InnerLoopsGiveTheReferenceArithmeticToTheBit)
{
    XmHandSample s(20000, XmLoopForward, 0, 20000);
    uint32_t noise = 12345;
    for (int i = 0; i < 20000; ++i) {
        noise = noise * 1664525u + 1013904223u;
        s.data[i] = int16_t(noise >> 16);
    }
    s.data[20000] = s.data[0];
    const double steps[] = {0.19, 0.5, 0.999, 1.0, 1.37, 2.7, 7.1};
    const int frameCounts[] = {1, 3, 7, 13, 64, 301};
    for (double step : steps) {
        for (int frames : frameCounts) {
            for (bool ramp : {false, true}) {
                XmResetVoices();
                XmVoice& v = Play(&s.sample, step);
                v.position = (int64_t(1234) << 32) | 0x9ABCDEF0;
                v.leftTarget = 200;
                v.rightTarget = 90;
                v.rampLeftReference = 200;
                v.rampRightReference = 90;
                v.currentLeft = 200 * 256;
                v.currentRight = 90 * 256;
                if (ramp) {
                    v.currentLeft = 0;
                    v.currentRight = 127 * 256;
                    v.rampLeftReference = -1; // starts a ramp towards both targets
                }
                XmReferenceVoice reference{v.position, int64_t(v.step), 200.0f / 255.0f, 90.0f / 255.0f, 0.0f, 0.0f};
                if (ramp) {
                    reference.left = 0.0f;
                    reference.right = float(127 * 256) * (1.0f / (255.0f * 256.0f));
                    reference.leftStep = (200.0f - 0.0f) * (1.0f / 255.0f / 128.0f);
                    reference.rightStep = (90.0f - 127.0f) * (1.0f / 255.0f / 128.0f);
                }
                // A ramp lasts 128 frames; then the volumes are the targets.
                std::vector<float> expected(size_t(frames) * 2, 0.5f);
                int rampFrames = ramp ? std::min(frames, 128) : 0;
                reference.Mix(s.data.data(), expected.data(), rampFrames);
                reference.left = 200.0f / 255.0f;
                reference.right = 90.0f / 255.0f;
                reference.leftStep = reference.rightStep = 0.0f;
                reference.Mix(s.data.data(), expected.data() + 2 * rampFrames, frames - rampFrames);
                std::vector<float> out(size_t(frames) * 2, 0.5f);
                XmMixVoices(frames, out.data());
                EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0)
                    << "step " << step << ", " << frames << " frames" << (ramp ? ", ramping" : "");
                EXPECT_EQ(v.position, reference.position);
            }
        }
    }
}

TEST_F(XmMixFixture, ASilentVoiceMovesExactlyAsASoundingOne)
{
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t length, loopStart, loopLength;
    } cases[] = {
        {"forward loop", XmLoopForward, 500, 100, 37},
        {"ping-pong loop", XmLoopPingPong, 500, 100, 37},
        {"no loop", XmLoopNone, 5000, 0, 0},
    };
    for (const Case& c : cases) {
        XmHandSample s(c.length, c.mode, c.loopStart, c.loopLength);
        XmVoice& sounding = Play(&s.sample, 1.73, 1);
        Mix(3000);
        XmVoice heard = sounding;
        XmResetVoices();
        XmVoice& silent = Play(&s.sample, 1.73, 0);
        std::vector<float> out = Mix(3000);
        EXPECT_EQ(silent.position, heard.position) << c.name;
        EXPECT_EQ(silent.sample, heard.sample) << c.name;
        EXPECT_EQ(silent.direction, heard.direction) << c.name;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << c.name;
        XmResetVoices();
    }
}

TEST_F(XmMixFixture, StepOfAFrequencyBelow100IsThatOf100)
{
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    m.patterns[0].At(0, 0) = {1, 1, 0, 0x02, 0xFF};  // C-0 (522 Hz), sliding down fast
    m.instruments.push_back(XmTestFlatInstrument(100));
    XmTestSong song(m);
    ASSERT_TRUE(song.StartRender());
    for (int t = 0; t < 3; ++t)
        XmTick(song.song);
    EXPECT_LT(XmChannels[0].voice->frequency, 100);
    EXPECT_EQ(XmChannels[0].voice->step, (uint64_t(100) << 32) / 44100);
    XmStop();
}

// Ten values: eight through the vector loop where there is one, two through the rest.
TEST(XmConvertBlock, RoundsToEvenClampsAndCountsTheClamped)
{
    const float in[] = {0.5f, 1.5f, -2.5f, 40000.0f, -40000.0f, 32767.4f, -32768.4f, 32768.0f, 1e9f, -32769.0f};
    int16_t out[10];
    EXPECT_EQ(XmConvertBlock(5, in, out), 5);
    const int16_t expected[] = {0, 2, -2, 32767, -32768, 32767, -32768, 32767, 32767, -32768};
    EXPECT_TRUE(std::equal(out, out + 10, expected));
}

// A block twice too loud comes out inside the 16-bit range, and quiet blocks after it let
// the gain climb back toward 1.
TEST(XmLimitBlock, KeepsPeaksInRangeAndRecovers)
{
    XmResetVoices();
    std::vector<float> loud(2 * 884, 0.0f);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 50 < 25 ? 1.0f : -1.0f) * 120000.0f * float(i) / float(loud.size());
    std::vector<int16_t> out(loud.size());
    XmLimitBlock(884, loud.data());
    EXPECT_EQ(XmConvertBlock(884, loud.data(), out.data()), 0);
    float afterLoud = XmLimiter.gain;
    EXPECT_LT(afterLoud, 0.6f);
    std::vector<float> quiet(2 * 884, 1000.0f);
    for (int block = 0; block < 20; ++block) {
        std::fill(quiet.begin(), quiet.end(), 1000.0f);
        XmLimitBlock(884, quiet.data());
    }
    EXPECT_GT(XmLimiter.gain, afterLoud + 0.5f * (1.0f - afterLoud));
    // The quiet block is scaled by the level and at most the limiter's gain.
    EXPECT_LE(quiet[0], 1000.0f * XmTrackerLevel);
    EXPECT_GT(quiet[0], 1000.0f * XmTrackerLevel * afterLoud);
}

TEST(XmUpdateVoice, RetriggerFadesTheOldNoteOnThePartnerVoice)
{
    XmTestModule m;
    m.speed = 1;
    m.patterns.emplace_back(8, 1);
    for (int row : {0, 1, 2})
        m.patterns[0].At(row, 0) = {49, 1, 0, 0, 0};
    m.instruments.push_back(XmTestFlatInstrument(10000, 10000));
    XmTestSong song(m);
    ASSERT_TRUE(song.StartRender());
    song.song->tickLength = 100; // three triggers within one ramp
    std::vector<float> mix(2 * 300);
    auto renderTick = [&](int tick) {
        XmTick(song.song);
        XmMixVoices(100, mix.data() + 200 * tick);
    };
    renderTick(0);
    EXPECT_EQ(XmChannels[0].voice, &XmVoices[0]);
    renderTick(1);
    // The new note starts from silence on voice 32; the old one fades out on voice 0.
    EXPECT_EQ(XmChannels[0].voice, &XmVoices[32]);
    EXPECT_EQ(XmVoices[0].leftTarget, 0);
    EXPECT_NE(XmVoices[0].sample, nullptr);
    EXPECT_NEAR(XmVoices[32].currentLeft, 63 * 256 * 100 / 128, 256);
    renderTick(2);
    // The third trigger takes over the fading voice.
    EXPECT_EQ(XmChannels[0].voice, &XmVoices[0]);
    EXPECT_EQ(XmVoices[32].leftTarget, 0);
    // Over the first retrigger the sum of both voices never jumps: each frame differs from
    // the one before by at most one ramp step of each voice. (The third trigger cuts what
    // was left of the first note's fade.)
    for (int f = 1; f < 200; ++f)
        EXPECT_LT(std::fabs(mix[2 * f] - mix[2 * f - 2]), 2 * 10000.0f * 63 / 255 / 128 + 1) << f;
    XmStop();
}

} // namespace
