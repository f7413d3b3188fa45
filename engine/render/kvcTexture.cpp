/*
 * Loads, saves and copies a texture's link to its bitmap. Reading, copying and outside callers all
 * store the pointer through SetBitmap, which keeps the reference count right, and the destructor
 * gives the reference back.
 */
#include "kvcTexture.h"

#include "kvcBitmap.h"
#include "kvcClonage.h"
#include "kvcStorage.h"

static const kvcClassInfo* const kvTextureBases[] = {&kvcBaseTexture::Class};
kvcClassInfo kvcTexture::Class = {kvClassTexture, 1, kvTextureBases, "Texture", kvCreate<kvcTexture>, nullptr};

kvcTexture::~kvcTexture()
{
    kvReleaseRef(bitmap);
}

kvcClassInfo* kvcTexture::GetClass() const
{
    return &Class;
}

void kvcTexture::SetBitmap(kvcBitmap* newBitmap)
{
    kvAssignRef(bitmap, newBitmap);
}

int kvcTexture::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("bmap"))
        return kvcBaseTexture::ReadChunk(header, storage);
    // An object of another class turns into null here, and the chunk then reports 1 instead of 0.
    SetBitmap(kvAs<kvcBitmap>(storage->ReadReference(), kvClassBitmap));
    return bitmap ? 0 : 1;
}

void kvcTexture::WriteChunks(kvcStorage* storage)
{
    kvcBaseTexture::WriteChunks(storage);
    storage->WriteReference(bitmap, MakeTag("bmap"));
}

int kvcTexture::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcBaseTexture::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassTexture))
        return -1;
    // The clone context decides whether this texture gets a copied bitmap or shares the source's.
    SetBitmap(kvAs<kvcBitmap>(clone->MapObject(static_cast<kvcTexture*>(source)->bitmap), kvClassBitmap));
    return 0;
}
