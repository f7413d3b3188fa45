/*
 * Turns a mesh into Direct3D vertex buffers, one for each material slot that has faces.
 * CreateDeviceObjects walks the owner's slots, and BuildSubset counts the slot's faces, fills a
 * buffer with three unshared vertices per face and records a state block that selects buffer,
 * format and material. The mesh owns the buffers; the state blocks go to the owner's
 * kvcDxnsObjectCommon as subsets, which name their buffer by its index in vertexBuffers. That
 * index ties the two lists together, so entries must not be reordered.
 */
#include "kvcDxnsMeshEx.h"

#include "kvDxnsDevice.h"
#include "kvcDxnsMaterialStandard.h"
#include "kvcDxnsObjectCommon.h"
#include "kvcObject.h"

#include <cstring>

static const kvcClassInfo* const kvDxnsMeshExBases[] = {&kvcMeshEx::Class};
kvcClassInfo kvcDxnsMeshEx::Class = {kvClassDxnsMeshEx, 1, kvDxnsMeshExBases, "DxnsMeshEx", kvCreate<kvcDxnsMeshEx>,
                                     nullptr};

kvcDxnsMeshEx::~kvcDxnsMeshEx()
{
    ReleaseDeviceObjects(1);
}

kvcClassInfo* kvcDxnsMeshEx::GetClass() const
{
    return &Class;
}

int kvcDxnsMeshEx::ReleaseDeviceObjects(int)
{
    // Only the buffers are released here; the state blocks belong to the subsets they were added
    // to.
    for (IDirect3DVertexBuffer9* buffer : vertexBuffers)
        if (buffer)
            buffer->Release();
    vertexBuffers.Free();
    return 0;
}

// Faces whose material id selects this slot of an object with `slots` materials.
static bool kvFaceInSlot(uint32_t id, int32_t slot, int32_t slots)
{
    // Ids beyond the last slot wrap around: with 3 slots, id 5 falls in slot 2. slots must not be
    // 0, which holds because BuildSubset is called only for slots below MaterialCount.
    return id % uint32_t(slots) == uint32_t(slot);
}

// Writes the slot's vertices one after another. out needs room for 3 * stride bytes per selected
// face, which BuildSubset ensures by counting with the same kvFaceInSlot test.
void kvcDxnsMeshEx::FillVertices(uint8_t* out, const kvcMaterial* material, const kvVertexFormat& format,
                                 int32_t slot, int32_t slots) const
{
    const kvFloat3* corners = CornerArray(positions);
    const kvFloat3* cornerNormals = CornerArray(normals);
    const kvFloat4* uv = nullptr;
    // The cast has no check of its own: a format with texture coordinates must come from a
    // standard material.
    if (format.fvf & D3DFVF_TEX1) {
        const auto* standard = static_cast<const kvcDxnsMaterialStandard*>(material);
        uv = ChannelElements(standard->maps[standard->DiffuseBinding()].channel);
    }
    const int32_t faces = FaceCount();
    for (int32_t f = 0; f < faces; ++f) {
        if (!kvFaceInSlot(materialIds[f], slot, slots))
            continue;
        // Corner arrays hold three entries per face, in face order: face 4 owns corners 12 to 14.
        for (int32_t v = 3 * f; v < 3 * f + 3; ++v) {
            // Laid out as position, normal, texture coordinates; what the mesh lacks stays 0. Only
            // the first stride bytes are copied, so stride must not exceed these 32 bytes.
            float vertex[8] = {corners[v].x, corners[v].y, corners[v].z};
            if (cornerNormals) {
                vertex[3] = cornerNormals[v].x;
                vertex[4] = cornerNormals[v].y;
                vertex[5] = cornerNormals[v].z;
            }
            if (uv) {
                vertex[6] = uv[v].x;
                vertex[7] = uv[v].y;
            }
            std::memcpy(out, vertex, format.stride);
            out += format.stride;
        }
    }
}

// Records the subset's device state: its buffer and format, its material, and the
// object's counter-clockwise culling when asked for. Null when recording failed.
static IDirect3DStateBlock9* kvRecordSubset(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer,
                                            const kvVertexFormat& format, const kvcMaterial* material,
                                            uint32_t objectFlags)
{
    // Until EndStateBlock the Set calls below are recorded into the block instead of changing the
    // device.
    if (FAILED(device->BeginStateBlock()))
        return nullptr;
    device->SetFVF(format.fvf);
    device->SetStreamSource(0, buffer, 0, format.stride);
    if (material && IsKindOf(material->GetClass(), kvClassDxnsMaterialStandard))
        static_cast<const kvcDxnsMaterialStandard*>(material)->ApplyMaterial();
    // Comes after the material so that this cull mode replaces one recorded before it.
    if (objectFlags & kvObjectAltCulling)
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    IDirect3DStateBlock9* block = nullptr;
    if (FAILED(device->EndStateBlock(&block)))
        return nullptr;
    return block;
}

int kvcDxnsMeshEx::BuildSubset(kvcObject* object, kvcDxnsObjectCommon* common, int32_t slot)
{
    const int32_t slots = object->MaterialCount();
    const int32_t faces = FaceCount();
    int32_t selected = 0;
    for (int32_t f = 0; f < faces; ++f)
        selected += kvFaceInSlot(materialIds[f], slot, slots);
    // A slot without faces is a success with no buffer and no subset, so buffer indices can differ
    // from slot numbers.
    if (selected == 0)
        return 0;
    const kvcMaterial* material = object->Material(slot);
    const kvVertexFormat format = kvMaterialVertexFormat(material);
    IDirect3DDevice9* device = kvDxnsDevice();
    // Buffer sizes are 32-bit.
    if (!device || int64_t(selected) * 3 * format.stride > INT32_MAX)
        return 3;
    // The entry is reserved before the buffer exists, so a buffer once created has a place in the
    // list.
    const int32_t index = vertexBuffers.Add(nullptr);
    if (index < 0)
        return 3;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DStateBlock9* block = nullptr;
    void* data = nullptr;
    // The product cannot wrap after the check above: at a stride of 32 a face takes 96 bytes,
    // which allows 22369621 faces. Buffers in the default pool must be released before the device
    // is reset.
    if (SUCCEEDED(device->CreateVertexBuffer(UINT(selected) * 3 * format.stride, D3DUSAGE_WRITEONLY, format.fvf,
                                             D3DPOOL_DEFAULT, &buffer, nullptr))) {
        vertexBuffers[index] = buffer;
        if (SUCCEEDED(buffer->Lock(0, 0, &data, 0))) {
            FillVertices(static_cast<uint8_t*>(data), material, format, slot, slots);
            buffer->Unlock();
            block = kvRecordSubset(device, buffer, format, material, object->flags);
        }
    }
    // A subset that failed leaves neither a subset nor a buffer behind: nothing is ever
    // drawn without its state block.
    if (!block || common->subsets.Add({slot, index, selected, block}) < 0) {
        if (block)
            block->Release();
        if (buffer)
            buffer->Release();
        // The reserved entry is still the last one, so cutting the count removes just that and
        // keeps the buffers of earlier slots.
        vertexBuffers.count = index;
        return 3;
    }
    return 0;
}

int kvcDxnsMeshEx::CreateDeviceObjects(kvcReference* owner)
{
    kvcDxnsObjectCommon* common = kvcDxnsObjectCommon::Of(owner);
    if (!common || !IsKindOf(owner->GetClass(), kvClassObject))
        return -1;
    auto* object = static_cast<kvcObject*>(owner);
    // Stops at the first failure; subsets built for earlier slots stay until they are released.
    for (int32_t slot = 0; slot < object->MaterialCount(); ++slot)
        if (int result = BuildSubset(object, common, slot); result != 0)
            return result;
    return 0;
}
