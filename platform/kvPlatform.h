// The engine's view of the operating system: a high-resolution counter, sleeping,
// threads, the processor count and a file's change stamp. Each platform implements this
// header once.
#pragma once

#include <atomic>
#include <cstdint>

// Monotonic high-resolution counter and its ticks per second.
int64_t kvPlatformCounter();
int64_t kvPlatformCounterFrequency();

// Sleeps for ms milliseconds; 0 gives up the rest of the time slice (a zero-length sleep).
void kvPlatformSleep(uint32_t ms);

// Blocks the calling thread in the kernel while word holds value. Returns once another
// thread has changed it and called kvPlatformWakeAll, and may return early: the caller
// loads the word again. Prefer kvWaitWhileEqual, which yields briefly before blocking.
void kvPlatformBlockWhileEqual(const std::atomic<int32_t>& word, int32_t value);

// Wakes every thread blocked on word. Costs no system call when none is waiting (Linux);
// call it after each store a waiter may be waiting for.
void kvPlatformWakeAll(std::atomic<int32_t>& word);

// Number of processors the system reports (at least 1).
int kvPlatformProcessorCount();

enum class kvThreadPriority { Normal, TimeCritical };

using kvThreadEntry = void (*)(void* argument);
struct kvThread;

// Starts entry(argument) on a new thread. The priority is a hint: a platform that may not
// raise it (an unprivileged POSIX process) runs the thread at normal priority.
// Returns null when no thread could be started.
kvThread* kvThreadStart(kvThreadEntry entry, void* argument, kvThreadPriority priority);

// Waits for the thread to end and frees its handle.
void kvThreadJoin(kvThread* thread);

// A value that changes whenever the file at path is written or replaced (its modification
// time and size together), or -1 when there is no such file. Any thread.
int64_t kvFileStamp(const char* path);
