// kvcTestMemoryFile: a writable file in memory, so that tests and benchmarks can save a
// container and load it back (through kvcFileMem over bytes) without touching the disk,
// and make a save fail part-way.
#pragma once

#include "kvcFileGrow.h"

class kvcTestMemoryFile : public kvcFileGrow {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Fails (2) once failAfter bytes are written when failAfter is not negative.
    int Write(const void* source, int32_t count) override;

    int32_t failAfter = -1;
};
