/*
 * Keeps a file's contents in a growable byte array. Write extends the array and then size, while
 * Read and Seek refuse to go past size, so position stays between 0 and size. Open and Close both
 * discard the contents, so they must be used before either call.
 */
#include "kvcFileGrow.h"

#include "kvClassIds.h"

#include <cstring>

static const kvcClassInfo* const kvFileGrowBases[] = {&kvcBaseFile::Class};
// Never entered in the class table: its users create it directly.
kvcClassInfo kvcFileGrow::Class = {kvClassFileGrow, 1, kvFileGrowBases, "FileGrow", kvCreate<kvcFileGrow>, nullptr};

kvcFileGrow::~kvcFileGrow()
{
    bytes.Free();
}

kvcClassInfo* kvcFileGrow::GetClass() const
{
    return &Class;
}

int kvcFileGrow::Open(const void*, int32_t)
{
    Close();
    return 0;
}

int kvcFileGrow::Close()
{
    bytes.Free();
    size = 0;
    position = 0;
    return 0;
}

int kvcFileGrow::Read(void* destination, int32_t count)
{
    if (count < 0 || count > size - position)
        return 2;
    if (count > 0)
        std::memcpy(destination, bytes.data + position, size_t(count));
    position += count;
    return 0;
}

int kvcFileGrow::Write(const void* source, int32_t count)
{
    // Compared by subtraction, so the sums below cannot overflow.
    if (count < 0 || position > INT32_MAX - count)
        return 2;
    // Growing comes first: when it fails, position and size are unchanged.
    if (position + count > bytes.count && bytes.Resize(position + count) < 0)
        return 2;
    if (count > 0)
        std::memcpy(bytes.data + position, source, size_t(count));
    position += count;
    if (position > size)
        size = position;
    return 0;
}

int kvcFileGrow::Seek(int32_t offset, int origin)
{
    // Added in 64 bits, so a large offset cannot wrap into the valid range.
    int64_t base = origin == kvSeekStart ? 0 : origin == kvSeekCurrent ? position : size;
    int64_t target = base + offset;
    if (target < 0 || target > size)
        return 2;
    position = int32_t(target);
    return 0;
}
