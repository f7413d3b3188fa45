// Linear tracks: timed keys, sorted by increasing time, interpolated linearly between
// neighbours. The caller keeps a cursor per track (the key that began the last segment
// found), so a time that advances a little each frame costs one or two comparisons.
#pragma once

#include "kvArray.h"
#include "kvcKeys.h"

// Key records, stored in a "keys" chunk exactly as in memory.
struct kvKeyPoint3f {
    float time;
    kvVec3 value;
};
struct kvKeyQuat {
    float time;
    kvQuat value;
};
static_assert(sizeof(kvKeyPoint3f) == 16 && sizeof(kvKeyQuat) == 20, "stored key records");

class kvcKeysPoint3fLinear : public kvcKeys {
public:
    static kvcClassInfo Class;

    ~kvcKeysPoint3fLinear() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Outside the keys (before the first or at and after the last) the nearest end key's
    // value; nothing is written for a track without keys.
    void Sample(float time, void* value, int32_t* cursor) override;

    kvArray<kvKeyPoint3f> keys;
};

class kvcKeysQuatLinear : public kvcKeys {
public:
    static kvcClassInfo Class;

    ~kvcKeysQuatLinear() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Blends component by component (no normalisation, no slerp); outside the keys as for
    // kvcKeysPoint3fLinear.
    void Sample(float time, void* value, int32_t* cursor) override;

    kvArray<kvKeyQuat> keys;
};
