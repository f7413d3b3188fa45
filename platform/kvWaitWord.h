// kvWaitWhileEqual: how one thread waits for another to change a shared word (the graphics
// device's busy flag, the render worker's hand-over count). Any thread; the word is owned by
// whoever shares it.
#pragma once

#include <atomic>
#include <cstdint>

// Returns once word no longer holds value, having loaded it with acquire. It first yields
// the processor for a few tens of microseconds, which covers a change that is about to
// happen, then blocks in the kernel: a waiting thread that keeps yielding holds a core, and
// a software rasteriser's threads, which meet at a barrier, then all wait for that core.
void kvWaitWhileEqual(const std::atomic<int32_t>& word, int32_t value);
