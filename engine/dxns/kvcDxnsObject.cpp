/*
 * Draws an object's subsets in its world frame if its drawn copy is visible and its sphere passes
 * the frustum test, and notes the outcome in drawnFlags.
 */
#include "kvcDxnsObject.h"

#include "kvDxnsDevice.h"
#include "kvcCamera.h"

static const kvcClassInfo* const kvDxnsObjectBases[] = {&kvcObject::Class};
kvcClassInfo kvcDxnsObject::Class = {kvClassDxnsObject, 1, kvDxnsObjectBases, "DxnsObject", kvCreate<kvcDxnsObject>,
                                     nullptr};

kvcClassInfo* kvcDxnsObject::GetClass() const
{
    return &Class;
}

void kvcDxnsObject::ReleaseOwnDeviceObjects()
{
    ReleaseSubsets();
    kvcObject::ReleaseOwnDeviceObjects();
}

void kvcDxnsObject::Render(kvcScene*, const kvPlane* frustumPlanes)
{
    IDirect3DDevice9* device = kvDxnsDevice();
    if (!device || !(drawnFlags & kvNodeVisible) || !SphereInFrustum(drawnSphere, frustumPlanes)) {
        // The flag outlives the frame, so a skipped object must clear it or it would still count
        // as drawn.
        drawnFlags &= ~kvNodeDrawn;
        return;
    }
    const D3DMATRIX world = kvD3DMatrix(drawnMatrix);
    device->SetTransform(D3DTS_WORLD, &world);
    DrawSubsets(device);
    drawnFlags |= kvNodeDrawn;
}
