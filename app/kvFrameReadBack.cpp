/*
 * Copies the device's current render target into one reused system-memory surface and passes the
 * locked pixels to the capture writer. The first failure latches, so later calls return at once.
 */
#include "kvFrameReadBack.h"

#include "kvCaptureWriter.h"

#include <cstdint>

kvFrameReadBack::~kvFrameReadBack()
{
    if (copy)
        copy->Release();
}

void kvFrameReadBack::Read(void* user, IDirect3DDevice9* device)
{
    static_cast<kvFrameReadBack*>(user)->Read(device);
}

void kvFrameReadBack::Read(IDirect3DDevice9* device)
{
    if (failed)
        return;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target))) {
        failed = true;
        return;
    }
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    // GetRenderTargetData needs surfaces of equal size, and the copy is made only once, so a
    // target of another size counts as a failure.
    failed = desc.Width != UINT(width) || desc.Height != UINT(height);
    if (!failed && !copy)
        failed = FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8,
                                                            D3DPOOL_SYSTEMMEM, &copy, nullptr));
    D3DLOCKED_RECT locked = {};
    if (!failed)
        failed = FAILED(device->GetRenderTargetData(target, copy)) ||
                 FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    target->Release();
    if (failed)
        return;
    // Rows lie Pitch bytes apart, and the pixels stay valid only until UnlockRect.
    writer.WriteFrame(static_cast<const uint8_t*>(locked.pBits), size_t(locked.Pitch));
    copy->UnlockRect();
}
