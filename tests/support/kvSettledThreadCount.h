// kvSettledThreadCount: the number of threads this process runs, counted once the
// runtimes that start a thread of their own at the first thread creation have done so
// (ThreadSanitizer's does): before the first count a thread is started and joined, so
// that tests comparing counts see only the threads they start themselves.
#pragma once

#include "kvPlatform.h"
#include "kvProcess.h"

inline int kvSettledThreadCount()
{
    static const bool settled = [] {
        if (kvThread* thread = kvThreadStart([](void*) {}, nullptr, kvThreadPriority::Normal))
            kvThreadJoin(thread);
        return true;
    }();
    return settled ? kvProcessThreadCount() : 0;
}
