/*
 * Feeds each finished image back into the next one, so bright areas leave trails that fade over
 * several frames. EndPass blends the kept image into the current render target first and copies
 * the blended result out afterwards. The filled flag carries over between frames and guards that
 * blend.
 */
#include "kvcDxnsPostFeedback.h"

#include "kvDxnsDevice.h"
#include "kvDxnsPostPass.h"
#include "kvcDxnsTextureRender.h"

#include <algorithm>

static const kvcClassInfo* const kvDxnsPostFeedbackBases[] = {&kvcPostFeedback::Class};
kvcClassInfo kvcDxnsPostFeedback::Class = {kvClassDxnsPostFeedback, 1, kvDxnsPostFeedbackBases, "DxnsPostFeedback",
                                           kvCreate<kvcDxnsPostFeedback>, nullptr};

kvcDxnsPostFeedback::~kvcDxnsPostFeedback()
{
    // Released here because the base destructor could no longer reach this class's override.
    ReleaseDeviceObjects(1);
}

kvcClassInfo* kvcDxnsPostFeedback::GetClass() const
{
    return &Class;
}

int kvcDxnsPostFeedback::CreateDeviceObjects(kvcReference*)
{
    if (history)
        return 0;
    history = kvMakePostTarget(kvPostDivisor(reduction));
    filled = false;
    return history ? 0 : -1;
}

int kvcDxnsPostFeedback::ReleaseDeviceObjects(int)
{
    kvReleaseRef(history);
    filled = false;
    return 0;
}

void kvcDxnsPostFeedback::EndPass()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    IDirect3DDevice9* device = gfx ? gfx->device : nullptr;
    // Written as a negation so that a NaN strength also skips the pass. Dropping filled keeps an
    // old image from reappearing when the strength rises again.
    if (!device || !history || !(drawnStrength > 0)) {
        filled = false;
        return;
    }
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetRenderTarget(0, &back)))
        return;
    const kvRect view = gfx->deviceRect;
    if (filled) {
        device->BeginScene();
        kvBeginPostStates(device);
        device->SetTexture(0, history->deviceTexture);
        kvPostBlend(device, D3DBLENDOP_MAX);
        // An enlargement shows the middle of the previous image over the whole view.
        const float half = 0.5f / std::max(1.0f, kvClampFloat(drawnZoom, 1, 16));
        const DWORD level = DWORD(kvClampFloat(drawnStrength, 0, 1) * 255.0f);
        kvDrawPostQuad(device, view, 0.5f - half, 0.5f - half, 0.5f + half, 0.5f + half,
                       D3DCOLOR(0xFF000000u | level << 16 | level << 8 | level));
        kvEndPostStates(device);
        device->EndScene();
    }
    const RECT source = kvWholePixels(view);
    // A failed copy leaves filled false, so the next frame skips the blend and only tries the copy
    // again.
    filled = SUCCEEDED(device->StretchRect(back, &source, history->surface, nullptr, D3DTEXF_LINEAR));
    back->Release();
}
