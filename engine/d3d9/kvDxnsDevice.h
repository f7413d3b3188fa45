// What every Direct3D class reaches through kvCurrentGfx: the Direct3D graphics device and
// its IDirect3DDevice9, and the conversions from engine values to Direct3D ones.
#pragma once

#include "kvColor.h"
#include "kvMatrix.h"
#include "kvcDxnsGfx.h"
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
