// kvcMeshSkinEx: a mesh whose corner vertices are bound to bones. Corner v is influenced by
// entries v*k .. v*k + k - 1 of the bone-index and weight lists; bone matrix i takes mesh
// coordinates into bone i's space at bind time.
#pragma once

#include "kvMatrix.h"
#include "kvcMeshEx.h"

// A bind matrix: mesh coordinates into one bone's coordinates, a scene matrix.
using kvBoneMatrix = kvMatrix;

class kvcMeshSkinEx : public kvcMeshEx {
public:
    static kvcClassInfo Class;

    ~kvcMeshSkinEx() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // k as stored when both lists hold k entries for every corner of every face (see
    // FaceCount), else 0: readers that go through it never index past either list.
    int32_t UsableInfluences() const;

    int32_t influences = 0;             // k, derived from "bone"
    kvArray<int32_t> boneIndices;       // "bone"
    kvArray<float> weights;             // "wght"
    kvArray<kvBoneMatrix> boneMatrices; // "lctm"
};
