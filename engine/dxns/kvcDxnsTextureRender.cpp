/*
 * Owns a single-level texture that the device can draw into, together with its top surface. The
 * surface is obtained last, so a non-null surface means that both are ready.
 */
#include "kvcDxnsTextureRender.h"

#include "kvDxnsDevice.h"

static const kvcClassInfo* const kvDxnsTextureRenderBases[] = {&kvcTextureRender::Class};
kvcClassInfo kvcDxnsTextureRender::Class = {kvClassDxnsTextureRender, 1, kvDxnsTextureRenderBases,
                                            "DxnsTextureRender", kvCreate<kvcDxnsTextureRender>, nullptr};

kvcDxnsTextureRender::~kvcDxnsTextureRender()
{
    // Called here because a base destructor would not reach this override.
    ReleaseDeviceObjects(1);
}

kvcClassInfo* kvcDxnsTextureRender::GetClass() const
{
    return &Class;
}

int kvcDxnsTextureRender::CreateDeviceObjects(kvcReference*)
{
    if (surface)
        return 0;
    ReleaseDeviceObjects(1); // a texture left by a failed surface query
    IDirect3DDevice9* device = kvDxnsDevice();
    // Direct3D 9 allows render targets only in the default pool, so they must be released before a
    // device reset.
    if (!device || FAILED(device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, kvD3DFormat(format),
                                                D3DPOOL_DEFAULT, &deviceTexture, nullptr))) {
        deviceTexture = nullptr;
        return -1;
    }
    if (FAILED(deviceTexture->GetSurfaceLevel(0, &surface))) {
        surface = nullptr;
        return -1;
    }
    return 0;
}

int kvcDxnsTextureRender::ReleaseDeviceObjects(int)
{
    // GetSurfaceLevel gave the surface its own reference, so it is released separately from the
    // texture.
    if (surface)
        surface->Release();
    if (deviceTexture)
        deviceTexture->Release();
    surface = nullptr;
    deviceTexture = nullptr;
    return 0;
}
