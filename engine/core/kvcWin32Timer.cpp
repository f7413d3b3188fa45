/*
 * Measures time as differences of the platform counter. Start must run first, because it fetches
 * the frequency that turns ticks into seconds. ElapsedTicks keeps its own lap counter, so calling
 * it does not disturb delta.
 */
#include "kvcWin32Timer.h"

#include "kvPlatform.h"

static const kvcClassInfo* const kvWin32TimerBases[] = {&kvcBaseTimer::Class};
kvcClassInfo kvcWin32Timer::Class = {kvClassWin32Timer, 1, kvWin32TimerBases, "Win32Timer", kvCreate<kvcWin32Timer>, nullptr};

kvcClassInfo* kvcWin32Timer::GetClass() const
{
    return &Class;
}

void kvcWin32Timer::Start()
{
    frequency = kvPlatformCounterFrequency();
    tickCounter = kvPlatformCounter();
    delta = 0;
}

void kvcWin32Timer::Tick()
{
    int64_t counter = kvPlatformCounter();
    delta = float(static_cast<long double>(counter - tickCounter) / static_cast<long double>(frequency));
    tickCounter = counter;
}

int32_t kvcWin32Timer::ElapsedTicks()
{
    int64_t previous = lapCounter;
    lapCounter = kvPlatformCounter();
    // Only the low 32 bits of the difference are kept.
    return int32_t(uint32_t(uint64_t(lapCounter - previous)));
}

float kvcWin32Timer::TicksToSeconds(uint32_t ticks)
{
    return float(double(ticks) / double(frequency));
}
