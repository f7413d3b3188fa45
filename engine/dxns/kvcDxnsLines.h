// kvcDxnsLines: the Direct3D line object. It draws its mesh's buffer as a line list in its
// frame and puts every device state it changed back afterwards.
#pragma once

#include "kvcLines.h"

class kvcDxnsMeshLines;

class kvcDxnsLines : public kvcLines {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    // Render side only.
    void Render(kvcScene* scene, const kvPlane* frustumPlanes) override;

protected:
    // Main thread, render side idle: takes the sphere of the last upload before the
    // object's copy, so that the drawn sphere follows the drawn segments.
    void PrepareOwnRender() override;

private:
    kvcDxnsMeshLines* LineMesh() const;
};
