// kvImageReader: little-endian reading of an engine file through one 4096-byte buffer, for
// the decoders that walk a file front to back. A read past the end of the file yields
// zeroes and sets failed, which stays set; decoders check it once at the end.
#pragma once

#include "kvcBaseFile.h"

#include <cstdint>

class kvImageReader {
public:
    explicit kvImageReader(kvcBaseFile* file);

    bool Bytes(void* destination, int32_t count);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    void Skip(int64_t count);
    void SeekTo(int64_t offset);

    int32_t Position() const { return bufferStart + at; }
    int32_t Size() const { return file->size; }
    int32_t Left() const { return Size() - Position(); }

    bool failed = false;

private:
    bool Refill();

    kvcBaseFile* file; // borrowed for the decode
    int32_t bufferStart;
    int32_t at = 0;
    int32_t filled = 0;
    uint8_t buffer[4096];
};
