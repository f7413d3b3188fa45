// kvcLines: an object that draws coloured 3D line segments held in memory. The live
// segments sit in a chain of blocks after a header block; whoever changes them sets flag
// bit 5 (kvLinesChanged), the next PrepareRender flattens the chain into one array (the
// render copy) and the next Render hands that array to the line mesh once. The live
// segments are stored with the object ("segs"), so that a container can carry lines.
#pragma once

#include "kvcMeshLines.h"
#include "kvcObject.h"

// One block of the segment chain; a block owns its records and the blocks after it.
struct kvLineBlock {
    kvLineSegment* segments;
    int32_t capacity;
    int32_t count;
    int32_t reserved;
    kvLineBlock* next;
};

class kvcLines : public kvcObject {
public:
    static kvcClassInfo Class;

    // Gives the object its line mesh, created through the class registry.
    kvcLines();
    ~kvcLines() override;

    kvcClassInfo* GetClass() const override;
    // As kvcObject, except that a "mesh" that does not resolve keeps the line mesh the
    // object has (a line object always has one to draw with); "segs" appends a block of
    // size / 28 segment records.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    // The object's chunks, then one "segs" with every live segment in chain order (none
    // without segments).
    void WriteChunks(kvcStorage* storage) override;
    // The object's copy, then a copy of the source's live segments.
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Render side: uploads the segments to the line mesh in the frame they changed.
    void Render(kvcScene* scene, const kvPlane* frustumPlanes) override;

    // Main thread: appends a block holding a copy of count segments after the last one
    // and marks the change. 0, or -1 when the block cannot be allocated.
    int AppendSegments(const kvLineSegment* source, int32_t count);
    // Main thread: frees every block after the header and marks the change.
    void ClearSegments();

    // The header of the chain: its own segments are never drawn.
    kvLineBlock blocks = {nullptr, 0, 0, 0, nullptr};
    // Render copy: the chained blocks' segments in chain order.
    kvArray<kvLineSegment> segments;

protected:
    // Main thread, at the frame hand-over: the object's copy, then, when the segments
    // changed, the flattened segments (and bit 5 cleared in the live flags).
    void PrepareOwnRender() override;

private:
    void Flatten();
    int ReadSegments(kvcStorage* storage);
};
