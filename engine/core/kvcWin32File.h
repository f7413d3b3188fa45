// kvcWin32File: a file on disk through the C runtime's buffered streams.
// Open modes: 1 read ("rb"), 2 and 3 read and write ("r+b"), 4 create or truncate ("wb").
// Close reports 2 when any write to the stream failed or its final flush did.
#pragma once

#include "kvcBaseFile.h"

#include <cstdio>

enum kvFileMode : int32_t { kvFileRead = 1, kvFileReadWrite = 2, kvFileReadWriteToo = 3, kvFileCreate = 4 };

class kvcWin32File : public kvcBaseFile {
public:
    static kvcClassInfo Class;

    ~kvcWin32File() override;

    kvcClassInfo* GetClass() const override;
    int Open(const void* source, int32_t argument) override;
    int Close() override;
    int Read(void* destination, int32_t count) override;
    int Write(const void* source, int32_t count) override;
    int Seek(int32_t offset, int origin) override;

private:
    std::FILE* stream = nullptr;
};
