// kvcMaterialStandard: colours, blending, alpha test and a list of textures, each paired
// with the mesh channel that supplies its coordinates.
#pragma once

#include "kvArray.h"
#include "kvColor.h"
#include "kvcMaterial.h"

#include <cstdint>

class kvcBaseTexture;

// Binding i describes texture i of the material: its map slot (1 = diffuse, the only slot
// drawn) and the id of the mesh channel holding its texture coordinates.
struct kvMapBinding {
    uint32_t slot;
    uint32_t channel;
};

constexpr uint32_t kvMapDiffuse = 1;

// Direct3D's D3DBLEND and D3DBLENDOP numbers, which a material stores and the device takes
// unchanged (kvDxnsDevice.h checks them against the device's own).
enum kvBlend : uint32_t {
    kvBlendZero = 1,
    kvBlendOne = 2,
    kvBlendSrcColor = 3,
    kvBlendInvSrcColor = 4,
    kvBlendSrcAlpha = 5,
    kvBlendInvSrcAlpha = 6,
    kvBlendDestAlpha = 7,
    kvBlendInvDestAlpha = 8,
    kvBlendDestColor = 9,
    kvBlendInvDestColor = 10,
    kvBlendSrcAlphaSat = 11,
};

enum kvBlendOp : uint32_t {
    kvBlendOpAdd = 1,
    kvBlendOpSubtract = 2,
    kvBlendOpRevSubtract = 3,
    kvBlendOpMin = 4,
    kvBlendOpMax = 5,
};

class kvcMaterialStandard : public kvcMaterial {
public:
    static kvcClassInfo Class;

    ~kvcMaterialStandard() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Swaps every texture for the graphics device's shared instance and creates its device
    // objects. Main thread only, while the render side is idle.
    int CreateDeviceObjects(kvcReference* owner) override;

    // Index of the first binding of this map slot that has a texture, or -1.
    int32_t FindMap(uint32_t slot) const;

    kvColor ambient = {0, 0, 0, 1};  // "ambi"
    kvColor diffuse = {1, 1, 1, 1};  // "diff": the fourth value is the specular level
    kvColor specular = {0, 0, 0, 0}; // "spec": the fourth value is the specular power
    // A kvBlendOp and two kvBlend values; they only take effect with kvMaterialBlend.
    // A new material starts with the usual alpha blend: add, source alpha, inverse source alpha.
    uint32_t blendOp = kvBlendOpAdd;                // "blop"
    uint32_t sourceBlend = kvBlendSrcAlpha;         // "srcb"
    uint32_t destinationBlend = kvBlendInvSrcAlpha; // "dstb"
    float alphaReference = 0.25f; // "ptbi"
    kvArray<kvMapBinding> maps;   // "mapi"
    kvRefArray<kvcBaseTexture> textures; // one "text" chunk each
};
