/*
 * Holds the clock shared by the controllers derived from this class and carries it through
 * loading, saving and copying. The clock is a counted reference: kvAssignRef replaces it and the
 * destructor gives it up.
 */
#include "kvcControl.h"

#include "kvSceneIO.h"
#include "kvcClock.h"

static const kvcClassInfo* const kvControlBases[] = {&kvcReference::Class};
// The creator slot is null because Animate is pure virtual, so no plain kvcControl can be made.
kvcClassInfo kvcControl::Class = {kvClassControl, 1, kvControlBases, "Control", nullptr, nullptr};

kvcControl::~kvcControl()
{
    kvReleaseRef(clock);
}

kvcClassInfo* kvcControl::GetClass() const
{
    return &Class;
}

int kvcControl::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("clok"))
        return kvcReference::ReadChunk(header, storage);
    auto* read = ReadReferenceOf<kvcClock>(storage, kvClassClock);
    // An unresolved reference also lands here, so null replaces the clock held before.
    kvAssignRef(clock, read);
    return read ? 0 : 1;
}

void kvcControl::WriteChunks(kvcStorage* storage)
{
    kvcReference::WriteChunks(storage);
    storage->WriteReference(clock, MakeTag("clok"));
}

int kvcControl::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcReference::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassControl))
        return -1;
    kvAssignRef(clock, MapReference(clone, static_cast<kvcControl*>(source)->clock));
    return 0;
}
