#include "kvcPostGlow.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvPostGlowBases[] = {&kvcPostProcess::Class};
kvcClassInfo kvcPostGlow::Class = {kvClassPostGlow, 1, kvPostGlowBases, "PostGlow", kvCreate<kvcPostGlow>, nullptr};

kvcClassInfo* kvcPostGlow::GetClass() const
{
    return &Class;
}

int kvcPostGlow::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("thrs"): storage->Read(&threshold, 4); return 0;
    case MakeTag("strg"): storage->Read(&strength, 4); return 0;
    case MakeTag("sprd"): storage->Read(&spread, 4); return 0;
    case MakeTag("redu"): storage->Read(&reduction, 4); return 0;
    default: return kvcPostProcess::ReadChunk(header, storage);
    }
}

void kvcPostGlow::WriteChunks(kvcStorage* storage)
{
    kvcPostProcess::WriteChunks(storage);
    storage->WriteChunk(&threshold, 4, MakeTag("thrs"));
    storage->WriteChunk(&strength, 4, MakeTag("strg"));
    storage->WriteChunk(&spread, 4, MakeTag("sprd"));
    storage->WriteChunk(&reduction, 4, MakeTag("redu"));
}

int kvcPostGlow::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    if (int result = kvcPostProcess::CopyFrom(source, clone); result != 0)
        return result;
    auto* glow = kvAs<kvcPostGlow>(source, kvClassPostGlow);
    if (!glow)
        return -1;
    threshold = glow->threshold;
    strength = glow->strength;
    spread = glow->spread;
    reduction = glow->reduction;
    return 0;
}
