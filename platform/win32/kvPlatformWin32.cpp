/*
 * Gives the program its clock, sleeps, waits on a shared word, threads and file stamps through
 * Win32 calls. A waiter blocks while the word holds a given value; the waker must change the word
 * first and then call kvPlatformWakeAll. A thread's heap record passes from kvThreadStart to the
 * new thread and is freed by kvThreadJoin, so each started thread needs exactly one join.
 */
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

// WaitOnAddress and WakeByAddressAll (Windows 8 and later, and Wine) are looked up once,
// so that the exe still starts on older systems; there a waiter sleeps a millisecond at a
// time instead, and nothing needs waking.
namespace {

using kvWaitOnAddressCall = BOOL(WINAPI*)(volatile VOID* address, PVOID compare, SIZE_T size, DWORD milliseconds);
using kvWakeByAddressCall = VOID(WINAPI*)(PVOID address);

struct kvAddressWaits {
    kvWaitOnAddressCall wait = nullptr;
    kvWakeByAddressCall wakeAll = nullptr;

    kvAddressWaits()
    {
        HMODULE synch = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
        if (!synch)
            return;
        wait = reinterpret_cast<kvWaitOnAddressCall>(reinterpret_cast<void*>(GetProcAddress(synch, "WaitOnAddress")));
        wakeAll =
            reinterpret_cast<kvWakeByAddressCall>(reinterpret_cast<void*>(GetProcAddress(synch, "WakeByAddressAll")));
        // Both or neither: waiting without a limit when no wake call exists could block for ever.
        if (!wait || !wakeAll) {
            wait = nullptr;
            wakeAll = nullptr;
        }
    }
};

const kvAddressWaits& AddressWaits()
{
    static const kvAddressWaits waits;
    return waits;
}

} // namespace

// Can return while the word still holds value, after the 1 ms sleep or a spurious wake, so callers
// re-check their condition in a loop. The system compares the word with value as it goes to sleep,
// so a change made just before the wait is not missed.
void kvPlatformBlockWhileEqual(const std::atomic<int32_t>& word, int32_t value)
{
    const kvAddressWaits& waits = AddressWaits();
    if (!waits.wait) {
        Sleep(1);
        return;
    }
    waits.wait(const_cast<std::atomic<int32_t>*>(&word), &value, sizeof value, INFINITE);
}

void kvPlatformWakeAll(std::atomic<int32_t>& word)
{
    if (const kvWakeByAddressCall wakeAll = AddressWaits().wakeAll)
        wakeAll(&word);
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
    // The thread reads its record on starting, so the record may go only after the thread has
    // ended. A thread joining itself would wait for ever.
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
    // The size is shifted before the XOR, so its low 23 bits land on bits 40 to 62 of the write
    // time: a size of 3 flips bits 40 and 41. Clearing the top bit keeps the stamp from being
    // negative, which leaves -1 to mean failure.
    return int64_t((uint64_t(written) ^ uint64_t(size) << 40) & uint64_t(INT64_MAX));
}
