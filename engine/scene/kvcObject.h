// kvcObject: the node that puts a mesh into the scene, with the materials its faces use
// and a world-space bounding sphere that the renderer tests against the camera frustum.
#pragma once

#include "kvcMesh.h"
#include "kvcNode.h"

class kvcMaterial;

class kvcObject : public kvcNode {
public:
    static kvcClassInfo Class;

    ~kvcObject() override;

    kvcClassInfo* GetClass() const override;
    // "mesh" and "mtl "; 1 when a reference does not resolve.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    void SetMesh(kvcMesh* newMesh) { kvAssignRef(mesh, newMesh); }
    kvcMesh* GetMesh() const { return mesh; }
    int32_t AddMaterial(kvcMaterial* material);
    int32_t MaterialCount() const { return materials.Count(); }
    kvcMaterial* Material(int32_t i) const { return materials[i]; }

    kvSphere worldSphere = {0, 0, 0, 0};
    kvSphere drawnSphere = {0, 0, 0, 0}; // render copy of worldSphere

protected:
    // The world sphere, carried by the object matrix.
    void UpdateWorldData() override;
    // Main thread, at the frame hand-over: the node's copy, then the drawn sphere.
    void PrepareOwnRender() override;
    // The materials, then the mesh.
    int CreateOwnDeviceObjects() override;
    // The mesh's.
    void ReleaseOwnDeviceObjects() override;
    // The mesh's sphere carried by m; without a mesh a point at m's origin.
    void UpdateWorldSphere(const kvMatrix& m);

private:
    kvcMesh* mesh = nullptr; // counted reference
    kvRefArray<kvcMaterial> materials;
};
