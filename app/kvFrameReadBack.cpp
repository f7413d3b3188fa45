#include "kvFrameReadBack.h"

#include "kvCaptureWriter.h"
#include "kvD3D9Platform.h"
#include "kvPlatform.h"
#include "kvWaitWord.h"

kvFrameReadBack::kvFrameReadBack(kvCaptureWriter& writer, int width, int height)
    : writer(writer), width(width), height(height)
{
    // Where frames are drawn on a browser page's own thread, which must not block, each
    // frame is written as it is read.
    if (kvDeviceDrawsFromAnyThread())
        thread = kvThreadStart(WriterEntry, this, kvThreadPriority::Normal);
}

kvFrameReadBack::~kvFrameReadBack()
{
    if (thread) {
        queued.fetch_add(1, std::memory_order_release);
        kvPlatformWakeAll(queued);
        kvThreadJoin(thread);
    }
    for (Slot& slot : slots)
        if (slot.copy) {
            if (slot.pixels)
                slot.copy->UnlockRect();
            slot.copy->Release();
        }
}

void kvFrameReadBack::Read(void* user, IDirect3DDevice9* device)
{
    static_cast<kvFrameReadBack*>(user)->Read(device);
}

void kvFrameReadBack::Read(IDirect3DDevice9* device)
{
    if (failed)
        return;
    Slot& slot = slots[uint32_t(read) % kvSlots];
    kvWaitWhileEqual(slot.full, 1);
    failed = !Fill(slot, device);
    if (failed)
        return;
    if (!thread) {
        // No writer thread: the frame is written here, as it is read.
        writer.WriteFrame(slot.pixels, slot.pitch);
        return;
    }
    slot.full.store(1, std::memory_order_relaxed);
    read = int32_t(uint32_t(read) + 1);
    queued.store(read, std::memory_order_release);
    kvPlatformWakeAll(queued);
}

bool kvFrameReadBack::Fill(Slot& slot, IDirect3DDevice9* device)
{
    IDirect3DSurface9* target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)))
        return false;
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    bool ok = desc.Width == UINT(width) && desc.Height == UINT(height);
    if (ok && !slot.copy)
        ok = SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &slot.copy, nullptr));
    // The surface stays locked while the writer thread reads it; a locked surface cannot
    // be the destination of a copy.
    if (ok && slot.pixels) {
        slot.copy->UnlockRect();
        slot.pixels = nullptr;
    }
    D3DLOCKED_RECT locked = {};
    ok = ok && SUCCEEDED(device->GetRenderTargetData(target, slot.copy)) &&
         SUCCEEDED(slot.copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    target->Release();
    if (!ok)
        return false;
    slot.pixels = static_cast<const uint8_t*>(locked.pBits);
    slot.pitch = size_t(locked.Pitch);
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
        writer.WriteFrame(slot.pixels, slot.pitch);
        written = int32_t(uint32_t(written) + 1);
        slot.full.store(0, std::memory_order_release);
        kvPlatformWakeAll(slot.full);
    }
}
