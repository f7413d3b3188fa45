#include "kvWaitWord.h"

#include "kvPlatform.h"

// Long enough for a hand-over that is already under way, short enough that a wait for a
// whole frame (several milliseconds) is spent blocked.
constexpr int64_t kvYieldMicroseconds = 50;

void kvWaitWhileEqual(const std::atomic<int32_t>& word, int32_t value)
{
    if (word.load(std::memory_order_acquire) != value)
        return;
    const int64_t yieldUntil = kvPlatformCounter() + kvPlatformCounterFrequency() * kvYieldMicroseconds / 1000000;
    while (kvPlatformCounter() < yieldUntil) {
        kvPlatformSleep(0);
        if (word.load(std::memory_order_acquire) != value)
            return;
    }
    while (word.load(std::memory_order_acquire) == value)
        kvPlatformBlockWhileEqual(word, value);
}
