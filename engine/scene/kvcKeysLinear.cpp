/*
 * Stores timed keys and samples them by walking from the caller's cursor to the segment that holds
 * the time, then blending its two ends. The vector and quaternion classes are thin shells over
 * shared templates for sampling, reading, writing and copying, and differ in their record type.
 * The cursor lives with the caller, so one track can serve several users at different times. The
 * class owns its key array and frees it in the destructor.
 */
#include "kvcKeysLinear.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvKeysLinearBases[] = {&kvcKeys::Class};
kvcClassInfo kvcKeysPoint3fLinear::Class = {kvClassKeysPoint3fLinear, 1, kvKeysLinearBases, "KeysPoint3fLinear",
                                            kvCreate<kvcKeysPoint3fLinear>, nullptr};
kvcClassInfo kvcKeysQuatLinear::Class = {kvClassKeysQuatLinear, 1, kvKeysLinearBases, "KeysQuatLinear",
                                         kvCreate<kvcKeysQuatLinear>, nullptr};

static kvVec3 Blend(const kvVec3& a, const kvVec3& b, float v, float u)
{
    return {v * a.x + u * b.x, v * a.y + u * b.y, v * a.z + u * b.z};
}

// The result is generally not of unit length, even between two unit quaternions.
static kvQuat Blend(const kvQuat& a, const kvQuat& b, float v, float u)
{
    return {v * a.x + u * b.x, v * a.y + u * b.y, v * a.z + u * b.z, v * a.w + u * b.w};
}

// The cursor walk and blend of both linear tracks. The walk never leaves the key array,
// whatever the cursor held or the keys' order.
template <class Key, class Value>
static void SampleKeys(const kvArray<Key>& keys, float t, Value* out, int32_t* cursor)
{
    int32_t n = keys.count;
    if (n == 0)
        return;
    int32_t i = *cursor;
    // A cursor may be left over from a longer track or never set, so one out of range restarts the
    // search at the first key.
    if (i < 0 || i >= n)
        i = 0;
    // Walking back first handles a time that jumped backwards, as when an animation loops.
    while (i > 0 && keys[i].time > t)
        --i;
    // The <= moves on to a key exactly at t, and among keys with equal times to the last one.
    while (i + 1 < n && keys[i + 1].time <= t)
        ++i;
    *cursor = i;
    const Key& k0 = keys[i];
    // This covers a time before the first key and a time at or past the last, and it also keeps
    // keys[i + 1] below from running off the array.
    if (i + 1 >= n || t < k0.time) {
        *out = k0.value;
        return;
    }
    const Key& k1 = keys[i + 1];
    // Here k0.time <= t < k1.time, so the divisor is above zero. With keys at 0, 10 and 20, time
    // 14 and cursor 0, the walk stops at key 1 and u is 4 / 10 = 0.4; values 5 and 10 then blend
    // to 0.6 * 5 + 0.4 * 10 = 7.
    float u = (t - k0.time) / (k1.time - k0.time);
    *out = Blend(k0.value, k1.value, 1 - u, u);
}

// Fills keys from a "keys" chunk: as many whole records as the chunk holds. A chunk that
// cannot be held or read leaves the track empty.
template <class Key>
static void ReadKeys(kvArray<Key>& keys, const kvChunkHeader& header, kvcStorage* storage)
{
    // The smaller of the two sizes counts, and the division drops a partial record: 40 bytes hold
    // two 16-byte vector keys, and 8 bytes are left over.
    uint32_t size = header.size < uint32_t(storage->ChunkBytesLeft()) ? header.size : storage->ChunkBytesLeft();
    int32_t count = int32_t(size / sizeof(Key));
    keys.count = 0;
    if (count == 0)
        return;
    // When the read fails after the resize, the array holds records without valid contents, so the
    // count goes back to zero.
    if (keys.Resize(count) != 0 || storage->Read(keys.data, count * int32_t(sizeof(Key))) != 0)
        keys.count = 0;
}

template <class Key>
static void WriteKeys(const kvArray<Key>& keys, kvcStorage* storage)
{
    storage->WriteChunk(keys.data, keys.count * int32_t(sizeof(Key)), MakeTag("keys"));
}

template <class Key>
static void CopyKeys(kvArray<Key>& keys, const kvArray<Key>& source)
{
    // Resetting the count makes the copy replace the keys already held instead of adding to them.
    keys.count = 0;
    for (const Key& key : source)
        if (keys.Add(key) < 0)
            return;
}

kvcKeysPoint3fLinear::~kvcKeysPoint3fLinear()
{
    keys.Free();
}

kvcClassInfo* kvcKeysPoint3fLinear::GetClass() const
{
    return &Class;
}

int kvcKeysPoint3fLinear::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("keys"))
        return kvcKeys::ReadChunk(header, storage);
    ReadKeys(keys, header, storage);
    return 0;
}

void kvcKeysPoint3fLinear::WriteChunks(kvcStorage* storage)
{
    kvcKeys::WriteChunks(storage);
    WriteKeys(keys, storage);
}

int kvcKeysPoint3fLinear::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcKeys::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassKeysPoint3fLinear))
        return -1;
    CopyKeys(keys, static_cast<kvcKeysPoint3fLinear*>(source)->keys);
    return 0;
}

void kvcKeysPoint3fLinear::Sample(float time, void* value, int32_t* cursor)
{
    SampleKeys(keys, time, static_cast<kvVec3*>(value), cursor);
}

kvcKeysQuatLinear::~kvcKeysQuatLinear()
{
    keys.Free();
}

kvcClassInfo* kvcKeysQuatLinear::GetClass() const
{
    return &Class;
}

int kvcKeysQuatLinear::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("keys"))
        return kvcKeys::ReadChunk(header, storage);
    ReadKeys(keys, header, storage);
    return 0;
}

void kvcKeysQuatLinear::WriteChunks(kvcStorage* storage)
{
    kvcKeys::WriteChunks(storage);
    WriteKeys(keys, storage);
}

int kvcKeysQuatLinear::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcKeys::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassKeysQuatLinear))
        return -1;
    CopyKeys(keys, static_cast<kvcKeysQuatLinear*>(source)->keys);
    return 0;
}

void kvcKeysQuatLinear::Sample(float time, void* value, int32_t* cursor)
{
    SampleKeys(keys, time, static_cast<kvQuat*>(value), cursor);
}
