/*
 * Stores the settings of a glow pass and works out the strength to draw with. Once per frame
 * PrepareRender passes the clock's current frame to StrengthAt, which dims the glow after a hit,
 * and keeps the result in drawnStrength. Without a clock the hits have no effect.
 */
#include "kvcPostGlow.h"

#include "kvChunkArrays.h"
#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcStorage.h"

static const kvcClassInfo* const kvPostGlowBases[] = {&kvcPostProcess::Class};
kvcClassInfo kvcPostGlow::Class = {kvClassPostGlow, 1, kvPostGlowBases, "PostGlow", kvCreate<kvcPostGlow>, nullptr};

kvcPostGlow::~kvcPostGlow()
{
    hits.Free();
    kvReleaseRef(clock);
}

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
    case MakeTag("hits"): kvReadArrayChunk(header, storage, hits); return 0;
    case MakeTag("rest"): storage->Read(&rest, 4); return 0;
    case MakeTag("clok"): {
        auto* read = kvAs<kvcClock>(storage->ReadReference(), kvClassClock);
        kvAssignRef(clock, read);
        return read ? 0 : 1;
    }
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
    // The rest length matters only together with hits, so without them it is not stored and a
    // reloaded pass keeps the default 0.
    if (hits.count > 0) {
        kvWriteArrayChunk(storage, hits, MakeTag("hits"));
        storage->WriteChunk(&rest, 4, MakeTag("rest"));
    }
    if (clock)
        storage->WriteReference(clock, MakeTag("clok"));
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
    rest = glow->rest;
    kvAssignRef(clock, kvAs<kvcClock>(clone->MapObject(glow->clock), kvClassClock));
    // The hits come last, so a failed copy is reported after the other settings have already been
    // taken over.
    return kvCopyArray(hits, glow->hits);
}

float kvcPostGlow::StrengthAt(float frame) const
{
    // A separate flag marks that a hit was found, since frame 0 is itself a valid hit. The whole
    // list is searched, so the hits need not be sorted.
    bool hit = false;
    float latest = 0;
    for (float h : hits)
        if (h <= frame && (!hit || h > latest)) {
            latest = h;
            hit = true;
        }
    // Full strength applies before the first hit and once the rest is over; a rest of 0 leaves
    // here too, before the division.
    if (!hit || !(rest > 0) || frame - latest >= rest)
        return strength;
    // With strength 1.5, a hit at 100 and rest 20, frame 100 gives 0 and frame 105 gives 1.5 * 5 /
    // 20 = 0.375.
    return strength * (frame - latest) / rest;
}

void kvcPostGlow::PrepareRender()
{
    drawnStrength = clock ? StrengthAt(clock->currentFrame) : strength;
}
