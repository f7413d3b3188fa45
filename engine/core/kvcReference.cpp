#include "kvcReference.h"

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
