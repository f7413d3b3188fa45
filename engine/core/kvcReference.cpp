#include "kvcReference.h"

#include <atomic>

kvcClassInfo kvcReference::Class = {kvClassReference, 0, nullptr, "Reference", kvCreate<kvcReference>, nullptr};

kvcClassInfo* kvcReference::GetClass() const
{
    return &Class;
}

int kvcReference::ReadChunk(const kvChunkHeader&, kvcStorage*)
{
    return -1;
}

void kvcReference::WriteChunks(kvcStorage*) {}

int kvcReference::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    return source && clone ? 0 : -1;
}

void kvcReference::AddRef()
{
    ++refCount;
}

void kvcReference::Release()
{
    if (--refCount <= 0)
        delete this;
}

bool kvcReference::Reaches(const kvcReference* target)
{
    static std::atomic<uint32_t> searches{0};
    uint32_t search = ++searches;
    // Objects never searched carry mark 0: a wrapped counter skips it.
    if (search == 0)
        search = ++searches;
    return Search(this, target, search);
}

bool kvcReference::SearchReferences(const kvcReference*, uint32_t)
{
    return false;
}

bool kvcReference::Search(kvcReference* object, const kvcReference* target, uint32_t search)
{
    if (object == target)
        return true;
    if (!object || object->searchMark == search)
        return false;
    object->searchMark = search;
    return object->SearchReferences(target, search);
}
