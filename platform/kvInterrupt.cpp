/*
 * Keeps two process-wide flags, one making handler installation happen once, the other holding the
 * request that work polls.
 */
#include "kvInterrupt.h"

#include "kvInterruptPlatform.h"

#include <atomic>
#include <cstdlib>

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> kvInterruptRequested{false};
std::atomic<bool> kvInterruptInstalled{false};

} // namespace

void kvInterruptCatch()
{
    if (!kvInterruptInstalled.exchange(true))
        kvInterruptInstallHandlers();
}

bool kvInterrupted()
{
    return kvInterruptRequested.load(std::memory_order_acquire);
}

void kvInterruptRaise()
{
    kvInterruptRequested.store(true, std::memory_order_release);
}

void kvInterruptArrived()
{
    static_assert(std::atomic<bool>::is_always_lock_free);
    // Exchange tests and sets in one step. A request raised through kvInterruptRaise counts as
    // pending too; _Exit skips destructors and atexit handlers.
    if (kvInterruptRequested.exchange(true))
        std::_Exit(kvExitInterrupted);
}
