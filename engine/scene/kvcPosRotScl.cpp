/*
 * Samples three keyframe tracks at the clock's current frame and writes the result into a node's
 * local matrix. Loading goes through the same setters that callers use, so a track of the wrong
 * value type is turned away in one place, SetTrack. The tracks are held through kvAssignRef and
 * given back in the destructor. Animate writes nothing until the clock and the three tracks are
 * all present.
 */
#include "kvcPosRotScl.h"

#include "kvSceneIO.h"
#include "kvcClock.h"
#include "kvcKeys.h"
#include "kvcNode.h"

static const kvcClassInfo* const kvPosRotSclBases[] = {&kvcControl::Class};
kvcClassInfo kvcPosRotScl::Class = {kvClassPosRotScl, 1, kvPosRotSclBases, "PosRotScl", kvCreate<kvcPosRotScl>,
                                    nullptr};

kvcPosRotScl::~kvcPosRotScl()
{
    kvReleaseRef(position);
    kvReleaseRef(rotation);
    kvReleaseRef(scale);
}

kvcClassInfo* kvcPosRotScl::GetClass() const
{
    return &Class;
}

// Stores track in slot when it samples the value type the channel needs.
static int SetTrack(kvcKeys*& slot, kvcKeys* track, bool (*fits)(const kvcClassInfo*))
{
    // A null track takes the same path as a misfit: the slot ends up null and the caller gets -1,
    // so emptying a channel on purpose also returns -1.
    bool ok = track && fits(track->GetClass());
    kvAssignRef(slot, ok ? track : nullptr);
    return ok ? 0 : -1;
}

int kvcPosRotScl::SetPosition(kvcKeys* track)
{
    return SetTrack(position, track, IsPoint3fTrack);
}

int kvcPosRotScl::SetRotation(kvcKeys* track)
{
    return SetTrack(rotation, track, IsQuatTrack);
}

int kvcPosRotScl::SetScale(kvcKeys* track)
{
    return SetTrack(scale, track, IsPoint3fTrack);
}

int kvcPosRotScl::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    // The tag picks the setter first; an unknown tag goes to the base before any reference is read
    // from the storage.
    int (kvcPosRotScl::*set)(kvcKeys*) = nullptr;
    if (header.tag == MakeTag("posk"))
        set = &kvcPosRotScl::SetPosition;
    else if (header.tag == MakeTag("rotk"))
        set = &kvcPosRotScl::SetRotation;
    else if (header.tag == MakeTag("sclk"))
        set = &kvcPosRotScl::SetScale;
    else
        return kvcControl::ReadChunk(header, storage);
    return (this->*set)(ReadReferenceOf<kvcKeys>(storage, kvClassKeys)) == 0 ? 0 : 1;
}

void kvcPosRotScl::WriteChunks(kvcStorage* storage)
{
    kvcControl::WriteChunks(storage);
    storage->WriteReference(position, MakeTag("posk"));
    storage->WriteReference(rotation, MakeTag("rotk"));
    storage->WriteReference(scale, MakeTag("sclk"));
}

int kvcPosRotScl::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcControl::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassPosRotScl))
        return -1;
    auto* other = static_cast<kvcPosRotScl*>(source);
    kvAssignRef(position, MapReference(clone, other->position));
    kvAssignRef(rotation, MapReference(clone, other->rotation));
    kvAssignRef(scale, MapReference(clone, other->scale));
    // The cursors belong to the controller, not to the track, so controllers that share a track do
    // not disturb each other's search.
    positionCursor = other->positionCursor;
    rotationCursor = other->rotationCursor;
    scaleCursor = other->scaleCursor;
    return 0;
}

void kvcPosRotScl::Animate(kvcNode* node)
{
    if (!clock || !position || !rotation || !scale)
        return;
    float t = clock->currentFrame;
    kvVec3 p = {0, 0, 0};
    kvQuat q = {0, 0, 0, 1};
    kvVec3 s = {1, 1, 1};
    position->Sample(t, &p, &positionCursor);
    rotation->Sample(t, &q, &rotationCursor);
    scale->Sample(t, &s, &scaleCursor);
    kvMatrix r;
    MatrixFromQuat(r, q);
    float* m = node->local.m;
    const float rowScale[3] = {s.x, s.y, s.z};
    // Scaling whole rows applies the scale before the rotation: with scale (2, 1, 1) only m[0],
    // m[1] and m[2] double. Elements 3, 7, 11 and 15 are not written and keep what the node's
    // matrix already held.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[4 * row + col] = r.m[4 * row + col] * rowScale[row];
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
}
