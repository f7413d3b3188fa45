#include "kvPlatform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

int64_t kvPlatformCounter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t kvPlatformCounterFrequency()
{
    // Fixed at boot: asking once is enough.
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return int64_t(value.QuadPart);
    }();
    return frequency;
}

void kvPlatformSleep(uint32_t ms)
{
    Sleep(ms);
}

int kvPlatformProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

struct kvThread {
    HANDLE handle;
    kvThreadEntry entry;
    void* argument;
};

static DWORD WINAPI kvThreadTrampoline(LPVOID raw)
{
    auto* thread = static_cast<kvThread*>(raw);
    thread->entry(thread->argument);
    return 0;
}

kvThread* kvThreadStart(kvThreadEntry entry, void* argument, kvThreadPriority priority)
{
    auto* thread = new (std::nothrow) kvThread{nullptr, entry, argument};
    if (!thread)
        return nullptr;
    // Created suspended so that the priority holds from the thread's first instruction.
    thread->handle = CreateThread(nullptr, 0, kvThreadTrampoline, thread, CREATE_SUSPENDED, nullptr);
    if (!thread->handle) {
        delete thread;
        return nullptr;
    }
    if (priority == kvThreadPriority::TimeCritical)
        SetThreadPriority(thread->handle, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(thread->handle);
    return thread;
}

void kvThreadJoin(kvThread* thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

int64_t kvFileStamp(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    const int64_t written = int64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    const int64_t size = int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return int64_t((uint64_t(written) ^ uint64_t(size) << 40) & uint64_t(INT64_MAX));
}
