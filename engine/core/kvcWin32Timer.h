// kvcWin32Timer: the timer on the platform's high-resolution counter.
#pragma once

#include "kvcBaseTimer.h"

class kvcWin32Timer : public kvcBaseTimer {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    void Start() override;
    void Tick() override;
    int32_t ElapsedTicks() override;
    float TicksToSeconds(uint32_t ticks) override;

private:
    int64_t frequency = 1;
    int64_t lapCounter = 0;  // counter at the previous ElapsedTicks
    int64_t tickCounter = 0; // counter at the previous Tick or Start
};
