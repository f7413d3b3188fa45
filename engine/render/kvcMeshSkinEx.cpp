/*
 * Adds bone binding to a triangle mesh. Chunks with the skin's own tags fill three lists, and
 * other tags go to the mesh base. The influence count has no chunk of its own: it is worked out
 * from list lengths during reading, so positions must be loaded before bone indices.
 * UsableInfluences later checks that the lists cover the faces.
 */
#include "kvcMeshSkinEx.h"

#include "kvChunkArrays.h"

static const kvcClassInfo* const kvMeshSkinExBases[] = {&kvcMeshEx::Class};
kvcClassInfo kvcMeshSkinEx::Class = {kvClassMeshSkinEx, 1, kvMeshSkinExBases, "MeshSkinEx", kvCreate<kvcMeshSkinEx>, nullptr};

kvcMeshSkinEx::~kvcMeshSkinEx()
{
    boneIndices.Free();
    weights.Free();
    boneMatrices.Free();
}

kvcClassInfo* kvcMeshSkinEx::GetClass() const
{
    return &Class;
}

int kvcMeshSkinEx::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("bone"):
        kvReadArrayChunk(header, storage, boneIndices);
        // 1200 indices over 300 positions give 4, with a remainder dropped; with no positions
        // loaded the count is 0.
        influences = positions.count > 0 ? boneIndices.count / positions.count : 0;
        return 0;
    case MakeTag("wght"): kvReadArrayChunk(header, storage, weights); return 0;
    case MakeTag("lctm"): kvReadArrayChunk(header, storage, boneMatrices); return 0;
    default: return kvcMeshEx::ReadChunk(header, storage);
    }
}

void kvcMeshSkinEx::WriteChunks(kvcStorage* storage)
{
    // The base goes first because its positions must precede "bone" when the file is read back.
    kvcMeshEx::WriteChunks(storage);
    if (boneIndices.count > 0)
        kvWriteArrayChunk(storage, boneIndices, MakeTag("bone"));
    if (weights.count > 0)
        kvWriteArrayChunk(storage, weights, MakeTag("wght"));
    if (boneMatrices.count > 0)
        kvWriteArrayChunk(storage, boneMatrices, MakeTag("lctm"));
}

int kvcMeshSkinEx::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcMeshEx::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassMeshSkinEx))
        return -1;
    auto* mesh = static_cast<kvcMeshSkinEx*>(source);
    if (mesh == this)
        return 0;
    influences = mesh->influences;
    result |= kvCopyArray(boneIndices, mesh->boneIndices);
    result |= kvCopyArray(weights, mesh->weights);
    result |= kvCopyArray(boneMatrices, mesh->boneMatrices);
    return result != 0 ? -1 : 0;
}

int32_t kvcMeshSkinEx::UsableInfluences() const
{
    // Widened before multiplying so large meshes cannot overflow: 4 influences on 100 faces need
    // 1200 entries in each list.
    int64_t needed = int64_t(influences) * 3 * FaceCount();
    if (influences <= 0 || boneIndices.count < needed || weights.count < needed)
        return 0;
    return influences;
}
