// kvcMultiAnim: several animation clips over one fixed set of nodes. Each clip has its
// own clock and, per node, a position and a rotation track. It is loaded, written and
// copied; nothing in the engine applies it to the nodes yet.
#pragma once

#include "kvArray.h"
#include "kvcNamable.h"

class kvcClock;
class kvcKeys;
class kvcNode;

class kvcMultiAnim : public kvcNamable {
public:
    static kvcClassInfo Class;

    // One clip; it owns its arrays (the multi-animation frees them).
    struct Clip {
        kvcClock* clock;                 // counted reference
        kvRefArray<kvcKeys> positions;   // one per node, in node order
        kvRefArray<kvcKeys> rotations;   // one per node, in node order
        kvArray<int32_t> positionCursors;
        kvArray<int32_t> rotationCursors;
    };

    ~kvcMultiAnim() override;

    kvcClassInfo* GetClass() const override;
    // "node", "posk", "rotk" hold whole lists (entries that do not resolve, or name an
    // object reaching the multi-animation, stay as null); "clok" starts a new clip (-1
    // when its clock does not resolve, the clip is added all the same).
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Appends an empty clip driven by clock; its index or -1.
    int32_t AddClip(kvcClock* clock);

    kvRefArray<kvcNode> nodes;
    kvArray<Clip> clips;

protected:
    // The nodes.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;

private:
    void ClearClips();
};
