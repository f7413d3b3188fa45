/*
 * Loads, saves and clones the bounding sphere that mesh kinds share.
 */
#include "kvcMesh.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvMeshBases[] = {&kvcReference::Class, &kvcRenderable::Class};
kvcClassInfo kvcMesh::Class = {kvClassMesh, 2, kvMeshBases, "Mesh", kvCreate<kvcMesh>, nullptr};

kvcClassInfo* kvcMesh::GetClass() const
{
    return &Class;
}

int kvcMesh::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    // Other tags end here with -1 and are not passed to a base, so a derived mesh must test its
    // own tags before calling this.
    if (header.tag != MakeTag("bsph"))
        return -1;
    storage->Read(&sphere, sizeof sphere);
    return 0;
}

void kvcMesh::WriteChunks(kvcStorage* storage)
{
    kvcReference::WriteChunks(storage);
    storage->WriteChunk(&sphere, sizeof sphere, MakeTag("bsph"));
}

int kvcMesh::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcReference::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // Tested before the cast below; on -1 the sphere is unchanged.
    if (!IsKindOf(source->GetClass(), kvClassMesh))
        return -1;
    sphere = static_cast<kvcMesh*>(source)->sphere;
    return 0;
}
