// kvcMaterial: the named base of every material, with the flag word the Direct3D material
// reads (blending, alpha test, two-sided).
#pragma once

#include "kvcNamable.h"
#include "kvcRenderable.h"

#include <cstdint>

enum kvMaterialFlag : uint32_t {
    kvMaterialBlend = 0x02,
    kvMaterialAlphaTest = 0x10,
    kvMaterialTwoSided = 0x20,
};

class kvcMaterial : public kvcNamable, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    uint32_t flags = 0; // "flag"
};
