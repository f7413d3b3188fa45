// kvcDxnsScene: the Direct3D scene. DrawScene clears, sets the ambient light and draws the
// scene once per drawn camera (its sector, then the 2D frames over it), then its sub-scenes.
// Before its first frame it draws a warm-up pass of every object and frame and clears it
// away, so that programs and uploads are made before the show, not in the middle of it.
#pragma once

#include "kvD3D9.h"
#include "kvcDxnsSectorCommon.h"
#include "kvcScene.h"

class kvcDxnsScene : public kvcScene, public kvcDxnsSectorCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only: reads the render copies and the device.
    void DrawScene() override;
    // Main thread, while the render side is idle: the next frame warms up again.
    int ReleaseDeviceObjects(int releaseOwned) override;

private:
    // Every object and frame through the first drawn camera, then a clear. Render side only.
    void WarmUp(IDirect3DDevice9* device);
    // The frames of one camera's pass, over the 3D image. Render side only.
    void DrawFrames(IDirect3DDevice9* device);

    bool warmedUp = false; // render side, and main thread while it is idle
};
