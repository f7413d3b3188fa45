// kvcControl: the abstract animation controller of a node, driven by the current frame
// of its clock. kvcPosRotScl is the concrete one.
#pragma once

#include "kvcClock.h"
#include "kvcReference.h"

class kvcNode;

class kvcControl : public kvcReference {
public:
    static kvcClassInfo Class;

    ~kvcControl() override;

    kvcClassInfo* GetClass() const override;
    // "clok": the clock; 1 when the reference does not resolve.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Rewrites the node's local matrix for the clock's current frame. Main thread.
    virtual void Animate(kvcNode* node) = 0;

    void SetClock(kvcClock* newClock) { kvAssignRef(clock, newClock); }
    kvcClock* GetClock() const { return clock; }

protected:
    kvcClock* clock = nullptr; // counted reference
};
