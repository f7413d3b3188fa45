/*
 * Builds the vertex buffers of an unskinned mesh through the shared subset builder and releases
 * them on request or at destruction.
 */
#include "kvcDxnsMeshEx.h"

#include "kvDxnsSubsetBuild.h"

static const kvcClassInfo* const kvDxnsMeshExBases[] = {&kvcMeshEx::Class};
kvcClassInfo kvcDxnsMeshEx::Class = {kvClassDxnsMeshEx, 1, kvDxnsMeshExBases, "DxnsMeshEx", kvCreate<kvcDxnsMeshEx>,
                                     nullptr};

kvcDxnsMeshEx::~kvcDxnsMeshEx()
{
    kvReleaseBuffers(vertexBuffers);
}

kvcClassInfo* kvcDxnsMeshEx::GetClass() const
{
    return &Class;
}

int kvcDxnsMeshEx::CreateDeviceObjects(kvcReference* owner)
{
    // The null stands where the skinned mesh passes its blend layout.
    return kvBuildSubsets(*this, vertexBuffers, owner, nullptr);
}

int kvcDxnsMeshEx::ReleaseDeviceObjects(int)
{
    kvReleaseBuffers(vertexBuffers);
    return 0;
}
