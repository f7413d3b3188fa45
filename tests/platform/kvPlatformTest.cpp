#include "kvPictureFit.h"
#include "kvPlatform.h"
#include "kvProcess.h"
#include "kvWaitWord.h"
#include "../support/kvSettledThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The counter and its frequency agree with real time: a 30 ms sleep shows as at least
// half of that on the counter (a unit mix-up between the two shows as orders of magnitude).
TEST(kvPlatform, CounterMeasuresSleepsInItsOwnFrequency)
{
    const int64_t frequency = kvPlatformCounterFrequency();
    ASSERT_GT(frequency, 0);
    const int64_t before = kvPlatformCounter();
    kvPlatformSleep(30);
    const int64_t after = kvPlatformCounter();
    EXPECT_GE(after - before, frequency * 15 / 1000);
    EXPECT_EQ(kvPlatformCounterFrequency(), frequency);
}

TEST(kvPlatform, CounterNeverGoesBack)
{
    int64_t last = kvPlatformCounter();
    for (int i = 0; i < 10000; ++i) {
        if (i % 1000 == 0)
            kvPlatformSleep(0);
        const int64_t now = kvPlatformCounter();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(kvPlatform, ReportsAtLeastOneProcessor)
{
    EXPECT_GE(kvPlatformProcessorCount(), 1);
}

struct ThreadProbe {
    std::atomic<int> runs{0};
    int value = 0;
};

void RecordRun(void* raw)
{
    auto* probe = static_cast<ThreadProbe*>(raw);
    probe->value = 42;
    probe->runs.fetch_add(1);
}

class kvThreadPriorities : public testing::TestWithParam<kvThreadPriority> {};

// Whatever the priority (a hint the platform may not grant), the entry runs once with its
// argument, and joining waits for it: what it wrote is visible afterwards.
TEST_P(kvThreadPriorities, RunsTheEntryOnceAndJoinWaitsForIt)
{
    ThreadProbe probe;
    kvThread* thread = kvThreadStart(RecordRun, &probe, GetParam());
    ASSERT_NE(thread, nullptr);
    kvThreadJoin(thread);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.value, 42);
}

INSTANTIATE_TEST_SUITE_P(Both, kvThreadPriorities,
                         testing::Values(kvThreadPriority::Normal, kvThreadPriority::TimeCritical));

// A picture keeps its shape in any area: scaled to touch two opposite sides, centred, the
// rest left for bars; nothing to scale gives the whole area.
TEST(kvPictureFit, KeepsThePicturesShapeCentredInTheArea)
{
    struct Case {
        int32_t pictureWidth, pictureHeight, areaWidth, areaHeight;
        kvPictureFit fit;
    };
    const Case cases[] = {
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}}, // pillarbox
        {1280, 720, 1280, 1024, {0, 152, 1280, 720}},  // letterbox
        {640, 480, 1280, 960, {0, 0, 1280, 960}},      // the same shape
        {64, 48, 32, 48, {0, 12, 32, 24}},             // rounded to the nearest pixel
        {1, 1000, 10, 10, {4, 0, 1, 10}},              // never thinner than a pixel
        {0, 480, 800, 600, {0, 0, 800, 600}},
        {640, 480, 0, 600, {0, 0, 0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " in " << c.areaWidth << "x"
                                        << c.areaHeight);
        const kvPictureFit fit = kvFitPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(fit, c.fit) << fit.x << "," << fit.y << " " << fit.width << "x" << fit.height;
    }
}

TEST(kvThread, JoiningNoThreadDoesNothing)
{
    kvThreadJoin(nullptr);
}

// Two threads take turns on one word (the count of moves made), each waiting for the
// other's move: a lost wake-up hangs here. Each move also hands over plain data, which the
// waiter must see (acquire). Now and then a move comes late, after the yielding phase, so
// the waits block as well as yield.
struct TakingTurns {
    std::atomic<int32_t> moves{0};
    int32_t payload = 0;
    static constexpr int32_t Moves = 2000;
};

void MakeMove(TakingTurns* game, int32_t move)
{
    if (move % 400 < 2)
        kvPlatformSleep(2);
    game->payload = move;
    game->moves.store(move, std::memory_order_release);
    kvPlatformWakeAll(game->moves);
}

void MakeEvenMoves(void* raw)
{
    auto* game = static_cast<TakingTurns*>(raw);
    for (int32_t move = 2; move <= TakingTurns::Moves; move += 2) {
        kvWaitWhileEqual(game->moves, move - 2);
        if (game->payload != move - 1)
            return; // the other side then waits for a move that never comes: a hang, not a pass
        MakeMove(game, move);
    }
}

TEST(kvWaitWord, TakesTurnsWithoutLosingAWakeUp)
{
    TakingTurns game;
    kvThread* other = kvThreadStart(MakeEvenMoves, &game, kvThreadPriority::Normal);
    ASSERT_NE(other, nullptr);
    for (int32_t move = 1; move < TakingTurns::Moves; move += 2) {
        MakeMove(&game, move);
        kvWaitWhileEqual(game.moves, move);
        ASSERT_EQ(game.payload, move + 1);
    }
    kvThreadJoin(other);
}

// Both command interpreters (sh, cmd.exe) know "exit N": the exit code comes back as it
// stands, not as a wait status.
TEST(kvProcess, RunCommandReturnsTheExitCode)
{
    EXPECT_EQ(kvProcessRunCommand("exit 0"), 0);
    EXPECT_EQ(kvProcessRunCommand("exit 3"), 3);
}

TEST(kvProcess, AnInputPipeFeedsTheCommandAndGivesBackItsExitCode)
{
    // "more" copies its input to a file on both systems' command interpreters.
    const std::string path = ::testing::TempDir() + "kv_pipe_test.txt";
    const std::string command = "more > " + kvProcessQuote(path.c_str()) + " && exit 3";
    std::FILE* pipe = kvProcessOpenInputPipe(command.c_str());
    ASSERT_NE(pipe, nullptr);
    const char text[] = "through the pipe\n";
    EXPECT_EQ(std::fwrite(text, 1, sizeof text - 1, pipe), sizeof text - 1);
    EXPECT_EQ(kvProcessCloseInputPipe(pipe), 3);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string got;
    for (int c; (c = std::fgetc(file)) != EOF;)
        if (c != '\r')
            got += char(c);
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(got.substr(0, got.find_last_not_of('\n') + 1), "through the pipe");
}

TEST(kvProcess, FindProgramIsFalseForAProgramNowhere)
{
    EXPECT_FALSE(kvProcessFindProgram("kv-no-such-program"));
}

TEST(kvProcess, SetEnvironmentSetsReplacesAndRemoves)
{
    kvProcessSetEnvironment("KV_PLATFORM_TEST", "one");
    ASSERT_NE(std::getenv("KV_PLATFORM_TEST"), nullptr);
    EXPECT_EQ(std::string(std::getenv("KV_PLATFORM_TEST")), "one");
    kvProcessSetEnvironment("KV_PLATFORM_TEST", "two");
    EXPECT_EQ(std::string(std::getenv("KV_PLATFORM_TEST")), "two");
    kvProcessSetEnvironment("KV_PLATFORM_TEST", nullptr);
    EXPECT_EQ(std::getenv("KV_PLATFORM_TEST"), nullptr);
}

void WaitForRelease(void* raw)
{
    auto* release = static_cast<std::atomic<bool>*>(raw);
    while (!release->load())
        kvPlatformSleep(1);
}

TEST(kvProcess, ThreadCountSeesAThreadWhileItRuns)
{
    const int before = kvSettledThreadCount();
    ASSERT_GT(before, 0);
    std::atomic<bool> release{false};
    kvThread* thread = kvThreadStart(WaitForRelease, &release, kvThreadPriority::Normal);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(kvProcessThreadCount(), before + 1);
    release.store(true);
    kvThreadJoin(thread);
    // A joined thread can stay listed for a moment while the system reaps it.
    int after = kvProcessThreadCount();
    for (int waited = 0; after != before && waited < 1000; waited += 5) {
        kvPlatformSleep(5);
        after = kvProcessThreadCount();
    }
    EXPECT_EQ(after, before);
}

} // namespace
