/*
 * Ties a scene node to a mesh and a list of materials, and keeps the mesh's bounding sphere in
 * world space. The transform walk computes worldSphere from the mesh's sphere and the object
 * matrix, and the frame hand-over copies it to drawnSphere. Transforms must therefore be updated
 * before PrepareRender, or the drawn sphere shows an older pose.
 */
#include "kvcObject.h"

#include "kvSceneIO.h"
#include "kvcMaterial.h"

static const kvcClassInfo* const kvObjectBases[] = {&kvcNode::Class};
kvcClassInfo kvcObject::Class = {kvClassObject, 1, kvObjectBases, "Object", kvCreate<kvcObject>, nullptr};

kvcObject::~kvcObject()
{
    materials.Clear();
    kvReleaseRef(mesh);
}

kvcClassInfo* kvcObject::GetClass() const
{
    return &Class;
}

int kvcObject::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("mesh")) {
        auto* read = ReadReferenceOf<kvcMesh>(storage, kvClassMesh);
        // An unresolved reference assigns null here, so the object loses any mesh it had.
        kvAssignRef(mesh, read);
        return read ? 0 : 1;
    }
    if (header.tag == MakeTag("mtl ")) {
        auto* read = ReadReferenceOf<kvcMaterial>(storage, kvClassMaterial);
        // An unresolved material is skipped, not kept as null: if the second of three fails, the
        // third gets index 1.
        if (!read)
            return 1;
        materials.Append(read);
        return 0;
    }
    return kvcNode::ReadChunk(header, storage);
}

void kvcObject::WriteChunks(kvcStorage* storage)
{
    kvcNode::WriteChunks(storage);
    storage->WriteReference(mesh, MakeTag("mesh"));
    for (kvcMaterial* material : materials)
        storage->WriteReference(material, MakeTag("mtl "));
}

int kvcObject::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNode::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassObject))
        return -1;
    auto* other = static_cast<kvcObject*>(source);
    kvAssignRef(mesh, MapReference(clone, other->mesh));
    MapReferenceList(materials, other->materials, clone);
    return 0;
}

int32_t kvcObject::AddMaterial(kvcMaterial* material)
{
    return materials.Append(material);
}

void kvcObject::UpdateWorldSphere(const kvMatrix& m)
{
    kvSphere local = mesh ? mesh->sphere : kvSphere{0, 0, 0, 0};
    kvVec3 centre = TransformPoint({local.x, local.y, local.z}, m);
    // The radius must grow with the matrix to enclose a scaled mesh: radius 2 with a factor of 3
    // gives 6.
    worldSphere = {centre.x, centre.y, centre.z, local.radius * MatrixRadiusScale(m)};
}

void kvcObject::UpdateWorldData()
{
    UpdateWorldSphere(GetObjectMatrix());
}

int kvcObject::CreateOwnDeviceObjects()
{
    // The first failure is returned at once and ends the subtree's creation walk.
    for (kvcMaterial* material : materials)
        if (int result = material->CreateDeviceObjects(nullptr); result != 0)
            return result;
    if (mesh)
        if (int result = mesh->CreateDeviceObjects(this); result != 0)
            return result;
    return 0;
}

void kvcObject::ReleaseOwnDeviceObjects()
{
    if (mesh)
        mesh->ReleaseDeviceObjects(1);
}

void kvcObject::PrepareOwnRender()
{
    kvcNode::PrepareOwnRender();
    drawnSphere = worldSphere;
}
