// Folded tracks: wrap a linear track of the same value type and, when the fold switch is
// on, subtract its overall drift so that the value at the last key equals the value at
// the first and the track loops without a jump.
#pragma once

#include "kvcKeys.h"

class kvcKeysFold : public kvcKeys {
public:
    static kvcClassInfo Class;

    ~kvcKeysFold() override;

    kvcClassInfo* GetClass() const override;
    // "keys": the reference to the inner track; 1 when it does not resolve.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Nonzero switches drift removal on, 0 off.
    virtual void SetFold(int32_t on);
    // Fills value (a kvVec3 or a kvQuat, by class) with the drift over one full pass.
    virtual void* GetFoldDelta(void* value) = 0;

    kvcKeys* GetInner() const { return inner; }

protected:
    kvcKeys* inner = nullptr; // counted reference
    int32_t fold = 0;
    // Delta and slope are derived from the inner track's keys when first needed: a
    // container may hold the fold's record before the inner track's, whose keys are then
    // still empty when the fold reads its reference.
    bool driftKnown = false;
};

class kvcKeysPoint3fLinearFold : public kvcKeysFold {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // "keys": the inner track; 1 when it does not resolve or is not a kvcKeysPoint3fLinear.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Without an inner track nothing is written.
    void Sample(float time, void* value, int32_t* cursor) override;
    void* GetFoldDelta(void* value) override;

    // Wraps track, whose keys give delta and slope; a track that is not a
    // kvcKeysPoint3fLinear leaves the folded track empty. 0, or -1 then.
    int SetInner(kvcKeys* track);

    kvVec3 delta = {0, 0, 0};
    kvVec3 slope = {0, 0, 0};

private:
    void KnowDrift();
};

class kvcKeysQuatLinearFold : public kvcKeysFold {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // "keys": the inner track; 1 when it does not resolve or is not a kvcKeysQuatLinear.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    void Sample(float time, void* value, int32_t* cursor) override;
    void* GetFoldDelta(void* value) override;

    // Wraps track, whose keys give delta and slope; a track that is not a
    // kvcKeysQuatLinear leaves the folded track empty. 0, or -1 then.
    int SetInner(kvcKeys* track);

    kvQuat delta = {0, 0, 0, 0};
    kvQuat slope = {0, 0, 0, 0};

private:
    void KnowDrift();
};
