#include "kvFrameReadBack.h"

#include "kvBoxFilter.h"
#include "kvCaptureWriter.h"

#include <cstdint>

kvFrameReadBack::~kvFrameReadBack()
{
    if (copy)
        copy->Release();
    if (resolvedSurface)
        resolvedSurface->Release();
    if (resolved)
        resolved->Release();
}

void kvFrameReadBack::Read(void* user, IDirect3DDevice9* device)
{
    static_cast<kvFrameReadBack*>(user)->Read(device);
}

void kvFrameReadBack::Read(IDirect3DDevice9* device)
{
    if (!device) {
        // Before a reset: the resolve target is made again at the next frame.
        if (resolvedSurface)
            resolvedSurface->Release();
        if (resolved)
            resolved->Release();
        resolvedSurface = nullptr;
        resolved = nullptr;
        return;
    }
    if (failed)
        return;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target))) {
        failed = true;
        return;
    }
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    failed = desc.Width != UINT(width * supersample) || desc.Height != UINT(height * supersample);
    if (!failed && !copy)
        failed = FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8,
                                                            D3DPOOL_SYSTEMMEM, &copy, nullptr));
    IDirect3DSurface9* source = failed ? nullptr : Resolve(device, target, desc);
    D3DLOCKED_RECT locked = {};
    failed = !source || FAILED(device->GetRenderTargetData(source, copy)) ||
             FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    target->Release();
    if (failed)
        return;
    const auto* pixels = static_cast<const uint8_t*>(locked.pBits);
    if (supersample > 1) {
        reduced.resize(size_t(width) * size_t(height) * 4);
        kvBoxReduce(pixels, size_t(locked.Pitch), supersample, width, height, reduced.data());
        writer.WriteFrame(reduced.data(), size_t(width) * 4);
    } else {
        writer.WriteFrame(pixels, size_t(locked.Pitch));
    }
    copy->UnlockRect();
}

IDirect3DSurface9* kvFrameReadBack::Resolve(IDirect3DDevice9* device, IDirect3DSurface9* target,
                                            const D3DSURFACE_DESC& desc)
{
    if (desc.MultiSampleType == D3DMULTISAMPLE_NONE)
        return target;
    if (!resolved && (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, D3DUSAGE_RENDERTARGET, desc.Format,
                                                   D3DPOOL_DEFAULT, &resolved, nullptr)) ||
                      FAILED(resolved->GetSurfaceLevel(0, &resolvedSurface))))
        return nullptr;
    return SUCCEEDED(device->StretchRect(target, nullptr, resolvedSurface, nullptr, D3DTEXF_NONE)) ? resolvedSurface
                                                                                                    : nullptr;
}
