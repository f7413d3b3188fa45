#include "kvcFileMem.h"

#include <cstdint>
#include <cstring>

static const kvcClassInfo* const kvFileMemBases[] = {&kvcBaseFile::Class};
kvcClassInfo kvcFileMem::Class = {kvClassFileMem, 1, kvFileMemBases, "FileMem", kvCreate<kvcFileMem>, nullptr};

kvcFileMem::~kvcFileMem()
{
    Close();
}

kvcClassInfo* kvcFileMem::GetClass() const
{
    return &Class;
}

int kvcFileMem::Open(const void* source, int32_t argument)
{
    Close();
    data = static_cast<const uint8_t*>(source);
    if (!data)
        return 2;
    // A negative size would let positions run below the block: it opens nothing.
    if (argument <= 0)
        return 2;
    size = argument;
    return 0;
}

int kvcFileMem::Close()
{
    data = nullptr;
    size = 0;
    position = 0;
    return 0;
}

int kvcFileMem::Read(void* destination, int32_t count)
{
    if (!data)
        return 2;
    if (count == 0)
        return 0;
    if (!destination || count < 0)
        return 2;
    // A read past the end copies what the block still holds and zeroes the rest: it never
    // touches memory beyond the block. The position still moves by the full count, so the
    // caller sees the failure and a later Seek brings it back.
    int32_t available = position < size ? size - position : 0;
    int32_t copied = available < count ? available : count;
    if (copied > 0)
        std::memcpy(destination, data + position, size_t(copied));
    if (copied < count)
        std::memset(static_cast<uint8_t*>(destination) + copied, 0, size_t(count - copied));
    int64_t moved = int64_t(position) + count;
    position = moved > INT32_MAX ? INT32_MAX : int32_t(moved);
    return copied == count ? 0 : 2;
}

int kvcFileMem::Write(const void*, int32_t)
{
    return 2;
}

int kvcFileMem::Seek(int32_t offset, int origin)
{
    if (!data)
        return 2;
    int64_t target = position;
    if (origin == kvSeekStart)
        target = offset;
    else if (origin == kvSeekCurrent)
        target = int64_t(position) + offset;
    else if (origin == kvSeekEnd)
        target = int64_t(size) + offset;
    if (target < 0) {
        position = 0;
        return 0;
    }
    if (target > size) {
        position = size;
        return 2;
    }
    position = int32_t(target);
    return 0;
}
