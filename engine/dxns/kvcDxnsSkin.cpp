/*
 * Draws a skinned object by letting the device blend its vertices between the bone matrices.
 * Render first tests visibility and frustum, then loads the palette, and only then applies the
 * subsets, whose vertices refer to those matrices by index.
 */
#include "kvcDxnsSkin.h"

#include "kvDxnsDevice.h"
#include "kvcCamera.h"

static const kvcClassInfo* const kvDxnsSkinBases[] = {&kvcSkin::Class};
kvcClassInfo kvcDxnsSkin::Class = {kvClassDxnsSkin, 1, kvDxnsSkinBases, "DxnsSkin", kvCreate<kvcDxnsSkin>, nullptr};

kvcClassInfo* kvcDxnsSkin::GetClass() const
{
    return &Class;
}

void kvcDxnsSkin::ReleaseOwnDeviceObjects()
{
    ReleaseSubsets();
    kvcSkin::ReleaseOwnDeviceObjects();
}

void kvcDxnsSkin::Render(kvcScene*, const kvPlane* frustumPlanes)
{
    IDirect3DDevice9* device = kvDxnsDevice();
    if (!device || !(drawnFlags & kvNodeVisible) || !SphereInFrustum(drawnSphere, frustumPlanes)) {
        drawnFlags &= ~kvNodeDrawn;
        return;
    }
    // Hardware processing commonly offers far fewer blend matrices, so software processing is on
    // before the palette is loaded.
    device->SetSoftwareVertexProcessing(TRUE);
    // World matrix 0 is the world transform itself.
    const int32_t matrices = palette.count < kvPaletteSize ? palette.count : kvPaletteSize;
    for (int32_t i = 0; i < matrices; ++i) {
        const D3DMATRIX m = kvD3DMatrix(palette[i]);
        device->SetTransform(D3DTS_WORLDMATRIX(i), &m);
    }
    DrawSubsets(device);
    // The mode is device-wide, so it is switched back for the objects that follow.
    device->SetSoftwareVertexProcessing(FALSE);
    drawnFlags |= kvNodeDrawn;
}
