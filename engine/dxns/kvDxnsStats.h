// What the Direct3D classes have asked of the device since the program started, counted
// where the engine issues the work, so that the figures mean the same on both targets
// (the system's Direct3D on Windows counts nothing for us). Incremented on whichever
// thread issues the call, the render worker or the main thread, with relaxed atomics;
// read for --stats once the render side is idle.
#pragma once

#include <atomic>
#include <cstdint>

struct kvDxnsStats {
    std::atomic<uint32_t> drawCalls{0};           // DrawPrimitive, DrawPrimitiveUP, DrawIndexedPrimitive
    std::atomic<uint32_t> stateBlocksRecorded{0}; // one per distinct set of fixed-function states
    std::atomic<uint32_t> textureUploads{0};      // textures filled from their bitmaps
    std::atomic<uint32_t> bufferUploads{0};       // vertex and index buffers filled
};

extern kvDxnsStats kvDxnsCounters;

inline void kvDxnsCount(std::atomic<uint32_t>& counter)
{
    counter.fetch_add(1, std::memory_order_relaxed);
}
