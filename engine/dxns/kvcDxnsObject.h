// kvcDxnsObject: the Direct3D object. Render draws its subsets in its frame when it is
// visible and its sphere lies in the frustum, and records in the drawn bit whether it did.
#pragma once

#include "kvcDxnsObjectCommon.h"
#include "kvcObject.h"

class kvcDxnsObject : public kvcObject, public kvcDxnsObjectCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void Render(kvcScene* scene, const kvPlane* frustumPlanes) override;

protected:
    // Main thread, render side idle: the subsets, then what kvcObject releases.
    void ReleaseOwnDeviceObjects() override;
};
