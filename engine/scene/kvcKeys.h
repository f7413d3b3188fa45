// Keyframe tracks: turn a time (in frames of the driving clock) into a value, a kvVec3
// for positions and scales or a kvQuat for rotations.
//
// kvcKeys is the base of every track; kvcKeysPoint3f and kvcKeysQuat hold one constant
// value. The linear and folded tracks are in kvcKeysLinear.h and kvcKeysFold.h.
#pragma once

#include "kvMatrix.h"
#include "kvcReference.h"

#include <cstdint>

class kvcKeys : public kvcReference {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    // Writes the value at time into *value (a kvVec3 or a kvQuat, by class). cursor is the
    // caller's search position in the keys (in/out); constant tracks ignore it. The base
    // track writes nothing.
    virtual void Sample(float time, void* value, int32_t* cursor);
};

class kvcKeysPoint3f : public kvcKeys {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    void Sample(float time, void* value, int32_t* cursor) override;

    kvVec3 value = {0, 0, 0};
};

class kvcKeysQuat : public kvcKeys {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    void Sample(float time, void* value, int32_t* cursor) override;

    kvQuat value = {0, 0, 0, 0};
};

// Whether a track of class record samples into a kvVec3 (positions, scales) or a kvQuat.
bool IsPoint3fTrack(const kvcClassInfo* record);
bool IsQuatTrack(const kvcClassInfo* record);
