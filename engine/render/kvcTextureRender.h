// kvcTextureRender: a render-target texture described by pixel format and size; the
// Direct3D class creates the target and keeps its top surface.
#pragma once

#include "kvPixelFormat.h"
#include "kvcBaseTexture.h"

#include <cstdint>

class kvcTextureRender : public kvcBaseTexture {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    uint32_t format = kvFmtA8B8G8R8; // "fmt "
    int32_t width = 512;             // "widt"
    int32_t height = 512;            // "heig"
};
