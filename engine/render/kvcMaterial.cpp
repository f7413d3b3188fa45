/*
 * Carries a material's flag word through loading, saving and cloning, and leaves the rest to the
 * named base. Derived materials chain to these methods, so the base data is written and copied
 * before theirs.
 */
#include "kvcMaterial.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvMaterialBases[] = {&kvcNamable::Class, &kvcRenderable::Class};
kvcClassInfo kvcMaterial::Class = {kvClassMaterial, 2, kvMaterialBases, "Material", kvCreate<kvcMaterial>, nullptr};

kvcClassInfo* kvcMaterial::GetClass() const
{
    return &Class;
}

int kvcMaterial::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("flag"))
        return kvcNamable::ReadChunk(header, storage);
    storage->Read(&flags, 4);
    return 0;
}

void kvcMaterial::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    storage->WriteChunk(&flags, 4, MakeTag("flag"));
}

int kvcMaterial::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // Tested before the cast below; a source that is no material gives -1 and leaves the flags
    // unchanged.
    if (!IsKindOf(source->GetClass(), kvClassMaterial))
        return -1;
    flags = static_cast<kvcMaterial*>(source)->flags;
    return 0;
}
