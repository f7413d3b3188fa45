// A small offscreen Direct3D 9 device for the layer's tests, written against the Direct3D 9
// API alone (plus the window helpers), so that the same tests run on Windows' Direct3D.
// Expected pixels come from Direct3D 9's documented formulas, never from this layer.
#pragma once

#include "kvD3D9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Mesa's software rasterizer threads synchronise in ways ThreadSanitizer cannot see: under
// it, the rasterizer runs on the drawing thread (read when the first device is made).
inline void kvQuietRasterizerThreads()
{
#if defined(__SANITIZE_THREAD__)
    setenv("LP_NUM_THREADS", "0", 0);
#endif
}

constexpr int kvTestSize = 64;

struct kvRgb {
    int r, g, b;
};

inline kvRgb kvUnpack(uint32_t pixel)
{
    return {int((pixel >> 16) & 255), int((pixel >> 8) & 255), int(pixel & 255)};
}

// Each channel of pixel within tolerance of the expected 0..1 colour scaled to 0..255.
inline ::testing::AssertionResult kvNear(uint32_t pixel, float r, float g, float b, int tolerance = 2)
{
    kvRgb p = kvUnpack(pixel);
    auto scale = [](float c) { return int(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)); };
    int er = scale(r), eg = scale(g), eb = scale(b);
    if (std::abs(p.r - er) <= tolerance && std::abs(p.g - eg) <= tolerance && std::abs(p.b - eb) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") expected (" << er
                                         << ", " << eg << ", " << eb << ")";
}

inline D3DMATRIX kvMatrixIdentity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

inline D3DMATRIX kvMatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline D3DMATRIX kvMatrixTranslation(float x, float y, float z)
{
    D3DMATRIX m = kvMatrixIdentity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

inline D3DMATRIX kvMatrixScaling(float x, float y, float z)
{
    D3DMATRIX m = kvMatrixIdentity();
    m._11 = x;
    m._22 = y;
    m._33 = z;
    return m;
}

inline D3DMATRIX kvMatrixRotationZ(float angle)
{
    D3DMATRIX m = kvMatrixIdentity();
    m._11 = std::cos(angle);
    m._12 = std::sin(angle);
    m._21 = -std::sin(angle);
    m._22 = std::cos(angle);
    return m;
}

// Left-handed perspective projection (the documented D3DXMatrixPerspectiveFovLH).
inline D3DMATRIX kvMatrixPerspective(float fovY, float aspect, float zn, float zf)
{
    D3DMATRIX m = {};
    float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    m._11 = xs;
    m._22 = ys;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

struct kvVec4 {
    float x, y, z, w;
};

inline kvVec4 kvTransform(const D3DMATRIX& m, float x, float y, float z)
{
    return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
            x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44};
}

struct kvScreenPoint {
    float x, y;
};

// Direct3D's mapping of a model-space point to the render target.
inline kvScreenPoint kvProject(const D3DMATRIX& wvp, const D3DVIEWPORT9& vp, float x, float y, float z)
{
    kvVec4 c = kvTransform(wvp, x, y, z);
    return {float(vp.X) + (c.x / c.w + 1) * 0.5f * float(vp.Width), float(vp.Y) + (1 - c.y / c.w) * 0.5f * float(vp.Height)};
}

// 1 when the pixel centre (integer coordinates in Direct3D 9) lies well inside the
// triangle, 0 when well outside, -1 within a quarter pixel of an edge (not checked).
inline int kvCovers(const kvScreenPoint t[3], int px, int py)
{
    float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
    float sign = area < 0 ? -1.0f : 1.0f;
    float least = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const kvScreenPoint& a = t[i];
        const kvScreenPoint& b = t[(i + 1) % 3];
        float length = std::hypot(b.x - a.x, b.y - a.y);
        float d = sign * ((b.x - a.x) * (float(py) - a.y) - (b.y - a.y) * (float(px) - a.x)) / length;
        least = std::min(least, d);
    }
    return least > 0.25f ? 1 : least < -0.25f ? 0 : -1;
}

struct kvXyzColor {
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kvXyzColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct kvRhwColor {
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kvRhwColorFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct kvRhwTex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kvRhwTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class kvD3D9Device : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvQuietRasterizerThreads();
        kvSetOffscreenOutput(1, nullptr, nullptr);
        window = kvCreateDeviceWindow(0, 0, kvTestSize, kvTestSize, "kv test");
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        CreateDevice(D3DMULTISAMPLE_NONE);
    }

    // The device and its system-memory readback surface, the back buffer sampled as asked.
    void CreateDevice(D3DMULTISAMPLE_TYPE multisample)
    {
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = kvTestSize;
        pp.BackBufferHeight = kvTestSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.MultiSampleType = multisample;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // Mixed vertex processing and multithreaded, as the graphics device asks for.
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &device),
                  D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kvTestSize, kvTestSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &readback, nullptr),
                  D3D_OK);
    }

    void TearDown() override
    {
        if (readback)
            readback->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        kvDestroyDeviceWindow(window);
    }

    // The back buffer's pixels, rows top first, as 0x00RRGGBB.
    std::vector<uint32_t> ReadPixels()
    {
        std::vector<uint32_t> pixels(kvTestSize * kvTestSize);
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, readback), D3D_OK);
        target->Release();
        D3DLOCKED_RECT locked;
        EXPECT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < kvTestSize; ++y)
            for (int x = 0; x < kvTestSize; ++x)
                pixels[y * kvTestSize + x] =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x] &
                    0xFFFFFF;
        readback->UnlockRect();
        return pixels;
    }

    uint32_t Pixel(int x, int y) { return ReadPixels()[y * kvTestSize + x]; }

    // The back buffer is green exactly inside the triangle at screen (pixels at its edges
    // not checked), and the triangle covers enough pixels to tell.
    void ExpectGreenTriangle(const kvScreenPoint screen[3])
    {
        std::vector<uint32_t> pixels = ReadPixels();
        int inside = 0, wrong = 0;
        for (int y = 0; y < kvTestSize; ++y)
            for (int x = 0; x < kvTestSize; ++x) {
                int expected = kvCovers(screen, x, y);
                if (expected < 0)
                    continue;
                inside += expected;
                wrong += (pixels[y * kvTestSize + x] == 0x00FF00u) != (expected == 1);
            }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(wrong, 0);
    }

    void ClearAll(D3DCOLOR color)
    {
        D3DVIEWPORT9 full = {0, 0, kvTestSize, kvTestSize, 0, 1};
        device->SetViewport(&full);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    }

    // Unlit, untextured, uncull drawing of coloured vertices.
    void PlainState()
    {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, nullptr);
    }

    // A screen-space rectangle of one colour, as a triangle strip from memory.
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f)
    {
        const kvRhwColor v[4] = {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x0, y1, z, 1, color},
                                 {x1, y1, z, 1, color}};
        device->SetFVF(kvRhwColorFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* readback = nullptr;
};
