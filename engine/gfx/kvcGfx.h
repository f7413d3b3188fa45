// kvcGfx: the renderer-neutral part of the one graphics device. It keeps the frame count,
// the device and viewport rectangles, the textures shared by name and the busy flag that
// hands each frame from the main thread to the render side.
#pragma once

#include "kvArray.h"
#include "kvcReference.h"

#include <atomic>
#include <cstdint>

class kvcBaseTexture;
class kvcBaseTimer;
class kvcRenderable;
class kvcScene;

struct kvRect {
    float left, top, right, bottom;
};

class kvcGfx : public kvcReference {
public:
    static kvcClassInfo Class;

    kvcGfx();
    ~kvcGfx() override;

    kvcClassInfo* GetClass() const override;

    // Hands one frame over, on the main thread: the scene's PrepareRender once the render
    // side is idle, then its DrawScene. The neutral device draws synchronously. When
    // timeOut is not null it receives the device timer's delta in seconds.
    virtual void RenderScene(kvcScene* scene, float* timeOut);
    // The device's shared instance of texture: the same object if listed, else the first
    // listed one of the same name, else texture itself, appended with a reference.
    virtual kvcBaseTexture* ShareTexture(kvcBaseTexture* texture);
    // Releases the device objects of every shared texture. Main thread only.
    virtual void ReleaseSharedDeviceObjects();
    // Drops the shared textures that only the list still holds; returns how many remain.
    virtual int32_t PurgeSharedTextures();

    // True while a handed-over frame is being drawn (acquire: its effects are visible).
    bool IsBusy() const { return busy.load(std::memory_order_acquire) != 0; }
    // Waits until the render side is idle: yields briefly, then blocks (kvWaitWhileEqual).
    void WaitIdle() const;

    int32_t frameCount = 0;
    kvRefArray<kvcBaseTexture> sharedTextures;
    kvRect deviceRect = {0, 0, 0, 0};
    kvRect viewport = {0, 0, 0, 0};
    kvcBaseTimer* timer = nullptr; // counted reference, created and started at construction

protected:
    // Clears busy with release and wakes a waiting main thread. The render side's last
    // action for a frame.
    void ClearBusy();

    // 1 from the hand-over of a frame until it has been presented. Set with release by the
    // main thread after PrepareRender, cleared with release by the render side last.
    std::atomic<int32_t> busy{0};
};

// The one graphics device, or null (set by RegisterDirect3DClasses).
extern kvcGfx* kvCurrentGfx;

// Creates (or releases) a renderable's device objects once no frame is in flight.
// 3 when no graphics device exists. Main thread only.
int CreateDeviceObjectsLocked(kvcRenderable* renderable, kvcReference* owner);
int ReleaseDeviceObjectsLocked(kvcRenderable* renderable, int releaseOwned);
