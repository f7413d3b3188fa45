// kvcDxnsObjectCommon: the draw subsets of a drawable object (plain or skinned), one per
// material its mesh uses. The Direct3D mesh fills them when the object creates its device
// objects; drawing a subset is one state-block apply and one DrawPrimitive.
#pragma once

#include "kvArray.h"
#include "kvD3D9.h"

#include <cstdint>

class kvcReference;

struct kvDrawSubset {
    int32_t material;           // material slot of the owner object
    int32_t vertexBuffer;       // index into the mesh's vertex-buffer list
    int32_t triangles;
    IDirect3DStateBlock9* block; // owned: binds buffer, vertex format, material and textures
};

class kvcDxnsObjectCommon {
public:
    // The subsets of owner when it is a Direct3D drawable object, else null.
    static kvcDxnsObjectCommon* Of(kvcReference* owner);

    // Applies each subset's state block and draws its triangles. Render side only.
    void DrawSubsets(IDirect3DDevice9* device) const;
    // Releases every state block and frees the list. Main thread, render side idle.
    void ReleaseSubsets();

    kvArray<kvDrawSubset> subsets;

protected:
    // Runs before the neutral object's destruction, which releases the mesh.
    ~kvcDxnsObjectCommon() { ReleaseSubsets(); }
};
