// kvcDxnsFramePicture: the Direct3D picture: one textured, coloured rectangle over the
// viewport, placed by its bounds and alignment or sized by its texture.
#pragma once

#include "kvcFramePicture.h"

class kvcDxnsFramePicture : public kvcFramePicture {
public:
    static kvcClassInfo Class;

    // A new picture is aligned to its top edge as well (flags 0x48).
    kvcDxnsFramePicture();

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void DrawFrame() override;

private:
    // The rectangle's edges in pixels (left, top, right, bottom); 0 when there is nothing
    // to draw (no bitmap to size by).
    int PlaceRectangle(float edges[4]) const;
};
