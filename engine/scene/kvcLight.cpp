/*
 * Adds the stored data of each light kind to the node: a colour for every light, an attenuation
 * pair for point lights and a cone for spots. Each override deals with its own tag or field and
 * leaves the rest to its direct base, so a spot passes through the omni, light and node levels in
 * turn. The lighting itself is not computed here; these classes carry the data.
 */
#include "kvcLight.h"

#include "kvSceneIO.h"

#include <cstring>

static const kvcClassInfo* const kvLightBases[] = {&kvcNode::Class};
kvcClassInfo kvcLight::Class = {kvClassLight, 1, kvLightBases, "Light", kvCreate<kvcLight>, nullptr};
static const kvcClassInfo* const kvLightKindBases[] = {&kvcLight::Class};
kvcClassInfo kvcLightDirectional::Class = {kvClassLightDirectional, 1, kvLightKindBases, "LightDirectional",
                                           kvCreate<kvcLightDirectional>, nullptr};
kvcClassInfo kvcLightOmni::Class = {kvClassLightOmni, 1, kvLightKindBases, "LightOmni", kvCreate<kvcLightOmni>,
                                    nullptr};
// A spot derives from the omni light, so a test for kvClassLightOmni accepts spots too; code that
// must tell them apart has to compare the exact class.
static const kvcClassInfo* const kvLightSpotBases[] = {&kvcLightOmni::Class};
kvcClassInfo kvcLightSpot::Class = {kvClassLightSpot, 1, kvLightSpotBases, "LightSpot", kvCreate<kvcLightSpot>,
                                    nullptr};

kvcClassInfo* kvcLight::GetClass() const
{
    return &Class;
}

int kvcLight::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    // A light that adds no fields, such as the directional one, gets its colour through this
    // override unchanged.
    if (header.tag != MakeTag("colr"))
        return kvcNode::ReadChunk(header, storage);
    ReadField(storage, colour);
    return 0;
}

void kvcLight::WriteChunks(kvcStorage* storage)
{
    kvcNode::WriteChunks(storage);
    storage->WriteChunk(&colour, sizeof colour, MakeTag("colr"));
}

int kvcLight::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNode::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // This accepts any kind of light, so a directional light can take its colour from a spot.
    if (!IsKindOf(source->GetClass(), kvClassLight))
        return -1;
    colour = static_cast<kvcLight*>(source)->colour;
    return 0;
}

kvcClassInfo* kvcLightDirectional::GetClass() const
{
    return &Class;
}

kvcClassInfo* kvcLightOmni::GetClass() const
{
    return &Class;
}

int kvcLightOmni::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("atte"))
        return kvcLight::ReadChunk(header, storage);
    ReadField(storage, attenuation);
    return 0;
}

void kvcLightOmni::WriteChunks(kvcStorage* storage)
{
    kvcLight::WriteChunks(storage);
    // Without the flag the pair is left out of the storage, while CopyFrom copies it regardless of
    // the flag.
    if (flags & kvLightAttenuation)
        storage->WriteChunk(attenuation, sizeof attenuation, MakeTag("atte"));
}

int kvcLightOmni::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcLight::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassLightOmni))
        return -1;
    std::memcpy(attenuation, static_cast<kvcLightOmni*>(source)->attenuation, sizeof attenuation);
    return 0;
}

kvcClassInfo* kvcLightSpot::GetClass() const
{
    return &Class;
}

int kvcLightSpot::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("spot"))
        return kvcLightOmni::ReadChunk(header, storage);
    ReadField(storage, cone);
    return 0;
}

void kvcLightSpot::WriteChunks(kvcStorage* storage)
{
    // Base chunks go first, which puts the colour ahead of the cone.
    kvcLightOmni::WriteChunks(storage);
    storage->WriteChunk(cone, sizeof cone, MakeTag("spot"));
}

int kvcLightSpot::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcLightOmni::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // The check comes after the base copy. Copying from a plain omni light therefore returns -1
    // with the colour and attenuation already taken over and the cone unchanged.
    if (!IsKindOf(source->GetClass(), kvClassLightSpot))
        return -1;
    std::memcpy(cone, static_cast<kvcLightSpot*>(source)->cone, sizeof cone);
    return 0;
}
