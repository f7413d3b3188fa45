// kvcFileGrow: a file in memory that grows as it is written, so that a container can be
// saved to bytes (the importer hands its scene on as a container) and read back through
// kvcFileMem. Single-threaded, like every file; the file owns its bytes.
#pragma once

#include "kvArray.h"
#include "kvcBaseFile.h"

class kvcFileGrow : public kvcBaseFile {
public:
    static kvcClassInfo Class;

    ~kvcFileGrow() override;

    kvcClassInfo* GetClass() const override;
    // Starts an empty file; the arguments are ignored.
    int Open(const void* source, int32_t argument) override;
    int Close() override;
    int Read(void* destination, int32_t count) override;
    // Writes at the position, growing the file.
    int Write(const void* source, int32_t count) override;
    int Seek(int32_t offset, int origin) override;

    kvByteArray bytes;
};
