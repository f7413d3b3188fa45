/*
 * Saves, loads and copies the description of a render target, namely its format and size. No
 * pixels or device surfaces are handled here. A chunk that is absent from the file leaves its
 * field at the default set in the header.
 */
#include "kvcTextureRender.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvTextureRenderBases[] = {&kvcBaseTexture::Class};
kvcClassInfo kvcTextureRender::Class = {kvClassTextureRender, 1, kvTextureRenderBases, "TextureRender",
    kvCreate<kvcTextureRender>, nullptr};

kvcClassInfo* kvcTextureRender::GetClass() const
{
    return &Class;
}

int kvcTextureRender::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    // The three fields are read as raw 4-byte values with no range check, so whoever creates the
    // target gets the numbers as stored.
    case MakeTag("fmt "): storage->Read(&format, 4); return 0;
    case MakeTag("widt"): storage->Read(&width, 4); return 0;
    case MakeTag("heig"): storage->Read(&height, 4); return 0;
    default: return kvcBaseTexture::ReadChunk(header, storage);
    }
}

void kvcTextureRender::WriteChunks(kvcStorage* storage)
{
    kvcBaseTexture::WriteChunks(storage);
    storage->WriteChunk(&format, 4, MakeTag("fmt "));
    storage->WriteChunk(&width, 4, MakeTag("widt"));
    storage->WriteChunk(&height, 4, MakeTag("heig"));
}

int kvcTextureRender::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcBaseTexture::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassTextureRender))
        return -1;
    // Plain values need no self-copy test: assigning a field to itself changes nothing.
    auto* texture = static_cast<kvcTextureRender*>(source);
    format = texture->format;
    width = texture->width;
    height = texture->height;
    return 0;
}
