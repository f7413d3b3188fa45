#include "kvPlatform.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>

#ifdef __EMSCRIPTEN__
#include <emscripten/threading.h>
#endif

int64_t kvPlatformCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t kvPlatformCounterFrequency()
{
    return 1000000000;
}

void kvPlatformSleep(uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns, since nanosleep requires the nanosecond part to stay
    // below one second.
    timespec span{time_t(ms / 1000), long(ms % 1000) * 1000000};
    // A signal interrupts nanosleep, which leaves the remaining time in span for the next pass.
    while (nanosleep(&span, &span) != 0) {
    }
}

// Linux: libstdc++'s wait is a futex on the word itself. The web: libc++ only polls with
// growing sleeps there, while Emscripten's futex blocks a worker on Atomics.wait (and, on
// the page's own thread, which may not block, spins serving calls proxied to it).
void kvPlatformBlockWhileEqual(const std::atomic<int32_t>& word, int32_t value)
{
#ifdef __EMSCRIPTEN__
    emscripten_futex_wait(const_cast<std::atomic<int32_t>*>(&word), uint32_t(value), 1000);
#else
    word.wait(value, std::memory_order_acquire);
#endif
}

void kvPlatformWakeAll(std::atomic<int32_t>& word)
{
#ifdef __EMSCRIPTEN__
    emscripten_futex_wake(&word, INT32_MAX);
#else
    word.notify_all();
#endif
}

int kvPlatformProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

struct kvThread {
    pthread_t handle;
    kvThreadEntry entry;
    void* argument;
};

static void* kvThreadTrampoline(void* raw)
{
    auto* thread = static_cast<kvThread*>(raw);
    thread->entry(thread->argument);
    return nullptr;
}

kvThread* kvThreadStart(kvThreadEntry entry, void* argument, kvThreadPriority priority)
{
    auto* thread = new (std::nothrow) kvThread{{}, entry, argument};
    if (!thread)
        return nullptr;
    // The thread may run before handle is stored, so the trampoline uses only entry and argument.
    if (pthread_create(&thread->handle, nullptr, kvThreadTrampoline, thread) != 0) {
        delete thread;
        return nullptr;
    }
    if (priority == kvThreadPriority::TimeCritical) {
        // Real-time scheduling needs privileges; without them the thread simply keeps
        // its normal priority, which is the documented meaning of the hint.
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(thread->handle, SCHED_FIFO, &param);
    }
    return thread;
}

void kvThreadJoin(kvThread* thread)
{
    if (!thread)
        return;
    pthread_join(thread->handle, nullptr);
    delete thread;
}

int64_t kvFileStamp(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return -1;
    const int64_t nanoseconds = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return int64_t((uint64_t(nanoseconds) ^ uint64_t(status.st_size) << 40) & uint64_t(INT64_MAX));
}
