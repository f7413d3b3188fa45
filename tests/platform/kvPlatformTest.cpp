#include "kvPlatform.h"
#include "kvProcess.h"
#include "../support/kvSettledThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(kvThread, JoiningNoThreadDoesNothing)
{
    kvThreadJoin(nullptr);
}

// Both command interpreters (sh, cmd.exe) know "exit N": the exit code comes back as it
// stands, not as a wait status.
TEST(kvProcess, RunCommandReturnsTheExitCode)
{
    EXPECT_EQ(kvProcessRunCommand("exit 0"), 0);
    EXPECT_EQ(kvProcessRunCommand("exit 3"), 3);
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
