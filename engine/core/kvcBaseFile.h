// kvcBaseFile: the one file interface the engine reads its data through. Every operation
// returns 0 for success and 2 for failure.
#pragma once

#include "kvcReference.h"

#include <cstdint>

enum kvSeekOrigin : int { kvSeekStart = 0, kvSeekCurrent = 1, kvSeekEnd = 2 };

class kvcBaseFile : public kvcReference {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    // source is a memory block (kvcFileMem) or a path (kvcWin32File); argument is the
    // block's size or the open mode.
    virtual int Open(const void* source, int32_t argument) = 0;
    // 0, or 2 when bytes written earlier could not all reach the file (a disk file's last
    // buffered bytes, a write that failed before): a written file is whole only when its
    // Close returned 0.
    virtual int Close() = 0;
    virtual int Read(void* destination, int32_t count) = 0;
    virtual int Write(const void* source, int32_t count) = 0;
    virtual int Seek(int32_t offset, int origin) = 0;

    int32_t size = 0;     // length of the file in bytes
    int32_t position = 0; // current read/write position in bytes
};
