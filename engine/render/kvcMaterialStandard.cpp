/*
 * Loads, saves and clones a material's colours, blend settings, map bindings and textures, and
 * prepares the textures for the device. Bindings and textures are two separate lists paired by
 * position, so the order of the textures must survive every step. FindMap reads the two together
 * to find the texture for a map slot.
 */
#include "kvcMaterialStandard.h"

#include "kvChunkArrays.h"
#include "kvcBaseTexture.h"
#include "kvcClonage.h"
#include "kvcGfx.h"

static const kvcClassInfo* const kvMaterialStandardBases[] = {&kvcMaterial::Class};
kvcClassInfo kvcMaterialStandard::Class = {kvClassMaterialStandard, 1, kvMaterialStandardBases, "MaterialStandard",
    kvCreate<kvcMaterialStandard>, nullptr};

kvcMaterialStandard::~kvcMaterialStandard()
{
    maps.Free();
    textures.Clear();
}

kvcClassInfo* kvcMaterialStandard::GetClass() const
{
    return &Class;
}

int kvcMaterialStandard::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("ambi"): storage->Read(&ambient, 16); return 0;
    case MakeTag("diff"): storage->Read(&diffuse, 16); return 0;
    case MakeTag("spec"): storage->Read(&specular, 16); return 0;
    case MakeTag("blop"): storage->Read(&blendOp, 4); return 0;
    case MakeTag("srcb"): storage->Read(&sourceBlend, 4); return 0;
    case MakeTag("dstb"): storage->Read(&destinationBlend, 4); return 0;
    case MakeTag("ptbi"): storage->Read(&alphaReference, 4); return 0;
    // Bindings may come before or after the textures, since the two lists are not paired until
    // FindMap looks at them.
    case MakeTag("mapi"): kvReadArrayChunk(header, storage, maps); return 0;
    case MakeTag("text"): {
        // A reference to something other than a texture is as unusable as a missing one.
        auto* texture = kvAs<kvcBaseTexture>(storage->ReadReference(), kvClassBaseTexture);
        if (!texture)
            return 1;
        textures.Append(texture);
        return 0;
    }
    default: return kvcMaterial::ReadChunk(header, storage);
    }
}

void kvcMaterialStandard::WriteChunks(kvcStorage* storage)
{
    kvcMaterial::WriteChunks(storage);
    storage->WriteChunk(&ambient, 16, MakeTag("ambi"));
    storage->WriteChunk(&diffuse, 16, MakeTag("diff"));
    storage->WriteChunk(&specular, 16, MakeTag("spec"));
    storage->WriteChunk(&blendOp, 4, MakeTag("blop"));
    storage->WriteChunk(&sourceBlend, 4, MakeTag("srcb"));
    storage->WriteChunk(&destinationBlend, 4, MakeTag("dstb"));
    storage->WriteChunk(&alphaReference, 4, MakeTag("ptbi"));
    if (maps.count > 0)
        kvWriteArrayChunk(storage, maps, MakeTag("mapi"));
    // Written in list order, one chunk each, because ReadChunk appends them as they come and the
    // position selects the binding.
    for (kvcBaseTexture* texture : textures)
        storage->WriteReference(texture, MakeTag("text"));
}

int kvcMaterialStandard::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcMaterial::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassMaterialStandard))
        return -1;
    auto* material = static_cast<kvcMaterialStandard*>(source);
    // Copying onto itself would empty the texture list below before it is read.
    if (material == this)
        return 0;
    ambient = material->ambient;
    diffuse = material->diffuse;
    specular = material->specular;
    blendOp = material->blendOp;
    sourceBlend = material->sourceBlend;
    destinationBlend = material->destinationBlend;
    alphaReference = material->alphaReference;
    // A failure here is returned at the end, after the textures have been copied as well.
    result = kvCopyArray(maps, material->maps);
    textures.PopAll();
    for (kvcBaseTexture* texture : material->textures) {
        kvcReference* mapped = clone->MapObject(texture);
        // When the clone map offers no texture, the copy shares the source's own, so that position
        // i stays filled and still belongs to binding i.
        textures.Append(mapped && IsKindOf(mapped->GetClass(), kvClassBaseTexture)
                ? static_cast<kvcBaseTexture*>(mapped) : texture);
    }
    return result;
}

int kvcMaterialStandard::CreateDeviceObjects(kvcReference*)
{
    if (!kvCurrentGfx)
        return 3;
    for (int32_t i = 0; i < textures.Count(); ++i) {
        kvcBaseTexture* shared = kvCurrentGfx->ShareTexture(textures[i]);
        // A texture without a shared instance keeps its place in the list, and this call makes no
        // device objects for it.
        if (!shared)
            continue;
        textures.Set(i, shared);
        // The result is not collected: one failure does not stop the other textures, and the
        // method still returns 0.
        shared->CreateDeviceObjects(nullptr);
    }
    return 0;
}

int32_t kvcMaterialStandard::FindMap(uint32_t slot) const
{
    // An index counts when both lists have it: with 3 bindings and 2 textures, indices 0 and 1 are
    // searched. A matching binding whose texture is null is passed over, so a later one can still
    // be found.
    int32_t count = maps.count < textures.Count() ? maps.count : textures.Count();
    for (int32_t i = 0; i < count; ++i)
        if (maps[i].slot == slot && textures[i])
            return i;
    return -1;
}
