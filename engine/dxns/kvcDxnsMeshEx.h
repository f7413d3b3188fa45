// kvcDxnsMeshEx: the Direct3D mesh. For each object that uses it, it builds one write-only
// vertex buffer per material the object's faces use, and records with it a state block
// that binds the buffer, vertex format and material: the object's draw subsets.
#pragma once

#include "kvArray.h"
#include "kvD3D9.h"
#include "kvcMeshEx.h"

class kvcDxnsMeshEx : public kvcMeshEx {
public:
    static kvcClassInfo Class;

    ~kvcDxnsMeshEx() override;

    kvcClassInfo* GetClass() const override;
    // Appends the owner object's subsets: 0, -1 without a Direct3D owner object, 3 on a
    // device failure. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    // Releases every vertex buffer, of all objects sharing the mesh. Main thread, render
    // side idle.
    int ReleaseDeviceObjects(int releaseOwned) override;

    kvArray<IDirect3DVertexBuffer9*> vertexBuffers; // owned, one per subset built
};
