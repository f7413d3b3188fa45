// After the first frame, a frame of the scene (clocks, transforms, render copies and
// lists, camera set-up) allocates nothing. What is counted: kvAllocationCount.h.
#include "kvAllocationCount.h"
#include "kvGeneratedScene.h"
#include "kvSanitized.h"
#include "kvSceneTestUtil.h"

TEST_F(kvSceneTest, FramesAfterTheFirstAllocateNothing)
{
#ifdef KV_SANITIZED
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#endif
    kvcScene* scene = kvGenerateScene({});
    kvStartCountingAllocations();
    kvRunSceneFrame(scene, 1.0f / 60);
    EXPECT_GT(kvStopCountingAllocations(), 0); // the counter sees the first frame's lists
    kvStartCountingAllocations();
    // Ten seconds at 60 frames per second: the clock loops once, so the cursors also
    // walk back to the start of every track.
    for (int frame = 0; frame < 600 * 10; ++frame)
        kvRunSceneFrame(scene, 1.0f / 60 * 3);
    EXPECT_EQ(kvStopCountingAllocations(), 0) << "callers:" << kvCountedCallers();
    scene->Release();
}
