// kvcDxnsMeshSkinEx: the Direct3D skinned mesh. Its subsets are those of the plain mesh
// with blend weights and bone indices in every vertex, for the device's indexed vertex
// blending on software vertex processing.
#pragma once

#include "kvArray.h"
#include "kvD3D9.h"
#include "kvcMeshSkinEx.h"

struct kvBlendLayout;

class kvcDxnsMeshSkinEx : public kvcMeshSkinEx {
public:
    static kvcClassInfo Class;

    ~kvcDxnsMeshSkinEx() override;

    kvcClassInfo* GetClass() const override;
    // Appends the owner object's skinned subsets: 0, -1 without a Direct3D owner object, 3
    // on a device failure. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // The vertex layout of this mesh's influences per corner.
    kvBlendLayout BlendLayout() const;

    kvArray<IDirect3DVertexBuffer9*> vertexBuffers; // owned, one per subset built
};
