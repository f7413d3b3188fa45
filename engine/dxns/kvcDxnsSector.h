// kvcDxnsSector: the Direct3D sector; its Render draws its lights and objects.
#pragma once

#include "kvcDxnsSectorCommon.h"
#include "kvcSector.h"

class kvcDxnsSector : public kvcSector, public kvcDxnsSectorCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void Render(kvcScene* scene, const kvPlane* frustumPlanes) override;
};
