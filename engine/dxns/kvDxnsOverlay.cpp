/*
 * Sets blending and sampling around an overlay's drawing and places points given as viewport
 * fractions.
 */
#include "kvDxnsOverlay.h"

#include "kvDxnsDevice.h"
#include "kvcFrame.h"

static void kvSetFilters(IDirect3DDevice9* device, DWORD filter)
{
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
}

void kvBeginOverlay(IDirect3DDevice9* device, uint32_t frameFlags)
{
    if (frameFlags & kvFrameBlend) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    // Linear filtering is taken as the resting state, so bilinear frames change nothing here and
    // kvEndOverlay, given the same flags, has nothing to restore.
    if (!(frameFlags & kvFrameBilinear))
        kvSetFilters(device, D3DTEXF_POINT);
}

void kvEndOverlay(IDirect3DDevice9* device, uint32_t frameFlags)
{
    if (!(frameFlags & kvFrameBilinear))
        kvSetFilters(device, D3DTEXF_LINEAR);
}

kvPixel kvViewportPixel(float fx, float fy)
{
    const kvRect& v = kvCurrentGfx->viewport;
    // With left 100 and right 740, fx 0.25 gives 260.
    return {v.left + (v.right - v.left) * fx, v.top + (v.bottom - v.top) * fy};
}
