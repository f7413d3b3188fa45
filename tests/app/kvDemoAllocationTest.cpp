// The demo's steady frames allocate nothing, on the main thread (timeline, clocks,
// transforms, render copies) and on the render side (the scene's drawing, lines, text,
// overlays and the Direct3D 9 layer beneath them).
//
// The show is captured offscreen through the demo's own frame loop (kvDemo::Step) for two
// passes of the song: the first pass sees every object, text and material once (the
// device builds each program the first time it is drawn, and buffers reach their size);
// the second pass, after the song and the timeline have restarted, must not allocate.
// What is counted, and what is not (the GL driver's own allocations): kvAllocationCount.h.
#include "kvAllocationCount.h"
#include "kvDemo.h"
#include "kvFrameSource.h"
#include "kvSanitized.h"
#include "kvcGfx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

TEST(kvDemoAllocation, ASecondPassOfTheShowAllocatesNothing)
{
#ifdef KV_SANITIZED
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#endif
    setenv("KV_WAVEOUT", "none", 1);
    // A name of this run's own: test programs of other builds may capture beside it.
    const std::string still =
        testing::TempDir() + "kvDemoAllocationTest_" + std::to_string(std::random_device{}()) + ".png";
    kvDemoOptions options;
    options.program = "kvDemoAllocationTest";
    options.capturePath = still.c_str();
    options.captureFps = 4;       // a pass of the song in about 220 frames
    options.captureSeconds = 1e4; // the capture goes on through the song's restart
    options.modeWidth = 640;
    options.modeHeight = 480;
    kvDemo demo(options, kvEmbeddedShowData());
    ASSERT_EQ(demo.SetUp(), 0);
    const int32_t pass = kvSongPassFrames(options.captureFps);
    ASSERT_GT(pass, 0);
    demo.StartFrames();
    // The first pass: the counter sees what the device builds when it first draws a thing.
    kvStartCountingAllocations();
    for (int32_t frame = 0; frame < pass; ++frame)
        ASSERT_TRUE(demo.Step());
    kvCurrentGfx->WaitIdle();
    EXPECT_GT(kvStopCountingAllocations(), 0);

    kvStartCountingAllocations();
    for (int32_t frame = 0; frame < pass; ++frame)
        ASSERT_TRUE(demo.Step());
    kvCurrentGfx->WaitIdle(); // the render side of the last frame is counted too
    EXPECT_EQ(kvStopCountingAllocations(), 0) << "callers:" << kvCountedCallers();

    EXPECT_EQ(demo.FinishFrames(), 0);
    demo.ShutDown();
    std::remove(still.c_str());
}
