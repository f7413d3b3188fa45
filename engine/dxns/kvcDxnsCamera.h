// kvcDxnsCamera: the Direct3D camera. SetupCamera also clears, sets the view and
// projection transforms and the camera's part of the device rectangle as the viewport.
#pragma once

#include "kvcCamera.h"

class kvcDxnsCamera : public kvcCamera {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void SetupCamera(uint32_t clearColour) override;
};
