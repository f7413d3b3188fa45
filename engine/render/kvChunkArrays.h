// Reading, writing and copying the flat arrays that render classes store as one chunk each.
#pragma once

#include "kvArray.h"
#include "kvcReference.h"
#include "kvcStorage.h"

#include <cstdint>
#include <cstring>

// Replaces array with the size / sizeof(T) whole elements of the current chunk; bytes
// beyond the last whole element stay unread. When the array cannot be grown (or the chunk
// holds fewer bytes than it claims) the array is left empty and nothing is read.
template <class T>
void kvReadArrayChunk(const kvChunkHeader& header, kvcStorage* storage, kvArray<T>& array)
{
    int64_t n = int64_t(header.size / sizeof(T));
    int64_t bytes = n * int64_t(sizeof(T));
    array.count = 0;
    if (bytes > storage->ChunkBytesLeft() || array.Resize(int32_t(n)) != 0) {
        array.Free();
        return;
    }
    if (n > 0 && storage->Read(array.data, int32_t(bytes)) != 0)
        array.Free();
}

// Writes the whole array as one chunk.
template <class T>
void kvWriteArrayChunk(kvcStorage* storage, const kvArray<T>& array, uint32_t tag)
{
    storage->WriteChunk(array.data, int32_t(int64_t(array.count) * int64_t(sizeof(T))), tag);
}

// Makes destination an element-by-element copy of source. 0, or -1 with destination
// empty when it cannot be grown.
template <class T>
int kvCopyArray(kvArray<T>& destination, const kvArray<T>& source)
{
    destination.count = 0;
    if (destination.Resize(source.count) != 0) {
        destination.Free();
        return -1;
    }
    if (source.count > 0)
        std::memcpy(static_cast<void*>(destination.data), source.data, size_t(source.count) * sizeof(T));
    return 0;
}
