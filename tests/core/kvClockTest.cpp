#include "kvClassTable.h"
#include "kvPlatform.h"
#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcWin32Timer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct WrapCase {
    float start, end;
    int32_t beforeMode, afterMode;
    float frame;
    float wrapped;
    int result;
};

std::ostream& operator<<(std::ostream& out, const WrapCase& c)
{
    return out << "range " << c.start << " ... " << c.end << ", modes " << c.beforeMode << "/" << c.afterMode
               << ", frame " << c.frame;
}

class WrapTime : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTime, BringsTheFrameIntoTheRange)
{
    const WrapCase& c = GetParam();
    kvcClock clock;
    clock.start = c.start;
    clock.end = c.end;
    clock.beforeMode = c.beforeMode;
    clock.afterMode = c.afterMode;
    float frame = c.frame;
    EXPECT_EQ(clock.WrapTime(frame), c.result);
    EXPECT_FLOAT_EQ(frame, c.wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTime,
    testing::Values(
        // Inside the range nothing changes, whatever the modes.
        WrapCase{0, 1500, 0, 0, 0, 0, 0}, WrapCase{0, 1500, 2, 2, 1499.5f, 1499.5f, 0},
        // At or after the end: loop, hold, ping-pong. The end itself is out of range.
        WrapCase{0, 1500, 0, 1, 1510, 10, 0}, WrapCase{0, 1500, 0, 0, 1510, 1500, 1},
        WrapCase{0, 1500, 0, 2, 1510, 1490, 0}, WrapCase{0, 1500, 0, 2, 3010, 10, 0},
        WrapCase{0, 1500, 0, 1, 1500, 0, 0}, WrapCase{0, 1500, 0, 0, 1500, 1500, 1},
        WrapCase{0, 1500, 0, 2, 1500, 0, 0}, WrapCase{0, 1500, 0, 2, 3000, 0, 0},
        WrapCase{0, 1500, 0, 1, 4510, 10, 0}, WrapCase{0, 1500, 0, 7, 1510, 1500, 1},
        // Before the start: loop, ping-pong, hold (any other mode holds too).
        WrapCase{10, 20, 1, 0, 7, 17, 0}, WrapCase{10, 20, 2, 0, 7, 13, 0}, WrapCase{10, 20, 0, 0, 7, 10, -1},
        WrapCase{10, 20, 2, 0, -3, 17, 0}, WrapCase{10, 20, 1, 0, -3, 17, 0}, WrapCase{10, 20, -1, 0, 7, 10, -1},
        // A range of zero length settles on its start when looping or ping-ponging.
        WrapCase{5, 5, 1, 1, 9, 5, 0}, WrapCase{5, 5, 2, 2, 1, 5, 0}, WrapCase{5, 5, 0, 0, 9, 5, 1}));

TEST(kvcClock, AdvanceRecomputesFromTheUnwrappedFrame)
{
    kvcClock clock;
    clock.end = 1500;
    clock.unwrappedFrame = clock.currentFrame = 1490;
    clock.AdvanceClock(20.0f / 30.0f);
    EXPECT_FLOAT_EQ(clock.stepFrames, 20);
    EXPECT_FLOAT_EQ(clock.stepSeconds, 20.0f / 30.0f);
    EXPECT_FLOAT_EQ(clock.elapsedSeconds, 20.0f / 30.0f);
    EXPECT_FLOAT_EQ(clock.unwrappedFrame, 1510);
    EXPECT_FLOAT_EQ(clock.currentFrame, 10);
    // Many periods later the frame is still exact, as it comes from the unwrapped count.
    clock.afterMode = kvClockPingPong;
    clock.AdvanceClock(50.0f);
    EXPECT_FLOAT_EQ(clock.unwrappedFrame, 3010);
    EXPECT_FLOAT_EQ(clock.currentFrame, 10);
    EXPECT_FLOAT_EQ(clock.elapsedSeconds, 20.0f / 30.0f + 50.0f);
}

TEST(kvcClock, CopiesEveryField)
{
    kvcClock source, copy;
    source.start = 1, source.end = 2, source.beforeMode = 2, source.afterMode = 0, source.framesPerSecond = 25;
    source.currentFrame = 3, source.unwrappedFrame = 4, source.stepFrames = 5, source.elapsedSeconds = 6,
    source.stepSeconds = 7;
    kvcClonage clone;
    ASSERT_EQ(copy.CopyFrom(&source, &clone), 0);
    EXPECT_EQ(copy.start, 1);
    EXPECT_EQ(copy.end, 2);
    EXPECT_EQ(copy.beforeMode, 2);
    EXPECT_EQ(copy.afterMode, 0);
    EXPECT_EQ(copy.framesPerSecond, 25);
    EXPECT_EQ(copy.currentFrame, 3);
    EXPECT_EQ(copy.unwrappedFrame, 4);
    EXPECT_EQ(copy.stepFrames, 5);
    EXPECT_EQ(copy.elapsedSeconds, 6);
    EXPECT_EQ(copy.stepSeconds, 7);
    kvcReference other;
    EXPECT_EQ(copy.CopyFrom(&other, &clone), -1);
}

TEST(kvcWin32Timer, TickMeasuresTheSecondsSinceTheLastTick)
{
    kvcWin32Timer timer;
    timer.Start();
    EXPECT_EQ(timer.delta, 0);
    kvPlatformSleep(17);
    timer.Tick();
    // Sleeping takes at least as long as asked; a busy machine may take longer.
    EXPECT_GE(timer.delta, 0.0165f);
    EXPECT_LT(timer.delta, 5.0f);
    timer.Tick();
    EXPECT_GE(timer.delta, 0);
    EXPECT_LT(timer.delta, 0.0165f + 5.0f);
    timer.Start();
    EXPECT_EQ(timer.delta, 0);
}

TEST(kvcWin32Timer, TicksConvertAtTheCounterFrequency)
{
    kvcWin32Timer timer;
    timer.Start();
    uint32_t frequency = uint32_t(kvPlatformCounterFrequency());
    EXPECT_FLOAT_EQ(timer.TicksToSeconds(frequency), 1.0f);
    EXPECT_FLOAT_EQ(timer.TicksToSeconds(0xFFFFFFFFu), float(double(0xFFFFFFFFu) / double(kvPlatformCounterFrequency())));
    timer.ElapsedTicks();
    kvPlatformSleep(2);
    int32_t ticks = timer.ElapsedTicks();
    EXPECT_GE(timer.TicksToSeconds(uint32_t(ticks)), 0.0019f);
    // Start leaves the lap counter alone: the next lap still counts from the last one.
    timer.Start();
    EXPECT_GE(timer.ElapsedTicks(), 0);
}

TEST(kvcWin32Timer, IsCreatedThroughTheRegistry)
{
    ASSERT_EQ(RegisterClasses(), 0);
    kvcReference* timer = CreateObject(kvClassWin32Timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetClass(), &kvcWin32Timer::Class);
    EXPECT_EQ(IsKindOf(timer->GetClass(), kvClassBaseTimer), 1);
    delete timer;
    FreeClassTable();
}

} // namespace
