// kvcDxnsTextureCommon: the device texture of a bitmap-backed Direct3D texture (plain or
// font), filled once from the bitmap's levels into a managed texture.
#pragma once

#include "kvD3D9.h"

#include <cstdint>

class kvcBaseTexture;
class kvcBitmap;

class kvcDxnsTextureCommon {
public:
    // 0 when the device texture exists or was created and filled; -1 without a bitmap or
    // pixels; 3 on a device failure. Main thread, render side idle.
    int UploadBitmap(kvcBitmap* bitmap);
    // Releases the device texture. Main thread, render side idle.
    void ReleaseDeviceTexture();

    IDirect3DTexture9* deviceTexture = nullptr; // owned

protected:
    ~kvcDxnsTextureCommon() { ReleaseDeviceTexture(); }

private:
    int FillLevel(kvcBitmap* bitmap, int32_t level);
};

// The device texture of any texture object, or null (not a Direct3D texture, or not
// uploaded): what a material or frame binds.
IDirect3DTexture9* kvDeviceTextureOf(const kvcBaseTexture* texture);
