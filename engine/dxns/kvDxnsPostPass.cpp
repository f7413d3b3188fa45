/*
 * Shared steps of full-screen effects: choosing a reduced size, making a render target of that
 * size, and drawing textured quads into it or onto the screen. An effect brackets its quads with
 * kvBeginPostStates and kvEndPostStates, and may call kvPostBlend between them to add to what is
 * already drawn.
 */
#include "kvDxnsPostPass.h"

#include "kvDxnsDevice.h"
#include "kvDxnsOverlay.h"
#include "kvDxnsStats.h"
#include "kvcDxnsTextureRender.h"

#include <algorithm>

// Both factors are clamped, so the result lies in 1 to 64, the range kvMakePostTarget accepts.
// Reduction 4 at pixel scale 2 gives 8; without a Direct3D device the scale counts as 1.
int32_t kvPostDivisor(int32_t reduction)
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    return std::clamp(reduction, 1, 16) * std::clamp(gfx ? gfx->pixelScale : 1, 1, 4);
}

kvcDxnsTextureRender* kvMakePostTarget(int32_t divisor)
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    if (!gfx || gfx->backBufferWidth <= 0 || gfx->backBufferHeight <= 0)
        return nullptr;
    auto* target = kvAs<kvcDxnsTextureRender>(CreateObject(kvClassTextureRender), kvClassDxnsTextureRender);
    if (!target)
        return nullptr;
    // The target is returned with this reference, which the caller must release; on failure it is
    // dropped below.
    target->AddRef();
    target->format = kvFmtA8R8G8B8;
    // A 1280 pixel wide back buffer with divisor 8 gives 160. The lower bound matters for tiny
    // windows: 40 / 64 would be 0.
    target->width = std::max(1, gfx->backBufferWidth / std::clamp(divisor, 1, 64));
    target->height = std::max(1, gfx->backBufferHeight / std::clamp(divisor, 1, 64));
    if (target->CreateDeviceObjects(nullptr) != 0) {
        target->Release();
        return nullptr;
    }
    return target;
}

void kvBeginPostStates(IDirect3DDevice9* device)
{
    device->SetFVF(kvOverlayFvf);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // Colour is texture times vertex colour, so the quad's colour dims or tints the picture; alpha
    // comes from the vertex colour alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Puts back fixed values, not the ones found at kvBeginPostStates, so a state newly changed there
// needs its resting value here.
void kvEndPostStates(IDirect3DDevice9* device)
{
    // Unbinds the source picture, since a texture must not be sampled while it is the render
    // target of a later pass.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

void kvPostBlend(IDirect3DDevice9* device, D3DBLENDOP op)
{
    // With both factors one, D3DBLENDOP_ADD of 0.25 onto 0.5 gives 0.75, and
    // D3DBLENDOP_REVSUBTRACT gives 0.25. Holds until kvEndPostStates turns blending off.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_BLENDOP, op);
}

void kvDrawPostQuad(IDirect3DDevice9* device, const kvRect& p, float u0, float v0, float u1, float v1,
                    D3DCOLOR colour)
{
    // Direct3D 9 puts pixel centres on integer coordinates: edges half a pixel before them.
    const float x0 = p.left - 0.5f, y0 = p.top - 0.5f, x1 = p.right - 0.5f, y1 = p.bottom - 0.5f;
    // Corners in strip order: top left, top right, bottom left, bottom right. A width of 160 from
    // 0 runs from -0.5 to 159.5, so a source of equal size maps texel to pixel without blur.
    const kvOverlayVertex quad[4] = {
        {x0, y0, kvOverlayZ, 1, colour, u0, v0},
        {x1, y0, kvOverlayZ, 1, colour, u1, v0},
        {x0, y1, kvOverlayZ, 1, colour, u0, v1},
        {x1, y1, kvOverlayZ, 1, colour, u1, v1},
    };
    // Relies on the vertex format set by kvBeginPostStates. Drawing from user memory also clears
    // stream 0, so later buffered draws must set their source again.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    kvDxnsCount(kvDxnsCounters.drawCalls);
}

kvRect kvTargetRect(const kvcDxnsTextureRender* target)
{
    return {0, 0, float(target->width), float(target->height)};
}

RECT kvWholePixels(const kvRect& rect)
{
    // The casts drop the fraction toward zero: 10.9 becomes 10.
    return {LONG(rect.left), LONG(rect.top), LONG(rect.right), LONG(rect.bottom)};
}
