// The demo's steady frames allocate nothing, on the main thread (timeline, clocks,
// transforms, render copies) and on the render side (the scene's drawing, lines, text,
// overlays and the Direct3D 9 layer beneath them).
//
// The show is captured offscreen through the demo's own frame loop (kvDemo::Step) for two
// passes of the song: the first pass sees every object, text and material once (the
// device builds each program the first time it is drawn, and buffers reach their size);
// the second pass, after the song and the timeline have restarted, must not allocate.
//
// What is counted: operator new and the malloc family, called from this program's own
// code. The GL driver allocates inside the GL calls we make (its command buffers, its
// shader compiler); those calls come from the driver's libraries, whose addresses lie
// outside this program, so they are told apart by the caller's address. Sanitizers keep
// their own allocator, so the count is taken only in a plain build.
#include "kvDemo.h"
#include "kvFrameSource.h"
#include "kvSanitized.h"
#include "kvcGfx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

constexpr int kvCallersKept = 8;

std::atomic<bool> kvCounting{false};
std::atomic<long> kvAllocations{0};
std::atomic<uintptr_t> kvCallers[kvCallersKept];

} // namespace

#ifndef KV_SANITIZED
extern "C" {
// The bounds of this program's code (GNU ld).
extern const char __executable_start;
extern const char __etext;

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// Keeps the first few callers (as offsets into this program, for addr2line).
void kvCount(void* caller)
{
    if (!kvCounting.load(std::memory_order_relaxed))
        return;
    const auto address = reinterpret_cast<uintptr_t>(caller);
    const auto start = reinterpret_cast<uintptr_t>(&__executable_start);
    if (address < start || address >= reinterpret_cast<uintptr_t>(&__etext))
        return;
    const long index = kvAllocations.fetch_add(1, std::memory_order_relaxed);
    if (index < kvCallersKept)
        kvCallers[index].store(address - start, std::memory_order_relaxed);
}

void* kvNew(size_t size, void* caller)
{
    kvCount(caller);
    return __libc_malloc(size ? size : 1);
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
}

void* operator new(size_t size)
{
    if (void* block = kvNew(size, __builtin_return_address(0)))
        return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* block = kvNew(size, __builtin_return_address(0)))
        return block;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return kvNew(size, __builtin_return_address(0));
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return kvNew(size, __builtin_return_address(0));
}

void operator delete(void* block) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block) noexcept
{
    __libc_free(block);
}

void operator delete(void* block, size_t) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    __libc_free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
#endif

namespace {

std::string kvCallerList(long count)
{
    std::string list;
    for (long i = 0; i < count && i < kvCallersKept; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, " 0x%llx", static_cast<unsigned long long>(kvCallers[i].load()));
        list += text;
    }
    return list;
}

} // namespace

TEST(kvDemoAllocation, ASecondPassOfTheShowAllocatesNothing)
{
#ifdef KV_SANITIZED
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#endif
    setenv("KV_WAVEOUT", "none", 1);
    const std::string still = testing::TempDir() + "kvDemoAllocationTest.png";
    kvDemoOptions options;
    options.program = "kvDemoAllocationTest";
    options.capturePath = still.c_str();
    options.captureFps = 4;       // a pass of the song in about 220 frames
    options.captureSeconds = 1e4; // the capture goes on through the song's restart
    options.modeWidth = 640;
    options.modeHeight = 480;
    kvDemo demo(options);
    ASSERT_EQ(demo.SetUp(), 0);
    const int32_t pass = kvSongPassFrames(options.captureFps);
    ASSERT_GT(pass, 0);
    demo.StartFrames();
    // The first pass: the counter sees what the device builds when it first draws a thing.
    kvCounting = true;
    for (int32_t frame = 0; frame < pass; ++frame)
        ASSERT_TRUE(demo.Step());
    kvCurrentGfx->WaitIdle();
    EXPECT_GT(kvAllocations.exchange(0), 0);

    for (int32_t frame = 0; frame < pass; ++frame)
        ASSERT_TRUE(demo.Step());
    kvCurrentGfx->WaitIdle(); // the render side of the last frame is counted too
    kvCounting = false;
    const long allocations = kvAllocations.load();
    EXPECT_EQ(allocations, 0) << "callers (offsets into the test program, for addr2line -f -C -e):"
                              << kvCallerList(allocations);

    EXPECT_EQ(demo.FinishFrames(), 0);
    demo.ShutDown();
    std::remove(still.c_str());
}
