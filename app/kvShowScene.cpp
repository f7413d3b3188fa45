/*
 * Turns container bytes into a scene with at least one clock, then links a bitmap, texture and
 * picture into that scene's frame list. Loading comes first, since the overlay needs the scene it
 * returns.
 */
#include "kvShowScene.h"

#include "kvClassIds.h"
#include "kvLoadContainer.h"
#include "kvcBitmap.h"
#include "kvcClassInfo.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcFramePicture.h"
#include "kvcScene.h"
#include "kvcTexture.h"

namespace {

template <class T>
T* Create(uint32_t id)
{
    // The cast is unchecked, so the id must name class T; a null result stays null for the caller
    // to test.
    return static_cast<T*>(CreateObject(id));
}

} // namespace

kvcScene* kvLoadShowScene(const kvShowBlock& container)
{
    kvcReference* root = kvLoadContainer(container.bytes.data(), container.bytes.size());
    // The timeline reads clocks[0] without testing it, so a scene with no clock is turned down
    // here.
    auto* scene = kvAs<kvcScene>(root, kvClassScene);
    if (scene && scene->clocks.Count() > 0)
        return scene;
    if (root)
        root->Release();
    return nullptr;
}

int kvAddOverlay(kvcScene* scene, const kvShowBlock& image)
{
    // A show of its own may have no overlay.
    if (image.bytes.empty())
        return 0;
    auto* bitmap = Create<kvcBitmap>(kvClassBitmap);
    auto* texture = Create<kvcTexture>(kvClassTexture);
    auto* picture = Create<kvcFramePicture>(kvClassFramePicture);
    if (!bitmap || !texture || !picture)
        return -1;
    // These references keep the objects alive while they are linked; the releases below give them
    // up once the scene's list has the picture.
    bitmap->AddRef();
    texture->AddRef();
    picture->AddRef();
    bitmap->SetName(image.name.c_str());
    bitmap->bytes.AppendBytes(image.bytes.data(), int32_t(image.bytes.size()));
    bitmap->flags = kvBitmapEncoded;
    texture->SetBitmap(bitmap);
    texture->SetName("overlay");
    picture->SetTexture(texture);
    // The whole viewport at depth 0, filled (not sized by its texture), filtered and
    // blended over the scene.
    picture->bounds = {0, 0, 0, 1, 1, 0};
    picture->flags = (picture->flags & ~kvFrameSizeFromTexture) | kvFrameBilinear | kvFrameBlend;
    scene->frames.AddUnique(picture);
    picture->Release();
    texture->Release();
    bitmap->Release();
    return 0;
}
