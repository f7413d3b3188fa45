// What every Direct3D class reaches through kvCurrentGfx: the Direct3D graphics device and
// its IDirect3DDevice9, and the conversions from engine values to Direct3D ones.
#pragma once

#include "kvColor.h"
#include "kvMatrix.h"
#include "kvPixelFormat.h"
#include "kvcDxnsGfx.h"
#include "kvcMaterialStandard.h"
#include "kvcNode.h"

#include <cstring>

// The current graphics device when it is the Direct3D one, else null.
inline kvcDxnsGfx* kvDxnsGfx()
{
    return kvCurrentGfx && IsKindOf(kvCurrentGfx->GetClass(), kvClassDxnsGfx) ? static_cast<kvcDxnsGfx*>(kvCurrentGfx)
                                                                               : nullptr;
}

// The current Direct3D device, or null before it exists (or after its creation failed).
inline IDirect3DDevice9* kvDxnsDevice()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    return gfx ? gfx->device : nullptr;
}

// Bitmaps and render targets store Direct3D's own format numbers (kvPixelFormat), so a
// format passes to the device unchanged. The two tables are checked against each other
// here, against our declarations on Linux and the system's <d3d9.h> on Windows.
constexpr bool kvSameFormat(kvPixelFormat engine, D3DFORMAT device)
{
    return uint32_t(engine) == uint32_t(device);
}
static_assert(kvSameFormat(kvFmtR8G8B8, D3DFMT_R8G8B8));
static_assert(kvSameFormat(kvFmtA8R8G8B8, D3DFMT_A8R8G8B8));
static_assert(kvSameFormat(kvFmtX8R8G8B8, D3DFMT_X8R8G8B8));
static_assert(kvSameFormat(kvFmtR5G6B5, D3DFMT_R5G6B5));
static_assert(kvSameFormat(kvFmtX1R5G5B5, D3DFMT_X1R5G5B5));
static_assert(kvSameFormat(kvFmtA1R5G5B5, D3DFMT_A1R5G5B5));
static_assert(kvSameFormat(kvFmtA4R4G4B4, D3DFMT_A4R4G4B4));
static_assert(kvSameFormat(kvFmtR3G3B2, D3DFMT_R3G3B2));
static_assert(kvSameFormat(kvFmtA8, D3DFMT_A8));
static_assert(kvSameFormat(kvFmtA8R3G3B2, D3DFMT_A8R3G3B2));
static_assert(kvSameFormat(kvFmtX4R4G4B4, D3DFMT_X4R4G4B4));
static_assert(kvSameFormat(kvFmtA2B10G10R10, D3DFMT_A2B10G10R10));
static_assert(kvSameFormat(kvFmtA2R10G10B10, D3DFMT_A2R10G10B10));
static_assert(kvSameFormat(kvFmtA8B8G8R8, D3DFMT_A8B8G8R8));
static_assert(kvSameFormat(kvFmtX8B8G8R8, D3DFMT_X8B8G8R8));
static_assert(kvSameFormat(kvFmtG16R16, D3DFMT_G16R16));
static_assert(kvSameFormat(kvFmtL8, D3DFMT_L8));
static_assert(kvSameFormat(kvFmtD16Lockable, D3DFMT_D16_LOCKABLE));
static_assert(kvSameFormat(kvFmtD32, D3DFMT_D32));
static_assert(kvSameFormat(kvFmtD15S1, D3DFMT_D15S1));
static_assert(kvSameFormat(kvFmtD24S8, D3DFMT_D24S8));
static_assert(kvSameFormat(kvFmtD24X8, D3DFMT_D24X8));
static_assert(kvSameFormat(kvFmtD24X4S4, D3DFMT_D24X4S4));
static_assert(kvSameFormat(kvFmtD16, D3DFMT_D16));
static_assert(kvSameFormat(kvFmtVertexData, D3DFMT_VERTEXDATA));
static_assert(kvSameFormat(kvFmtIndex16, D3DFMT_INDEX16));
static_assert(kvSameFormat(kvFmtIndex32, D3DFMT_INDEX32));
static_assert(kvSameFormat(kvFmtDXT1, D3DFMT_DXT1));
static_assert(kvSameFormat(kvFmtDXT2, D3DFMT_DXT2));
static_assert(kvSameFormat(kvFmtDXT3, D3DFMT_DXT3));
static_assert(kvSameFormat(kvFmtDXT4, D3DFMT_DXT4));
static_assert(kvSameFormat(kvFmtDXT5, D3DFMT_DXT5));

// Materials store Direct3D's blend numbers (kvBlend, kvBlendOp) the same way.
constexpr bool kvSameBlend(kvBlend engine, D3DBLEND device)
{
    return uint32_t(engine) == uint32_t(device);
}
constexpr bool kvSameBlendOp(kvBlendOp engine, D3DBLENDOP device)
{
    return uint32_t(engine) == uint32_t(device);
}
static_assert(kvSameBlend(kvBlendZero, D3DBLEND_ZERO));
static_assert(kvSameBlend(kvBlendOne, D3DBLEND_ONE));
static_assert(kvSameBlend(kvBlendSrcColor, D3DBLEND_SRCCOLOR));
static_assert(kvSameBlend(kvBlendInvSrcColor, D3DBLEND_INVSRCCOLOR));
static_assert(kvSameBlend(kvBlendSrcAlpha, D3DBLEND_SRCALPHA));
static_assert(kvSameBlend(kvBlendInvSrcAlpha, D3DBLEND_INVSRCALPHA));
static_assert(kvSameBlend(kvBlendDestAlpha, D3DBLEND_DESTALPHA));
static_assert(kvSameBlend(kvBlendInvDestAlpha, D3DBLEND_INVDESTALPHA));
static_assert(kvSameBlend(kvBlendDestColor, D3DBLEND_DESTCOLOR));
static_assert(kvSameBlend(kvBlendInvDestColor, D3DBLEND_INVDESTCOLOR));
static_assert(kvSameBlend(kvBlendSrcAlphaSat, D3DBLEND_SRCALPHASAT));
static_assert(kvSameBlendOp(kvBlendOpAdd, D3DBLENDOP_ADD));
static_assert(kvSameBlendOp(kvBlendOpSubtract, D3DBLENDOP_SUBTRACT));
static_assert(kvSameBlendOp(kvBlendOpRevSubtract, D3DBLENDOP_REVSUBTRACT));
static_assert(kvSameBlendOp(kvBlendOpMin, D3DBLENDOP_MIN));
static_assert(kvSameBlendOp(kvBlendOpMax, D3DBLENDOP_MAX));

inline D3DFORMAT kvD3DFormat(uint32_t format)
{
    return D3DFORMAT(format);
}

// Engine matrices are Direct3D's row-vector layout already.
inline D3DMATRIX kvD3DMatrix(const kvMatrix& m)
{
    static_assert(sizeof(D3DMATRIX) == sizeof(kvMatrix));
    D3DMATRIX result;
    std::memcpy(&result, &m, sizeof result);
    return result;
}

// value limited to [low, high], NaN to low: stored floats pass through this before they
// become integer device settings, since casting a float beyond the integer's range is
// undefined.
inline float kvClampFloat(float value, float low, float high)
{
    return value > low ? (value < high ? value : high) : low;
}

// A float component times 255, truncated, its low 8 bits kept: out-of-range values wrap
// instead of clamping, as stored colours always have.
inline uint32_t kvPackComponent(float c)
{
    const float scaled = c * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) // beyond any integer (or NaN)
        return 0;
    return uint32_t(int32_t(scaled)) & 0xFF;
}

// ARGB from a float colour (A in bits 24-31, B in 0-7).
inline D3DCOLOR kvPackColor(const kvColor& c)
{
    return D3DCOLOR(kvPackComponent(c.a) << 24 | kvPackComponent(c.r) << 16 | kvPackComponent(c.g) << 8 |
                    kvPackComponent(c.b));
}

// Clear flags from a scene's or camera's node flags; 0 when nothing is to be cleared.
inline DWORD kvClearFlags(uint32_t nodeFlags)
{
    DWORD clear = 0;
    if (nodeFlags & kvNodeClearColour)
        clear |= D3DCLEAR_TARGET;
    if (nodeFlags & kvNodeClearDepth)
        clear |= D3DCLEAR_ZBUFFER;
    if (nodeFlags & kvNodeClearStencil)
        clear |= D3DCLEAR_STENCIL;
    return clear;
}
