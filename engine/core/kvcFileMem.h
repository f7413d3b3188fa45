// kvcFileMem: a read-only file over a block of memory that it does not own (the block
// must outlive the file).
#pragma once

#include "kvcBaseFile.h"

class kvcFileMem : public kvcBaseFile {
public:
    static kvcClassInfo Class;

    ~kvcFileMem() override;

    kvcClassInfo* GetClass() const override;
    int Open(const void* source, int32_t argument) override;
    int Close() override;
    int Read(void* destination, int32_t count) override;
    int Write(const void* source, int32_t count) override;
    int Seek(int32_t offset, int origin) override;

private:
    const uint8_t* data = nullptr;
};
