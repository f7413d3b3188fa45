// kvcMeshLines: the mesh of a line object. Its only stored data is the bounding sphere
// of kvcMesh; the Direct3D line mesh turns uploaded segments into a vertex buffer and
// recomputes the sphere from them.
#pragma once

#include "kvArray.h"
#include "kvcMesh.h"

#include <cstdint>

// One coloured segment; both ends have the colour (D3DCOLOR 0xAARRGGBB).
struct kvLineSegment {
    float x0, y0, z0;
    float x1, y1, z1;
    uint32_t colour;
};
static_assert(sizeof(kvLineSegment) == 28, "segment record");

class kvcMeshLines : public kvcMesh {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    // Render side: takes the flattened segments of its line object. The neutral mesh
    // does nothing with them.
    virtual void UploadSegments(const kvArray<kvLineSegment>& segments);
};
