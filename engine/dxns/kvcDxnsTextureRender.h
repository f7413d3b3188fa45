// kvcDxnsTextureRender: the Direct3D render-target texture and its top surface.
#pragma once

#include "kvD3D9.h"
#include "kvcTextureRender.h"

class kvcDxnsTextureRender : public kvcTextureRender {
public:
    static kvcClassInfo Class;

    ~kvcDxnsTextureRender() override;

    kvcClassInfo* GetClass() const override;
    // Creates the target once; -1 when the device cannot. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;

    IDirect3DTexture9* deviceTexture = nullptr; // owned
    IDirect3DSurface9* surface = nullptr;       // owned: level 0 of the texture
};
