// After the first frame, a frame of the scene (clocks, transforms, render copies and
// lists, camera set-up) allocates nothing. Every malloc, calloc and realloc of this
// program is counted (operator new goes through malloc); sanitizers keep their own
// allocator, so the count is taken only in a plain build.
#include "kvGeneratedScene.h"
#include "kvSanitized.h"
#include "kvSceneTestUtil.h"

#include <atomic>
#include <cstddef>

static std::atomic<long> kvAllocations{0};

#ifndef KV_SANITIZED
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size)
{
    kvAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    kvAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    kvAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}
#endif

TEST_F(kvSceneTest, FramesAfterTheFirstAllocateNothing)
{
#ifdef KV_SANITIZED
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#endif
    kvcScene* scene = kvGenerateScene({});
    long before = kvAllocations.load();
    kvRunGeneratedFrame(scene, 1.0f / 60);
    EXPECT_GT(kvAllocations.load(), before); // the counter sees the first frame's lists
    before = kvAllocations.load();
    // Ten seconds at 60 frames per second: the clock loops once, so the cursors also
    // walk back to the start of every track.
    for (int frame = 0; frame < 600 * 10; ++frame)
        kvRunGeneratedFrame(scene, 1.0f / 60 * 3);
    EXPECT_EQ(kvAllocations.load(), before);
    scene->Release();
}
