// kvcDxnsSkin: the Direct3D skinned object. Render loads its bone palette into the
// device's world matrices and draws its subsets blended on software vertex processing.
#pragma once

#include "kvcDxnsObjectCommon.h"
#include "kvcSkin.h"

class kvcDxnsSkin : public kvcSkin, public kvcDxnsObjectCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void Render(kvcScene* scene, const kvPlane* frustumPlanes) override;

protected:
    // Main thread, render side idle: the subsets, then what kvcObject releases.
    void ReleaseOwnDeviceObjects() override;
};

// World matrices the device blends with under software vertex processing (8-bit indices).
constexpr int32_t kvPaletteSize = 256;
