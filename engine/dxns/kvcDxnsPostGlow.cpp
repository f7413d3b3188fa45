/*
 * Adds a blurred halo around the bright parts of the finished image. EndPass shrinks the image
 * through the halves into the first target, extracts the bright parts into the second, blurs
 * through the first and back, and adds the second over the image. The targets must exist before
 * that, and the texture stage and blend states set for one step carry into the next, so the order
 * of the steps matters.
 */
#include "kvcDxnsPostGlow.h"

#include "kvDxnsDevice.h"
#include "kvDxnsPostPass.h"
#include "kvcDxnsTextureRender.h"

#include <algorithm>

static const kvcClassInfo* const kvDxnsPostGlowBases[] = {&kvcPostGlow::Class};
kvcClassInfo kvcDxnsPostGlow::Class = {kvClassDxnsPostGlow, 1, kvDxnsPostGlowBases, "DxnsPostGlow",
                                       kvCreate<kvcDxnsPostGlow>, nullptr};

namespace {

// Five taps of a binomial blur: 1 4 6 4 1, over 16.
constexpr int kvBlurTaps = 5;
// The weights add up to 1, so the blur spreads light without brightening or darkening an even
// area.
constexpr float kvBlurWeights[kvBlurTaps] = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};

D3DCOLOR Grey(float level)
{
    // Rounds to the nearest step: the blur weights become 16, 64, 96, 64 and 16, a sum of 256
    // against a full 255.
    const DWORD c = DWORD(kvClampFloat(level, 0, 1) * 255.0f + 0.5f);
    return D3DCOLOR(0xFF000000u | c << 16 | c << 8 | c);
}

} // namespace

kvcDxnsPostGlow::~kvcDxnsPostGlow()
{
    ReleaseDeviceObjects(1);
}

kvcClassInfo* kvcDxnsPostGlow::GetClass() const
{
    return &Class;
}

int32_t kvcDxnsPostGlow::Reduction() const
{
    int32_t power = 1;
    // A divisor of 6 gives 4, and a divisor of 1 or less gives 1.
    while (power * 2 <= kvPostDivisor(reduction))
        power *= 2;
    return power;
}

int kvcDxnsPostGlow::CreateDeviceObjects(kvcReference*)
{
    if (targets[0] && targets[1])
        return 0;
    // Drops a partial set left by an earlier failure, so that the loops below overwrite no counted
    // pointer.
    ReleaseDeviceObjects(1);
    const int32_t reduced = Reduction();
    for (kvcDxnsTextureRender*& target : targets)
        if (!(target = kvMakePostTarget(reduced)))
            return -1;
    int step = 0;
    // A reduction of 8 makes targets at 1/2 and 1/4; the last halving, to 1/8, goes into
    // targets[0]. A reduction of 64 fills all five entries.
    for (int32_t half = 2; half < reduced; half *= 2, ++step)
        if (!(halves[step] = kvMakePostTarget(half)))
            return -1;
    return 0;
}

int kvcDxnsPostGlow::ReleaseDeviceObjects(int)
{
    for (kvcDxnsTextureRender*& target : targets)
        kvReleaseRef(target);
    for (kvcDxnsTextureRender*& half : halves)
        kvReleaseRef(half);
    return 0;
}

void kvcDxnsPostGlow::Blur(IDirect3DDevice9* device, kvcDxnsTextureRender* from, kvcDxnsTextureRender* to, float du,
                           float dv)
{
    device->SetRenderTarget(0, to->surface);
    // The taps are added together, so the target has to start black.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, from->deviceTexture);
    const kvRect whole = kvTargetRect(to);
    for (int tap = 0; tap < kvBlurTaps; ++tap) {
        // Offsets run from -2 to 2 steps; shifting the texture coordinates moves the image under a
        // quad that stays in place.
        const float offset = float(tap - kvBlurTaps / 2);
        kvDrawPostQuad(device, whole, offset * du, offset * dv, 1 + offset * du, 1 + offset * dv,
                       Grey(kvBlurWeights[tap]));
    }
}

void kvcDxnsPostGlow::EndPass()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    IDirect3DDevice9* device = gfx ? gfx->device : nullptr;
    IDirect3DSurface9* back = nullptr;
    if (!device || !targets[0] || !targets[1] || FAILED(device->GetRenderTarget(0, &back)))
        return;
    kvcDxnsTextureRender* const a = targets[0];
    kvcDxnsTextureRender* const b = targets[1];
    const kvRect view = gfx->deviceRect;
    const RECT source = kvWholePixels(view);
    bool copied = true;
    IDirect3DSurface9* from = back;
    const RECT* fromRect = &source;
    // The entries are filled from the front, so the first null ends the chain. With none, the view
    // goes straight into targets[0].
    for (kvcDxnsTextureRender* half : halves) {
        if (!half)
            break;
        // One failed copy stops the later ones, and the glow is then left out for this frame.
        copied = copied && SUCCEEDED(device->StretchRect(from, fromRect, half->surface, nullptr, D3DTEXF_LINEAR));
        from = half->surface;
        fromRect = nullptr;
    }
    if (copied && SUCCEEDED(device->StretchRect(from, fromRect, a->surface, nullptr, D3DTEXF_LINEAR))) {
        device->BeginScene();
        kvBeginPostStates(device);
        // Bright pass: what lies above the threshold, the rest black.
        device->SetRenderTarget(0, b->surface);
        device->SetTexture(0, a->deviceTexture);
        // The subtraction stops at 0: with a threshold of 0.6 the factor is 153, so a channel of
        // 200 leaves 47 and one of 100 leaves 0.
        device->SetRenderState(D3DRS_TEXTUREFACTOR, Grey(threshold));
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
        kvDrawPostQuad(device, kvTargetRect(b), 0, 0, 1, 1, 0xFFFFFFFF);
        // The blur needs the product of texture and vertex colour again, since each tap's weight
        // travels in the vertex colour.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // The blur, along x into a, then along y back into b.
        kvPostBlend(device, D3DBLENDOP_ADD);
        const float step = std::max(0.0f, spread);
        // Spread is counted in texels of the reduced target; dividing by its width turns it into
        // texture coordinates.
        Blur(device, b, a, step / float(a->width), 0);
        Blur(device, a, b, 0, step / float(b->height));
        // Added over the image, up to four times as bright as the blurred pass.
        device->SetRenderTarget(0, back);
        device->SetTexture(0, b->deviceTexture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
        // A vertex colour cannot exceed 1, so the strength is divided by 4 here and the stage
        // multiplies by 4: a strength of 2 is sent as 0.5.
        kvDrawPostQuad(device, view, 0, 0, 1, 1, Grey(kvClampFloat(drawnStrength, 0, 4) / 4));
        kvEndPostStates(device);
        device->EndScene();
    }
    device->SetRenderTarget(0, back);
    // GetRenderTarget added a reference, which is given back here.
    back->Release();
}
