/*
 * Turns a skeleton into the matrix palette of a skinned mesh. Bones are loaded as references to
 * nodes elsewhere in the graph, and a node that reaches the skin is refused. After the transform
 * update the first bone carries the bounding sphere; at the hand-over PrepareOwnRender sizes the
 * palette by the mesh's bone matrices and fills it from the bones' world matrices, which must be
 * up to date by then.
 */
#include "kvcSkin.h"

#include "kvSceneIO.h"
#include "kvcMeshSkinEx.h"

#include <cstring>

static const kvcClassInfo* const kvSkinBases[] = {&kvcObject::Class};
kvcClassInfo kvcSkin::Class = {kvClassSkin, 1, kvSkinBases, "Skin", kvCreate<kvcSkin>, nullptr};

// PrepareOwnRender copies a bone matrix into a kvMatrix byte by byte, which needs equal sizes.
static_assert(sizeof(kvBoneMatrix) == sizeof(kvMatrix), "bone matrices are scene matrices");

kvcSkin::~kvcSkin()
{
    bones.Clear();
    palette.Free();
}

kvcClassInfo* kvcSkin::GetClass() const
{
    return &Class;
}

int kvcSkin::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("bone"))
        return kvcObject::ReadChunk(header, storage);
    auto* bone = ReadReferenceOf<kvcNode>(storage, kvClassNode);
    if (!bone || bone->Reaches(this))
        return 1;
    bones.Append(bone);
    return 0;
}

void kvcSkin::WriteChunks(kvcStorage* storage)
{
    kvcObject::WriteChunks(storage);
    WriteReferenceList(bones, storage, MakeTag("bone"));
}

int kvcSkin::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcObject::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassSkin))
        return -1;
    MapReferenceList(bones, static_cast<kvcSkin*>(source)->bones, clone);
    return 0;
}

bool kvcSkin::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcNode* bone : bones)
        if (Search(bone, target, search))
            return true;
    return kvcObject::SearchReferences(target, search);
}

// Without bones the sphere follows the skin's own object matrix, like a plain object.
void kvcSkin::UpdateSkinSphere()
{
    UpdateWorldSphere(bones.Count() > 0 ? bones[0]->GetObjectMatrix() : GetObjectMatrix());
}

void kvcSkin::UpdateWorldData()
{
    UpdateSkinSphere();
}

int32_t kvcSkin::MeshBoneCount() const
{
    // A missing mesh or one of another class counts as 0 bones. A count above 0 therefore proves
    // the class, and PrepareOwnRender relies on that for its cast.
    kvcMesh* mesh = GetMesh();
    if (!mesh || !IsKindOf(mesh->GetClass(), kvClassMeshSkinEx))
        return 0;
    return static_cast<kvcMeshSkinEx*>(mesh)->boneMatrices.count;
}

void kvcSkin::PrepareOwnRender()
{
    kvcObject::PrepareOwnRender();
    int32_t count = MeshBoneCount();
    // If the palette cannot be resized its count drops to 0, so no matrices of an earlier frame
    // are left to be used.
    if (palette.Resize(count) != 0) {
        palette.count = 0;
        return;
    }
    const kvBoneMatrix* boneMatrices = count > 0 ? static_cast<kvcMeshSkinEx*>(GetMesh())->boneMatrices.data : nullptr;
    // The mesh sets the count, not the skin. With 3 bone matrices and 2 bones, palette[0] and
    // palette[1] follow their bones and palette[2] is the plain bone matrix; bones beyond the
    // mesh's count are not used.
    for (int32_t i = 0; i < count; ++i) {
        kvMatrix boneMatrix;
        std::memcpy(boneMatrix.m, boneMatrices[i].m, sizeof boneMatrix.m);
        // A mesh with more bone matrices than the skin has bones: the extra entries
        // keep the bind pose.
        if (i < bones.Count())
            MatrixMultiplyAffine(palette[i], boneMatrix, bones[i]->world);
        else
            MatrixCopyAffine(palette[i], boneMatrix);
    }
}
