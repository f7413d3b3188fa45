// kvcTestMemoryFile: a writable file in memory, so that tests and benchmarks can save a
// container and load it back (through kvcFileMem over bytes) without touching the disk.
#pragma once

#include "kvArray.h"
#include "kvcBaseFile.h"

class kvcTestMemoryFile : public kvcBaseFile {
public:
    static kvcClassInfo Class;

    ~kvcTestMemoryFile() override;

    kvcClassInfo* GetClass() const override;
    // Starts an empty file; the arguments are ignored.
    int Open(const void* source, int32_t argument) override;
    int Close() override;
    int Read(void* destination, int32_t count) override;
    // Writes at the position, growing the file; fails (2) once failAfter bytes are written
    // when failAfter is not negative.
    int Write(const void* source, int32_t count) override;
    int Seek(int32_t offset, int origin) override;

    kvByteArray bytes;
    int32_t failAfter = -1;
};
