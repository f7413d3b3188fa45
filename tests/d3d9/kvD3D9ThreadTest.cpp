// The thread model: resources are made, filled and state blocks recorded on one thread,
// drawn on another, never at the same time (the hand-over orders them). Run under TSan.
#include "kvD3D9TestDevice.h"

#include <atomic>
#include <thread>

namespace {

TEST_F(kvD3D9Device, CreatedOnOneThreadDrawnOnAnother)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(kvRhwColor), D3DUSAGE_WRITEONLY, kvRhwColorFvf, D3DPOOL_DEFAULT, &vb,
                                         nullptr),
              D3D_OK);
    std::atomic<int> busy{0};
    for (int frame = 0; frame < 6; ++frame) {
        // Main thread, render side idle: fill the buffer and record the block that binds it.
        while (busy.load(std::memory_order_acquire))
            std::this_thread::yield();
        const D3DCOLOR colour = D3DCOLOR_ARGB(255, 40 * frame, 255 - 40 * frame, 128);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        const kvRhwColor quad[4] = {{0, 0, 0.5f, 1, colour}, {64, 0, 0.5f, 1, colour}, {0, 64, 0.5f, 1, colour},
                                    {64, 64, 0.5f, 1, colour}};
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        IDirect3DStateBlock9* block = nullptr;
        device->BeginStateBlock();
        device->SetFVF(kvRhwColorFvf);
        device->SetStreamSource(0, vb, 0, sizeof(kvRhwColor));
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);

        busy.store(1, std::memory_order_release);
        HRESULT drawn = E_FAIL;
        uint32_t centre = 0;
        std::thread worker([&] {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            block->Apply();
            drawn = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            // Read before Present: a discarding Present leaves the back buffer undefined.
            centre = Pixel(32, 32);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            busy.store(0, std::memory_order_release);
        });
        while (busy.load(std::memory_order_acquire))
            std::this_thread::yield();
        worker.join();
        EXPECT_EQ(drawn, D3D_OK);
        EXPECT_EQ(centre, colour & 0xFFFFFF) << "frame " << frame;
        block->Release();
    }
    // Back on the creating thread, the device draws as well.
    ClearAll(0xFF0000FF);
    EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

} // namespace
