/*
 * Copies a bitmap's stored levels into a device texture and finds the device texture behind any
 * texture object. UploadBitmap creates the texture, has FillLevel copy each level through a locked
 * surface, and lets Direct3D build the smaller levels when the bitmap asks for a full chain.
 */
#include "kvcDxnsTextureCommon.h"

#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"
#include "kvcBaseTexture.h"
#include "kvcBitmap.h"
#include "kvcDxnsTextureRender.h"

#include <algorithm>
#include <cstring>

IDirect3DTexture9* kvDeviceTextureOf(const kvcBaseTexture* texture)
{
    if (!texture)
        return nullptr;
    if (auto* common = dynamic_cast<const kvcDxnsTextureCommon*>(texture))
        return common->deviceTexture;
    // Render textures do not share the bitmap-backed base, so the cast above misses them and their
    // class id is tested instead.
    if (IsKindOf(texture->GetClass(), kvClassDxnsTextureRender))
        return static_cast<const kvcDxnsTextureRender*>(texture)->deviceTexture;
    return nullptr;
}

void kvcDxnsTextureCommon::ReleaseDeviceTexture()
{
    if (deviceTexture)
        deviceTexture->Release();
    // A null pointer is what lets UploadBitmap build the texture again.
    deviceTexture = nullptr;
}

int kvcDxnsTextureCommon::FillLevel(kvcBitmap* bitmap, int32_t level)
{
    const uint8_t* source = bitmap->LevelData(level);
    if (!source)
        return -1;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(deviceTexture->GetSurfaceLevel(UINT(level), &surface)))
        return 3;
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
        surface->Release();
        return 3;
    }
    // Row by row (of pixels, or of 4x4 blocks), each at the device's pitch.
    auto* destination = static_cast<uint8_t*>(locked.pBits);
    const int32_t rows = bitmap->LevelRows(level), rowBytes = bitmap->LevelRowBytes(level);
    // The device may pad its rows: with 400 bytes per row and a pitch of 512, each row copies 400
    // bytes and the destination advances by 512. Taking the smaller value keeps a copy inside the
    // locked row.
    const size_t copied = size_t(std::min(rowBytes, int32_t(locked.Pitch)));
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(destination + size_t(row) * size_t(locked.Pitch), source + size_t(row) * size_t(rowBytes), copied);
    const HRESULT unlocked = surface->UnlockRect();
    surface->Release();
    return FAILED(unlocked) ? 3 : 0;
}

int kvcDxnsTextureCommon::UploadBitmap(kvcBitmap* bitmap)
{
    if (deviceTexture)
        return 0;
    if (!bitmap || !bitmap->LevelData(0))
        return -1;
    kvcDxnsGfx* gfx = kvDxnsGfx();
    if (!gfx || gfx->CreateDeviceTexture(bitmap->width, bitmap->height, bitmap->mipCount, kvD3DFormat(bitmap->format),
                                         D3DPOOL_MANAGED, &deviceTexture) != 0) {
        deviceTexture = nullptr;
        return 3;
    }
    // A full chain is generated from level 0; otherwise every stored level is copied (the
    // bitmap holds as many as it asked the device for).
    const int32_t levels =
        bitmap->mipCount == 0 ? 1 : std::min(int32_t(deviceTexture->GetLevelCount()), bitmap->LevelCount());
    for (int32_t level = 0; level < levels; ++level)
        if (int result = FillLevel(bitmap, level); result != 0)
            return result;
    // This has to follow the copy, since the smaller levels are computed from level 0.
    if (bitmap->mipCount == 0)
        deviceTexture->GenerateMipSubLevels();
    // Reached only after every copy succeeded, so failed or repeated calls are not counted.
    kvDxnsCount(kvDxnsCounters.textureUploads);
    return 0;
}
