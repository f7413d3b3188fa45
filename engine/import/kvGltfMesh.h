// Turning one glTF mesh into the engine's geometry: its triangle primitives (strips and
// fans unrolled) become the faces of one un-indexed mesh, one material slot per
// primitive; line primitives become line segments; points are left out. Normals are made
// flat per face when the file has none, TEXCOORD_0 (or the set the material's base colour
// texture names) goes to channel kvImportUvChannel with KHR_texture_transform applied, and
// a skinned mesh keeps the four largest of each vertex's joint weights, renormalised.
// Main thread; the mesh comes back as CreateObject gives it (reference count 0).
#pragma once

#include "kvcMeshLines.h"

#include <string>
#include <vector>

class kvcMeshEx;
struct cgltf_material;
struct cgltf_mesh;
struct cgltf_skin;

constexpr uint32_t kvImportUvChannel = 1;

// What a face's material id stands for: the primitive's glTF material (null: the default
// material) and the mean of its COLOR_0, which the engine's meshes cannot carry per vertex.
struct kvMeshSlot {
    const cgltf_material* material;
    float colour[4];
};

struct kvMeshParts {
    kvcMeshEx* mesh = nullptr; // null when the mesh has no triangles
    std::vector<kvMeshSlot> slots;
    std::vector<kvLineSegment> lines; // coloured by their material's base colour
    int32_t triangles = 0;
};

// skin: the skin of the node that draws the mesh, or null. normalScale: the scale of the
// node's world matrix, by which the normals are lengthened, since fixed-function lighting
// carries normals through the inverse of that matrix without renormalising them. False,
// with error, on data that cannot be read; warnings name what was left out.
bool kvBuildMesh(const cgltf_mesh& source, const cgltf_skin* skin, float normalScale, kvMeshParts& parts,
                 std::vector<std::string>& warnings, std::string& error);
