// kvcSkin: an object whose skinned mesh is deformed by a skeleton of ordinary nodes found
// elsewhere in the graph. Each frame it combines every bone matrix of the mesh with that
// bone node's world matrix into the palette the renderer blends vertices with.
#pragma once

#include "kvcObject.h"

class kvcSkin : public kvcObject {
public:
    static kvcClassInfo Class;

    ~kvcSkin() override;

    kvcClassInfo* GetClass() const override;
    // "bone": one bone node; 1 when unresolved or when the node reaches the skin (the
    // skin itself or a node above it), which would close an ownership cycle.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    kvRefArray<kvcNode> bones;
    // Render copy: one matrix per bone matrix of the mesh (bone matrix x bone world).
    kvArray<kvMatrix> palette;

protected:
    // After the subtree's update (bones may lie below the skin): the world sphere carried
    // by the first bone's object matrix.
    void UpdateWorldData() override;
    // Main thread, at the frame hand-over: the object's copy, then the palette.
    void PrepareOwnRender() override;
    // The bones, then the node's references.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;

private:
    void UpdateSkinSphere();
    int32_t MeshBoneCount() const;
};
