#include "kvcMultiAnim.h"

#include "kvSceneIO.h"
#include "kvcClock.h"
#include "kvcKeys.h"
#include "kvcNode.h"

static const kvcClassInfo* const kvMultiAnimBases[] = {&kvcNamable::Class};
kvcClassInfo kvcMultiAnim::Class = {kvClassMultiAnim, 1, kvMultiAnimBases, "MultiAnim", kvCreate<kvcMultiAnim>,
                                    nullptr};

kvcMultiAnim::~kvcMultiAnim()
{
    ClearClips();
    nodes.Clear();
}

kvcClassInfo* kvcMultiAnim::GetClass() const
{
    return &Class;
}

void kvcMultiAnim::ClearClips()
{
    for (Clip& clip : clips) {
        kvReleaseRef(clip.clock);
        clip.positions.Clear();
        clip.rotations.Clear();
        clip.positionCursors.Free();
        clip.rotationCursors.Free();
    }
    clips.Free();
}

int32_t kvcMultiAnim::AddClip(kvcClock* clock)
{
    int32_t index = clips.Reserve(1);
    if (index < 0)
        return -1;
    clips.count = index + 1;
    kvAssignRef(clips[index].clock, clock);
    return index;
}

// Replaces the holder's list by the chunk's references, 4 bytes each, in order. Entries
// that do not resolve, name an object of another class or one that reaches the holder
// (an ownership cycle) stay as null so positions are kept.
template <class T>
static void ReadList(kvRefArray<T>& list, const kvChunkHeader& header, kvcStorage* storage, uint32_t id,
                     kvcMultiAnim* holder)
{
    list.PopAll();
    uint32_t count = header.size / 4;
    for (uint32_t i = 0; i < count && storage->ChunkBytesLeft() >= 4; ++i) {
        T* object = ReadReferenceOf<T>(storage, id);
        if (list.Append(object && !object->Reaches(holder) ? object : nullptr) < 0)
            return;
    }
}

static void ZeroCursors(kvArray<int32_t>& cursors, int32_t count)
{
    cursors.count = 0;
    cursors.Resize(count);
}

int kvcMultiAnim::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("node")) {
        ReadList(nodes, header, storage, kvClassNode, this);
        return 0;
    }
    if (header.tag == MakeTag("clok")) {
        auto* clock = ReadReferenceOf<kvcClock>(storage, kvClassClock);
        AddClip(clock);
        return clock ? 0 : -1;
    }
    bool positions = header.tag == MakeTag("posk");
    if (positions || header.tag == MakeTag("rotk")) {
        // A track list before any clock has no clip to fill.
        if (clips.count == 0)
            return 0;
        Clip& clip = clips[clips.count - 1];
        kvRefArray<kvcKeys>& list = positions ? clip.positions : clip.rotations;
        ReadList(list, header, storage, kvClassKeys, this);
        ZeroCursors(positions ? clip.positionCursors : clip.rotationCursors, list.Count());
        return 0;
    }
    return kvcNamable::ReadChunk(header, storage);
}

bool kvcMultiAnim::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcNode* node : nodes)
        if (Search(node, target, search))
            return true;
    return kvcNamable::SearchReferences(target, search);
}

// Writes list as one chunk of registration indices. A null entry is written as an index
// that resolves to nothing (-1), so the entries after it keep their positions.
template <class T>
static void WriteList(const kvRefArray<T>& list, kvcStorage* storage, uint32_t tag)
{
    if (list.Count() == 0)
        return;
    kvArray<int32_t> indices;
    for (T* object : list)
        if (indices.Add(object ? storage->RegisterObject(object) : -1) < 0)
            break;
    storage->WriteChunk(indices.data, indices.count * int32_t(sizeof(int32_t)), tag);
    indices.Free();
}

void kvcMultiAnim::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    WriteList(nodes, storage, MakeTag("node"));
    for (Clip& clip : clips) {
        // "clok" starts a clip: a clip without clock still writes one, naming nothing, so
        // that its tracks do not join the clip before it when read back.
        if (clip.clock) {
            storage->WriteReference(clip.clock, MakeTag("clok"));
        } else {
            int32_t nothing = -1;
            storage->WriteChunk(&nothing, sizeof nothing, MakeTag("clok"));
        }
        WriteList(clip.positions, storage, MakeTag("posk"));
        WriteList(clip.rotations, storage, MakeTag("rotk"));
    }
}

static void CopyCursors(kvArray<int32_t>& cursors, const kvArray<int32_t>& source)
{
    cursors.count = 0;
    for (int32_t cursor : source)
        if (cursors.Add(cursor) < 0)
            return;
}

int kvcMultiAnim::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassMultiAnim))
        return -1;
    auto* other = static_cast<kvcMultiAnim*>(source);
    MapReferenceList(nodes, other->nodes, clone);
    ClearClips();
    for (Clip& from : other->clips) {
        int32_t index = AddClip(MapReference(clone, from.clock));
        if (index < 0)
            break;
        Clip& clip = clips[index];
        MapReferenceList(clip.positions, from.positions, clone);
        MapReferenceList(clip.rotations, from.rotations, clone);
        CopyCursors(clip.positionCursors, from.positionCursors);
        CopyCursors(clip.rotationCursors, from.rotationCursors);
    }
    return 0;
}
