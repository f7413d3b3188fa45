#include "kvcDxnsMeshSkinEx.h"

#include "kvDxnsSubsetBuild.h"

static const kvcClassInfo* const kvDxnsMeshSkinExBases[] = {&kvcMeshSkinEx::Class};
kvcClassInfo kvcDxnsMeshSkinEx::Class = {kvClassDxnsMeshSkinEx, 1, kvDxnsMeshSkinExBases, "DxnsMeshSkinEx",
                                         kvCreate<kvcDxnsMeshSkinEx>, nullptr};

kvcDxnsMeshSkinEx::~kvcDxnsMeshSkinEx()
{
    kvReleaseBuffers(vertexBuffers);
}

kvcClassInfo* kvcDxnsMeshSkinEx::GetClass() const
{
    return &Class;
}

kvBlendLayout kvcDxnsMeshSkinEx::BlendLayout() const
{
    // Lists that do not cover every corner are not read at all: every corner then follows
    // palette matrix 0 alone, drawn as the unskinned mesh in the object's frame.
    const int32_t k = UsableInfluences();
    kvBlendLayout layout = {D3DFVF_XYZB2, 8, D3DVBF_1WEIGHTS, k, 1, boneIndices.data, weights.data};
    if (k == 3)
        layout = {D3DFVF_XYZB3, 12, D3DVBF_2WEIGHTS, k, 2, boneIndices.data, weights.data};
    else if (k >= 4)
        layout = {D3DFVF_XYZB4, 16, D3DVBF_3WEIGHTS, k, 3, boneIndices.data, weights.data};
    return layout;
}

int kvcDxnsMeshSkinEx::CreateDeviceObjects(kvcReference* owner)
{
    const kvBlendLayout layout = BlendLayout();
    return kvBuildSubsets(*this, vertexBuffers, owner, &layout);
}

int kvcDxnsMeshSkinEx::ReleaseDeviceObjects(int)
{
    kvReleaseBuffers(vertexBuffers);
    return 0;
}
