/*
 * Implements the base track and the two constant tracks, whose Sample returns the stored value
 * whatever the time and leaves the cursor alone. Reading and copying go through two templates
 * shared by the vector and the quaternion class, which differ in value type and class id. The two
 * predicates at the top tell callers which value type a track writes through the untyped pointer
 * of Sample.
 */
#include "kvcKeys.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvKeysBases[] = {&kvcReference::Class};
kvcClassInfo kvcKeys::Class = {kvClassKeys, 1, kvKeysBases, "Keys", kvCreate<kvcKeys>, nullptr};

static const kvcClassInfo* const kvKeysConstantBases[] = {&kvcKeys::Class};
kvcClassInfo kvcKeysPoint3f::Class = {kvClassKeysPoint3f, 1, kvKeysConstantBases, "KeysPoint3f",
                                      kvCreate<kvcKeysPoint3f>, nullptr};
kvcClassInfo kvcKeysQuat::Class = {kvClassKeysQuat, 1, kvKeysConstantBases, "KeysQuat", kvCreate<kvcKeysQuat>,
                                   nullptr};

kvcClassInfo* kvcKeys::GetClass() const
{
    return &Class;
}

// Leaves the output untouched, so a caller that may hold a plain kvcKeys must fill it beforehand.
void kvcKeys::Sample(float, void*, int32_t*) {}

bool IsPoint3fTrack(const kvcClassInfo* record)
{
    // The three ids are listed one by one because these classes have no common base narrower than
    // kvcKeys. A new vector track that derives from none of them has to be added here.
    return IsKindOf(record, kvClassKeysPoint3f) || IsKindOf(record, kvClassKeysPoint3fLinear) ||
           IsKindOf(record, kvClassKeysPoint3fLinearFold);
}

bool IsQuatTrack(const kvcClassInfo* record)
{
    return IsKindOf(record, kvClassKeysQuat) || IsKindOf(record, kvClassKeysQuatLinear) ||
           IsKindOf(record, kvClassKeysQuatLinearFold);
}

// The constant tracks share everything but the value type.
template <class Track, class Value>
static int ReadConstant(Track* track, const kvChunkHeader& header, kvcStorage* storage)
{
    // The call is qualified because an unqualified ReadChunk would dispatch back to the derived
    // override and recurse without end.
    if (header.tag != MakeTag("key "))
        return track->kvcKeys::ReadChunk(header, storage);
    // Reading into a local keeps the old value when the read fails; the chunk counts as handled
    // either way.
    Value read;
    if (storage->Read(&read, sizeof read) == 0)
        track->value = read;
    return 0;
}

template <class Track>
static int CopyConstant(Track* track, kvcReference* source, kvcClonage* clone, uint32_t id)
{
    int result = track->kvcKeys::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // A linear track is refused here although it yields the same value type, since it has no
    // constant value to copy.
    if (!IsKindOf(source->GetClass(), id))
        return -1;
    track->value = static_cast<Track*>(source)->value;
    return 0;
}

kvcClassInfo* kvcKeysPoint3f::GetClass() const
{
    return &Class;
}

int kvcKeysPoint3f::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    return ReadConstant<kvcKeysPoint3f, kvVec3>(this, header, storage);
}

void kvcKeysPoint3f::WriteChunks(kvcStorage* storage)
{
    kvcKeys::WriteChunks(storage);
    storage->WriteChunk(&value, sizeof value, MakeTag("key "));
}

int kvcKeysPoint3f::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    return CopyConstant(this, source, clone, kvClassKeysPoint3f);
}

void kvcKeysPoint3f::Sample(float, void* out, int32_t*)
{
    *static_cast<kvVec3*>(out) = value;
}

kvcClassInfo* kvcKeysQuat::GetClass() const
{
    return &Class;
}

int kvcKeysQuat::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    return ReadConstant<kvcKeysQuat, kvQuat>(this, header, storage);
}

void kvcKeysQuat::WriteChunks(kvcStorage* storage)
{
    kvcKeys::WriteChunks(storage);
    storage->WriteChunk(&value, sizeof value, MakeTag("key "));
}

int kvcKeysQuat::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    return CopyConstant(this, source, clone, kvClassKeysQuat);
}

void kvcKeysQuat::Sample(float, void* out, int32_t*)
{
    *static_cast<kvQuat*>(out) = value;
}
