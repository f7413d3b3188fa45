// kvcDxnsScene: the Direct3D scene. DrawScene clears, sets the ambient light and draws the
// scene once per drawn camera (its sector, then the 2D frames over it), then its sub-scenes.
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

private:
    // The frames of one camera's pass, over the 3D image. Render side only.
    void DrawFrames(IDirect3DDevice9* device);
};
