// The engine's view of the operating system: a high-resolution counter, sleeping,
// threads, the processor count and a file's change stamp. Each platform implements this
// header once.
#pragma once

#include <cstdint>

// Monotonic high-resolution counter and its ticks per second.
int64_t kvPlatformCounter();
int64_t kvPlatformCounterFrequency();

// Sleeps for ms milliseconds; 0 gives up the rest of the time slice (a zero-length sleep).
void kvPlatformSleep(uint32_t ms);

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
