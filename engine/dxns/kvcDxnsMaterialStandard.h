// kvcDxnsMaterialStandard: the Direct3D standard material. It tells meshes which vertex
// format its faces need and sets its device state (material, culling, blending, alpha
// test, diffuse texture) while a mesh records the state block of a subset.
#pragma once

#include "kvD3D9.h"
#include "kvcMaterialStandard.h"

struct kvVertexFormat {
    DWORD fvf;
    UINT stride;
};

class kvcDxnsMaterialStandard : public kvcMaterialStandard {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    // Position and normal, plus one pair of texture coordinates with a diffuse map.
    kvVertexFormat ComputeVertexFormat() const;
    // Sets the material's device state; the result of the final SetTexture. Main thread,
    // inside the recording of a state block.
    HRESULT ApplyMaterial() const;
    // The first binding of the diffuse slot (whether or not it has a texture), or -1.
    int32_t DiffuseBinding() const;
};

// The format of any material: a standard Direct3D one answers for itself; any other
// material draws untextured.
kvVertexFormat kvMaterialVertexFormat(const kvcMaterial* material);
