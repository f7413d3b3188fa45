/*
 * Replacements for the C and C++ allocation functions pass each request on to glibc's __libc_
 * functions and first report the caller's address to kvCount. That function tallies the call when
 * counting is on and the address lies in this program's code, and keeps the first few callers. The
 * state is a few atomics shared by all threads, since an allocation may come from any of them.
 * Start counting, run the code under test, stop, and only then ask for the callers.
 */
#include "kvAllocationCount.h"

#include "kvSanitized.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr long kvCallersKept = 8;

// Constant initialization matters here: malloc can be called before the static constructors run.
std::atomic<bool> kvCounting{false};
std::atomic<long> kvAllocations{0};
std::atomic<uintptr_t> kvCallers[kvCallersKept];

} // namespace

void kvStartCountingAllocations()
{
    // Zeroed before counting goes on, or an allocation counted in between would be wiped.
    kvAllocations.store(0);
    kvCounting.store(true);
}

long kvStopCountingAllocations()
{
    kvCounting.store(false);
    return kvAllocations.load();
}

std::string kvCountedCallers()
{
    std::string list;
    // Growing the list can itself allocate, so calling this while counting is on would add to the
    // count.
    for (long i = 0; i < kvAllocations.load() && i < kvCallersKept; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, " 0x%llx", static_cast<unsigned long long>(kvCallers[i].load()));
        list += text;
    }
    return list;
}

// Sanitizers keep their own allocator: there the allocator is left alone and nothing is
// counted.
#ifndef KV_SANITIZED
extern "C" {
// The bounds of this program's code (GNU ld).
extern const char __executable_start;
extern const char __etext;

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

void kvCount(void* caller)
{
    if (!kvCounting.load(std::memory_order_relaxed))
        return;
    // The return address is tested against the half-open range from the program's start to the end
    // of its code.
    const auto address = reinterpret_cast<uintptr_t>(caller);
    const auto start = reinterpret_cast<uintptr_t>(&__executable_start);
    if (address < start || address >= reinterpret_cast<uintptr_t>(&__etext))
        return;
    // The count goes on past the array: the ninth call gets index 8, is counted, and has no caller
    // stored.
    const long index = kvAllocations.fetch_add(1, std::memory_order_relaxed);
    if (index < kvCallersKept)
        kvCallers[index].store(address - start, std::memory_order_relaxed);
}

// The caller's address is a parameter because a return address taken here would lie in operator
// new, which is always the program's own code. Calling __libc_malloc and not malloc keeps one new
// from counting twice.
void* kvNew(size_t size, void* caller)
{
    kvCount(caller);
    // A new of zero bytes must still give a non-null pointer, so it asks for one byte.
    return __libc_malloc(size ? size : 1);
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    kvCount(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
}

void* operator new(size_t size)
{
    if (void* block = kvNew(size, __builtin_return_address(0)))
        return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* block = kvNew(size, __builtin_return_address(0)))
        return block;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return kvNew(size, __builtin_return_address(0));
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return kvNew(size, __builtin_return_address(0));
}

// The blocks came from __libc_malloc, so every form of delete gives them back to __libc_free; the
// size passed to the sized forms is not needed.
void operator delete(void* block) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block) noexcept
{
    __libc_free(block);
}

void operator delete(void* block, size_t) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    __libc_free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    __libc_free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    __libc_free(block);
}
#endif
