// Render targets and multisampling: a render-target texture drawn into and sampled in the
// same frame, StretchRect between the back buffer and targets, and a multisampled device
// whose edges carry partial coverage and whose frames read back through a resolve.
#include "kvD3D9TestDevice.h"

namespace {

class kvD3D9Target : public kvD3D9Device {
protected:
    IDirect3DTexture9* MakeTarget(UINT size)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture, nullptr),
                  D3D_OK);
        return texture;
    }

    static IDirect3DSurface9* Level0(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        return surface;
    }

    // The whole texture over the whole back buffer, point sampled, texel centres on pixel
    // centres.
    void DrawTextureOverAll(IDirect3DTexture9* texture)
    {
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        const float e = kvTestSize - 0.5f;
        const kvRhwTex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {e, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                               {-0.5f, e, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {e, e, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
        device->SetFVF(kvRhwTexFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        device->SetTexture(0, nullptr);
    }

    IDirect3DSurface9* BackBuffer()
    {
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        return back;
    }
};

TEST_F(kvD3D9Target, ATargetTextureIsDrawnIntoAndSampledInOneFrame)
{
    IDirect3DTexture9* texture = MakeTarget(32);
    IDirect3DSurface9* surface = Level0(texture);
    IDirect3DSurface9* back = BackBuffer();
    PlainState();
    device->BeginScene();
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    // Setting a target makes the viewport the whole of it.
    D3DVIEWPORT9 viewport = {};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 32u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    DrawRect(-0.5f, -0.5f, 15.5f, 31.5f, 0xFFFF0000); // the left half red, in target pixels
    DrawRect(-0.5f, 23.5f, 31.5f, 31.5f, 0xFF00FF00); // the bottom quarter green
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ClearAll(0xFF000000);
    DrawTextureOverAll(texture);
    device->EndScene();
    // Each target texel covers 2 x 2 back-buffer pixels.
    EXPECT_TRUE(kvNear(Pixel(4, 4), 1, 0, 0));
    EXPECT_TRUE(kvNear(Pixel(40, 4), 0, 0, 1));
    EXPECT_TRUE(kvNear(Pixel(10, 60), 0, 1, 0));
    EXPECT_TRUE(kvNear(Pixel(50, 60), 0, 1, 0));
    EXPECT_TRUE(kvNear(Pixel(29, 40), 1, 0, 0));
    EXPECT_TRUE(kvNear(Pixel(33, 40), 0, 0, 1));
    back->Release();
    surface->Release();
    texture->Release();
}

// The copy into system memory may still be going when the next frame is drawn: each lock
// sees the frame as it was when the copy was asked for, and what a writable lock writes stays
// in the surface until the next copy.
TEST_F(kvD3D9Target, APlainSurfaceHoldsEachCopyUntilTheNext)
{
    IDirect3DSurface9* back = BackBuffer();
    const auto first = [&](DWORD flags) {
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(readback->LockRect(&locked, nullptr, flags), D3D_OK);
        return static_cast<uint32_t*>(locked.pBits);
    };
    device->BeginScene();
    ClearAll(0xFFFF0000);
    ASSERT_EQ(device->GetRenderTargetData(back, readback), D3D_OK);
    ClearAll(0xFF0000FF);
    device->EndScene();
    EXPECT_EQ(first(D3DLOCK_READONLY)[0] & 0xFFFFFF, 0xFF0000u);
    readback->UnlockRect();
    uint32_t* writable = first(0);
    EXPECT_EQ(writable[0] & 0xFFFFFF, 0xFF0000u);
    writable[0] = 0xFF00FF00;
    readback->UnlockRect();
    EXPECT_EQ(first(D3DLOCK_READONLY)[0], 0xFF00FF00u);
    readback->UnlockRect();
    ASSERT_EQ(device->GetRenderTargetData(back, readback), D3D_OK);
    EXPECT_EQ(first(D3DLOCK_READONLY)[0] & 0xFFFFFF, 0x0000FFu);
    readback->UnlockRect();
    back->Release();
}

TEST_F(kvD3D9Target, StretchRectCopiesAndScalesBetweenTheBackBufferAndTargets)
{
    IDirect3DTexture9* texture = MakeTarget(32);
    IDirect3DSurface9* surface = Level0(texture);
    IDirect3DSurface9* back = BackBuffer();
    PlainState();
    device->BeginScene();
    ClearAll(0xFF000000);
    DrawRect(-0.5f, -0.5f, 31.5f, 63.5f, 0xFFFFFFFF); // the left half white
    device->EndScene();
    // Halved with a linear filter.
    ASSERT_EQ(device->StretchRect(back, nullptr, surface, nullptr, D3DTEXF_LINEAR), D3D_OK);
    // The right half of the image back into the left half of the back buffer, doubled
    // vertically from its top half.
    const RECT from = {16, 0, 32, 16}, to = {0, 0, 32, 32};
    device->BeginScene();
    ClearAll(0xFF808080);
    device->EndScene();
    ASSERT_EQ(device->StretchRect(surface, &from, back, &to, D3DTEXF_POINT), D3D_OK);
    EXPECT_TRUE(kvNear(Pixel(4, 4), 0, 0, 0));   // from the right (black) half
    EXPECT_TRUE(kvNear(Pixel(40, 4), 0.5f, 0.5f, 0.5f));  // untouched
    EXPECT_TRUE(kvNear(Pixel(4, 40), 0.5f, 0.5f, 0.5f));
    // The back buffer, scaled down, read back through the target.
    ASSERT_EQ(device->StretchRect(back, nullptr, surface, nullptr, D3DTEXF_POINT), D3D_OK);
    device->BeginScene();
    ClearAll(0xFF000000);
    DrawTextureOverAll(texture);
    device->EndScene();
    EXPECT_TRUE(kvNear(Pixel(4, 4), 0, 0, 0));
    EXPECT_TRUE(kvNear(Pixel(40, 40), 0.5f, 0.5f, 0.5f));
    // A rectangle beyond its surface is refused.
    const RECT outside = {0, 0, 33, 8};
    EXPECT_EQ(device->StretchRect(surface, &outside, back, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    back->Release();
    surface->Release();
    texture->Release();
}

TEST_F(kvD3D9Target, AScaledCopyLeavesTheSourceSampledAsItsStatesSay)
{
    IDirect3DTexture9* texture = MakeTarget(32);
    IDirect3DSurface9* surface = Level0(texture);
    IDirect3DSurface9* back = BackBuffer();
    PlainState();
    device->BeginScene();
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    DrawRect(-0.5f, -0.5f, 15.5f, 31.5f, 0xFFFF0000); // the left half red
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    DrawTextureOverAll(texture);
    device->EndScene();
    // The copy filters the texture linearly; the point-sampled draw after it must not.
    ASSERT_EQ(device->StretchRect(surface, nullptr, back, nullptr, D3DTEXF_LINEAR), D3D_OK);
    device->BeginScene();
    ClearAll(0xFF000000);
    DrawTextureOverAll(texture);
    device->EndScene();
    EXPECT_TRUE(kvNear(Pixel(31, 8), 1, 0, 0));
    EXPECT_TRUE(kvNear(Pixel(32, 8), 0, 0, 1));
    back->Release();
    surface->Release();
    texture->Release();
}

// A device like the fixture's, with the back buffer multisampled.
class kvD3D9Multisample : public kvD3D9Target {
protected:
    bool Remake(D3DMULTISAMPLE_TYPE type)
    {
        DWORD levels = 0;
        if (FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, type, &levels)))
            return false;
        EXPECT_GE(levels, 1u);
        readback->Release();
        readback = nullptr;
        EXPECT_EQ(device->Release(), 0u);
        device = nullptr;
        CreateDevice(type);
        return device != nullptr;
    }

    // The frame as a capture reads a multisampled one: resolved into a single-sampled
    // target by StretchRect, then copied to system memory.
    std::vector<uint32_t> ReadResolved()
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(kvTestSize, kvTestSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                        D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* resolved = Level0(texture);
        IDirect3DSurface9* back = BackBuffer();
        D3DSURFACE_DESC desc = {};
        back->GetDesc(&desc);
        EXPECT_NE(desc.MultiSampleType, D3DMULTISAMPLE_NONE);
        EXPECT_EQ(device->GetRenderTargetData(back, readback), D3DERR_INVALIDCALL); // as Direct3D 9 refuses
        EXPECT_EQ(device->StretchRect(back, nullptr, resolved, nullptr, D3DTEXF_NONE), D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(resolved, readback), D3D_OK);
        std::vector<uint32_t> pixels(kvTestSize * kvTestSize);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < kvTestSize; ++y)
            std::memcpy(&pixels[size_t(y) * kvTestSize], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kvTestSize * 4);
        readback->UnlockRect();
        back->Release();
        resolved->Release();
        texture->Release();
        return pixels;
    }

    // A white triangle whose long edge crosses the pixel grid at a shallow slope.
    void DrawSlantedTriangle()
    {
        const kvRhwColor v[3] = {{4, 8, 0.5f, 1, 0xFFFFFFFF}, {60, 20, 0.5f, 1, 0xFFFFFFFF}, {4, 60, 0.5f, 1, 0xFFFFFFFF}};
        device->SetFVF(kvRhwColorFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
    }

    // Pixels that are neither background nor triangle: partly covered.
    static int PartlyCovered(const std::vector<uint32_t>& pixels)
    {
        int count = 0;
        for (uint32_t p : pixels) {
            const int g = int((p >> 8) & 255);
            count += g > 8 && g < 247;
        }
        return count;
    }
};

TEST_F(kvD3D9Multisample, TypesAreCheckedAsDirect3DDefinesThem)
{
    DWORD levels = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    EXPECT_NE(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_TYPE(17), &levels),
              D3D_OK);
    // A type with samples offers one quality level; the non-maskable type at least as many.
    if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES, &levels) ==
        D3D_OK) {
        EXPECT_EQ(levels, 1u);
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                                  &levels),
                  D3D_OK);
        EXPECT_GE(levels, 1u);
    }
}

TEST_F(kvD3D9Multisample, EdgesGetPartialCoverageAndTheFrameReadsBackResolved)
{
    // Without multisampling every pixel is in or out.
    PlainState();
    device->BeginScene();
    ClearAll(0xFF000000);
    DrawSlantedTriangle();
    device->EndScene();
    EXPECT_EQ(PartlyCovered(ReadPixels()), 0);
    if (!Remake(D3DMULTISAMPLE_4_SAMPLES))
        GTEST_SKIP() << "no 4x multisampling on this device";
    PlainState();
    device->BeginScene();
    ClearAll(0xFF000000);
    DrawSlantedTriangle();
    device->EndScene();
    const std::vector<uint32_t> pixels = ReadResolved();
    // The slanted edge alone crosses about 56 pixels; the straight ones lie on centres.
    EXPECT_GT(PartlyCovered(pixels), 30);
    EXPECT_TRUE(kvNear(pixels[30 * kvTestSize + 10] & 0xFFFFFF, 1, 1, 1));
    EXPECT_TRUE(kvNear(pixels[4 * kvTestSize + 50] & 0xFFFFFF, 0, 0, 0));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

} // namespace
