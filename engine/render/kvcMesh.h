// kvcMesh: the base of every mesh kind. It carries only the bounding sphere, in the mesh's
// own coordinates; objects derive their world-space sphere from it.
#pragma once

#include "kvcReference.h"
#include "kvcRenderable.h"

struct kvSphere {
    float x, y, z, radius;
};

class kvcMesh : public kvcReference, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    kvSphere sphere = {0, 0, 0, 0}; // "bsph"
};
