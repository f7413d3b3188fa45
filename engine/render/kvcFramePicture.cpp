/*
 * Gives a frame a counted texture reference with a scale and a crop, and carries them through
 * loading, saving, cloning and hand-over. Each change of texture goes through SetTexture, and the
 * destructor releases the last one. Scale and crop get render twins, while the texture is
 * exchanged for the device's shared instance in CreateDeviceObjects.
 */
#include "kvcFramePicture.h"

#include "kvcBaseTexture.h"
#include "kvcClonage.h"
#include "kvcGfx.h"
#include "kvcStorage.h"

static const kvcClassInfo* const kvFramePictureBases[] = {&kvcFrame::Class};
kvcClassInfo kvcFramePicture::Class = {kvClassFramePicture, 1, kvFramePictureBases, "FramePicture",
    kvCreate<kvcFramePicture>, nullptr};

kvcFramePicture::kvcFramePicture()
{
    // Replaces the base's flags, so a new picture is unblended and point sampled.
    flags = kvFrameSizeFromTexture;
}

kvcFramePicture::~kvcFramePicture()
{
    kvReleaseRef(texture);
}

kvcClassInfo* kvcFramePicture::GetClass() const
{
    return &Class;
}

void kvcFramePicture::SetTexture(kvcBaseTexture* newTexture)
{
    kvAssignRef(texture, newTexture);
}

int kvcFramePicture::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("text"):
        // A missing or non-texture reference leaves the texture null, and the chunk reports 1.
        SetTexture(kvAs<kvcBaseTexture>(storage->ReadReference(), kvClassBaseTexture));
        return texture ? 0 : 1;
    case MakeTag("scal"): storage->Read(&scale, 8); return 0;
    case MakeTag("crop"): storage->Read(&crop, 16); return 0;
    default: return kvcFrame::ReadChunk(header, storage);
    }
}

void kvcFramePicture::WriteChunks(kvcStorage* storage)
{
    kvcFrame::WriteChunks(storage);
    storage->WriteReference(texture, MakeTag("text"));
    storage->WriteChunk(&scale, 8, MakeTag("scal"));
    storage->WriteChunk(&crop, 16, MakeTag("crop"));
}

int kvcFramePicture::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcFrame::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassFramePicture))
        return -1;
    auto* picture = static_cast<kvcFramePicture*>(source);
    SetTexture(kvAs<kvcBaseTexture>(clone->MapObject(picture->texture), kvClassBaseTexture));
    scale = picture->scale;
    crop = picture->crop;
    return 0;
}

void kvcFramePicture::PrepareRender()
{
    renderScale = scale;
    renderCrop = crop;
    kvcFrame::PrepareRender();
}

int kvcFramePicture::CreateDeviceObjects(kvcReference*)
{
    if (!texture)
        return 0;
    if (!kvCurrentGfx)
        return 3;
    // The swap comes first so that device objects are made on the shared instance. A null result
    // drops the texture and still returns 0.
    SetTexture(kvCurrentGfx->ShareTexture(texture));
    return texture ? texture->CreateDeviceObjects(nullptr) : 0;
}
