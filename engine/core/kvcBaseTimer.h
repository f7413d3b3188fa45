// kvcBaseTimer: measures real seconds between two ticks.
#pragma once

#include "kvcReference.h"

#include <cstdint>

class kvcBaseTimer : public kvcReference {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    virtual void Start() = 0;
    // Measures the seconds since the previous Tick (or Start) into delta.
    virtual void Tick() = 0;
    // Raw counter ticks since the previous call (low 32 bits).
    virtual int32_t ElapsedTicks() = 0;
    virtual float TicksToSeconds(uint32_t ticks) = 0;

    float delta = 0; // seconds measured by the last Tick
};
