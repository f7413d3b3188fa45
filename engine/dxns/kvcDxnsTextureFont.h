// kvcDxnsTextureFont: the Direct3D texture font: its glyph bitmap as a device texture.
#pragma once

#include "kvcDxnsTextureCommon.h"
#include "kvcTextureFont.h"

class kvcDxnsTextureFont : public kvcTextureFont, public kvcDxnsTextureCommon {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Uploads the glyph bitmap once. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Nothing of a font changes per frame.
    void PrepareRender() override {}
};
