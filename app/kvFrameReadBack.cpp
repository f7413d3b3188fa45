#include "kvFrameReadBack.h"

#include "kvBoxFilter.h"
#include "kvCaptureWriter.h"
#include "kvD3D9Platform.h"
#include "kvPlatform.h"
#include "kvWaitWord.h"

kvFrameReadBack::kvFrameReadBack(kvCaptureWriter& writer, int width, int height, int supersample)
    : writer(writer), width(width), height(height), supersample(supersample)
{
    // Where frames are drawn on a browser page's own thread, which must not block, each
    // frame is written as it is read.
    if (kvDeviceDrawsFromAnyThread())
        thread = kvThreadStart(WriterEntry, this, kvThreadPriority::Normal);
}

kvFrameReadBack::~kvFrameReadBack()
{
    Finish();
    for (Slot& slot : slots)
        if (slot.copy) {
            if (slot.pixels)
                slot.copy->UnlockRect();
            slot.copy->Release();
        }
    ReleaseResolve();
}

void kvFrameReadBack::Finish()
{
    if (!failed && !HandOver())
        failed = true;
    if (thread) {
        queued.fetch_add(1, std::memory_order_release);
        kvPlatformWakeAll(queued);
        kvThreadJoin(thread);
        thread = nullptr;
    }
}

void kvFrameReadBack::ReleaseResolve()
{
    if (resolvedSurface)
        resolvedSurface->Release();
    if (resolved)
        resolved->Release();
    resolvedSurface = nullptr;
    resolved = nullptr;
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

void kvFrameReadBack::Write(const Slot& slot)
{
    if (supersample <= 1) {
        writer.WriteFrame(slot.pixels, slot.pitch);
        return;
    }
    reduced.resize(size_t(width) * size_t(height) * 4);
    kvBoxReduce(slot.pixels, slot.pitch, supersample, width, height, reduced.data());
    writer.WriteFrame(reduced.data(), size_t(width) * 4);
}

void kvFrameReadBack::Read(void* user, IDirect3DDevice9* device)
{
    static_cast<kvFrameReadBack*>(user)->Read(device);
}

void kvFrameReadBack::Read(IDirect3DDevice9* device)
{
    if (!device) {
        // Before a reset: the frame being copied is written, and the resolve target is made
        // again at the next frame.
        if (!failed && !HandOver())
            failed = true;
        ReleaseResolve();
        return;
    }
    if (failed)
        return;
    Slot& slot = slots[uint32_t(read) % kvSlots];
    kvWaitWhileEqual(slot.full, 1);
    // This frame's copy is started before the last one's is waited for, so that the two
    // overlap.
    failed = !Copy(slot, device) || !HandOver();
    if (failed)
        return;
    copying = &slot;
    read = int32_t(uint32_t(read) + 1);
}

bool kvFrameReadBack::Copy(Slot& slot, IDirect3DDevice9* device)
{
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)))
        return false;
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    bool ok = desc.Width == UINT(width * supersample) && desc.Height == UINT(height * supersample);
    if (ok && !slot.copy)
        ok = SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &slot.copy, nullptr));
    // The surface stays locked while the writer thread reads it; a locked surface cannot
    // be the destination of a copy.
    if (ok && slot.pixels) {
        slot.copy->UnlockRect();
        slot.pixels = nullptr;
    }
    IDirect3DSurface9* source = ok ? Resolve(device, target, desc) : nullptr;
    ok = source && SUCCEEDED(device->GetRenderTargetData(source, slot.copy));
    target->Release();
    return ok;
}

bool kvFrameReadBack::HandOver()
{
    if (!copying)
        return true;
    Slot& slot = *copying;
    copying = nullptr;
    D3DLOCKED_RECT locked = {};
    if (FAILED(slot.copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    slot.pixels = static_cast<const uint8_t*>(locked.pBits);
    slot.pitch = size_t(locked.Pitch);
    if (!thread) {
        // No writer thread: the frame is written here, as it is locked.
        Write(slot);
        return true;
    }
    slot.full.store(1, std::memory_order_relaxed);
    queued.fetch_add(1, std::memory_order_release);
    kvPlatformWakeAll(queued);
    return true;
}

void kvFrameReadBack::WriterEntry(void* readBack)
{
    static_cast<kvFrameReadBack*>(readBack)->WriterLoop();
}

void kvFrameReadBack::WriterLoop()
{
    int32_t written = 0;
    for (;;) {
        kvWaitWhileEqual(queued, written);
        Slot& slot = slots[uint32_t(written) % kvSlots];
        // Woken with nothing full: the read-back is ending and every frame is written.
        if (slot.full.load(std::memory_order_acquire) == 0)
            return;
        Write(slot);
        written = int32_t(uint32_t(written) + 1);
        slot.full.store(0, std::memory_order_release);
        kvPlatformWakeAll(slot.full);
    }
}
