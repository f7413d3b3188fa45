/*
 * Serves small reads from a block of the file held in memory. Bytes copies out of the block and
 * calls Refill when it is used up; the integer reads build on Bytes, and Skip falls back on
 * SeekTo. The file's own position has to stay at bufferStart + filled, so nothing else may move
 * the file while the reader is in use.
 */
#include "kvImageReader.h"

#include <cstring>

kvImageReader::kvImageReader(kvcBaseFile* file) : file(file), bufferStart(file->position) {}

bool kvImageReader::Refill()
{
    bufferStart += filled;
    at = 0;
    filled = 0;
    int32_t left = file->size - bufferStart;
    if (failed || left <= 0 || file->position != bufferStart)
        return false;
    int32_t count = left < int32_t(sizeof buffer) ? left : int32_t(sizeof buffer);
    if (file->Read(buffer, count) != 0)
        return false;
    filled = count;
    return true;
}

bool kvImageReader::Bytes(void* destination, int32_t count)
{
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        if (at == filled && !Refill()) {
            // The missing tail is zeroed to keep values defined: with one byte left, U16 returns
            // that byte as its low half and 0 above it.
            std::memset(out, 0, size_t(count));
            failed = true;
            return false;
        }
        int32_t chunk = filled - at < count ? filled - at : count;
        std::memcpy(out, buffer + at, size_t(chunk));
        at += chunk;
        out += chunk;
        count -= chunk;
    }
    return true;
}

uint8_t kvImageReader::U8()
{
    if (at < filled)
        return buffer[at++];
    uint8_t value;
    Bytes(&value, 1);
    return value;
}

uint16_t kvImageReader::U16()
{
    uint8_t b[2];
    Bytes(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t kvImageReader::U32()
{
    uint8_t b[4];
    Bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void kvImageReader::Skip(int64_t count)
{
    if (count >= 0 && count <= filled - at)
        at += int32_t(count);
    else
        SeekTo(int64_t(Position()) + count);
}

void kvImageReader::SeekTo(int64_t offset)
{
    if (failed)
        return;
    if (offset < 0 || offset > Size()) {
        failed = true;
        return;
    }
    // The end bound counts as inside: at then equals filled, and the next read refills from there.
    if (offset >= bufferStart && offset <= bufferStart + filled) {
        at = int32_t(offset - bufferStart);
        return;
    }
    if (file->Seek(int32_t(offset), kvSeekStart) != 0) {
        failed = true;
        return;
    }
    bufferStart = int32_t(offset);
    at = 0;
    filled = 0;
}
