/*
 * Describes the line mesh class for creation by class, with an upload that ignores its segments
 * until overridden.
 */
#include "kvcMeshLines.h"

static const kvcClassInfo* const kvMeshLinesBases[] = {&kvcMesh::Class};
kvcClassInfo kvcMeshLines::Class = {kvClassMeshLines, 1, kvMeshLinesBases, "MeshLines", kvCreate<kvcMeshLines>,
                                    nullptr};

kvcClassInfo* kvcMeshLines::GetClass() const
{
    return &Class;
}

void kvcMeshLines::UploadSegments(const kvArray<kvLineSegment>&) {}
