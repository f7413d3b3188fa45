/*
 * Draws one frame at a time around a busy word: RenderScene waits for it to be 0, lets the scene
 * prepare, holds it at 1 during the draw and then clears it. The two free functions at the end
 * wait on the same word through kvCurrentGfx before they touch a renderable's device objects. The
 * shared texture list holds counted references, so a count of 1 means that nothing else uses the
 * texture.
 */
#include "kvcGfx.h"

#include "kvPlatform.h"
#include "kvWaitWord.h"
#include "kvcBaseTexture.h"
#include "kvcBaseTimer.h"
#include "kvcScene.h"

#include <cstring>

static const kvcClassInfo* const kvGfxBases[] = {&kvcReference::Class};
kvcClassInfo kvcGfx::Class = {kvClassGfx, 1, kvGfxBases, "Gfx", kvCreate<kvcGfx>, nullptr};

kvcGfx* kvCurrentGfx = nullptr;

kvcGfx::kvcGfx()
{
    kvAssignRef(timer, static_cast<kvcBaseTimer*>(CreateObject(kvClassWin32Timer)));
    if (timer)
        timer->Start();
}

kvcGfx::~kvcGfx()
{
    // A frame in flight must end before the timer and textures are let go.
    WaitIdle();
    kvReleaseRef(timer);
    sharedTextures.Clear();
}

kvcClassInfo* kvcGfx::GetClass() const
{
    return &Class;
}

void kvcGfx::WaitIdle() const
{
    kvWaitWhileEqual(busy, 1);
}

void kvcGfx::ClearBusy()
{
    busy.store(0, std::memory_order_release);
    kvPlatformWakeAll(busy);
}

void kvcGfx::RenderScene(kvcScene* scene, float* timeOut)
{
    WaitIdle();
    if (timer)
        timer->Tick();
    if (scene) {
        scene->PrepareRender();
        busy.store(1, std::memory_order_release);
        scene->DrawScene();
    }
    if (timer)
        timer->Tick();
    ++frameCount;
    ClearBusy();
    if (timeOut)
        *timeOut = timer ? timer->delta : 0;
}

kvcBaseTexture* kvcGfx::ShareTexture(kvcBaseTexture* texture)
{
    if (!texture)
        return nullptr;
    // The whole list is searched by identity first, so a listed texture comes back as itself even
    // when an earlier entry has its name.
    for (kvcBaseTexture* shared : sharedTextures)
        if (shared == texture)
            return shared;
    if (const char* name = texture->GetName())
        for (kvcBaseTexture* shared : sharedTextures)
            if (shared->GetName() && std::strcmp(shared->GetName(), name) == 0)
                return shared;
    sharedTextures.Append(texture);
    return texture;
}

void kvcGfx::ReleaseSharedDeviceObjects()
{
    for (kvcBaseTexture* shared : sharedTextures)
        ReleaseDeviceObjectsLocked(shared, 1);
}

int32_t kvcGfx::PurgeSharedTextures()
{
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (int32_t i = sharedTextures.Count() - 1; i >= 0; --i)
        if (sharedTextures[i]->RefCount() == 1)
            sharedTextures.RemoveAt(i);
    return sharedTextures.Count();
}

int CreateDeviceObjectsLocked(kvcRenderable* renderable, kvcReference* owner)
{
    if (!kvCurrentGfx)
        return 3;
    kvCurrentGfx->WaitIdle();
    return renderable->CreateDeviceObjects(owner);
}

int ReleaseDeviceObjectsLocked(kvcRenderable* renderable, int releaseOwned)
{
    // Without a device there is no frame to wait for, but the release still goes ahead.
    if (kvCurrentGfx)
        kvCurrentGfx->WaitIdle();
    return renderable->ReleaseDeviceObjects(releaseOwned);
}
