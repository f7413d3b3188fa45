/*
 * Sets the device up for one camera: after the base class's own setup it clears, passes on the
 * projection and view matrices, and narrows the viewport to the camera's share of the device
 * rectangle.
 */
#include "kvcDxnsCamera.h"

#include "kvDxnsDevice.h"

static const kvcClassInfo* const kvDxnsCameraBases[] = {&kvcCamera::Class};
kvcClassInfo kvcDxnsCamera::Class = {kvClassDxnsCamera, 1, kvDxnsCameraBases, "DxnsCamera", kvCreate<kvcDxnsCamera>,
                                     nullptr};

kvcClassInfo* kvcDxnsCamera::GetClass() const
{
    return &Class;
}

void kvcDxnsCamera::SetupCamera(uint32_t clearColour)
{
    kvcCamera::SetupCamera(clearColour);
    kvcDxnsGfx* gfx = kvDxnsGfx();
    if (!gfx || !gfx->device)
        return;
    IDirect3DDevice9* device = gfx->device;
    // The viewport still covers the device rectangle here, so the clear does too.
    if (DWORD clear = kvClearFlags(drawnFlags))
        device->Clear(0, nullptr, clear, clearColour, 1.0f, 0);
    const D3DMATRIX p = kvD3DMatrix(projection), v = kvD3DMatrix(view);
    device->SetTransform(D3DTS_PROJECTION, &p);
    device->SetTransform(D3DTS_VIEW, &v);
    // The camera's viewport is in fractions of the device rectangle: if that runs from 100 to 900,
    // a left of 0.25 becomes 100 + 0.25 * 800 = 300.
    const kvRect& r = gfx->deviceRect;
    const float w = r.right - r.left, h = r.bottom - r.top;
    gfx->SetViewportRect({r.left + viewport.left * w, r.top + viewport.top * h, r.left + viewport.right * w,
                          r.top + viewport.bottom * h});
}
