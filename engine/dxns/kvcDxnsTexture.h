// kvcDxnsTexture: the Direct3D texture: its bitmap uploaded into a managed device texture.
#pragma once

#include "kvcDxnsTextureCommon.h"
#include "kvcTexture.h"

class kvcDxnsTexture : public kvcTexture, public kvcDxnsTextureCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Uploads the bitmap once (the owner is not used). Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
};
