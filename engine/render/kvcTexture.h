// kvcTexture: a texture drawn from one bitmap, on which it holds a reference.
#pragma once

#include "kvcBaseTexture.h"

class kvcBitmap;

class kvcTexture : public kvcBaseTexture {
public:
    static kvcClassInfo Class;

    ~kvcTexture() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    void SetBitmap(kvcBitmap* newBitmap);

    kvcBitmap* bitmap = nullptr; // "bmap", counted reference
};
