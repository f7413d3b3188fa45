/*
 * Turns a mesh into an object's draw subsets, one for each material slot that has faces.
 * kvBuildSubsets checks the owner and builds slot after slot; a build counts the slot's faces,
 * picks a vertex format, fills a vertex buffer and records the state block that binds it. Buffers
 * go into the caller's list, while the subset records go to the owner's common part and refer to
 * their buffers by index. The list must therefore keep its order for as long as the subsets are
 * used.
 */
#include "kvDxnsSubsetBuild.h"

#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"
#include "kvcDxnsMaterialStandard.h"
#include "kvcDxnsObjectCommon.h"
#include "kvcMeshEx.h"
#include "kvcObject.h"

#include <cstring>

void kvReleaseBuffers(kvArray<IDirect3DVertexBuffer9*>& buffers)
{
    for (IDirect3DVertexBuffer9* buffer : buffers)
        if (buffer)
            buffer->Release();
    buffers.Free();
}

namespace {

// One mesh's build for one owner object.
struct kvSubsetBuilder {
    const kvcMeshEx& mesh;
    kvArray<IDirect3DVertexBuffer9*>& buffers;
    kvcObject* object;
    kvcDxnsObjectCommon* common;
    const kvBlendLayout* blend;

    int Build(int32_t slot);
    kvVertexFormat Format(const kvcMaterial* material) const;
    void FillVertices(uint8_t* out, const kvcMaterial* material, const kvVertexFormat& format, int32_t slot) const;
    IDirect3DStateBlock9* Record(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer,
                                 const kvVertexFormat& format, const kvcMaterial* material) const;
};

// Faces whose material id selects this slot of an object with `slots` materials.
bool kvFaceInSlot(uint32_t id, int32_t slot, int32_t slots)
{
    // Ids beyond the slot count wrap round: with 3 slots, id 7 belongs to slot 1. The count must
    // not be zero, which holds because Build runs only for slots below it.
    return id % uint32_t(slots) == uint32_t(slot);
}

kvVertexFormat kvSubsetBuilder::Format(const kvcMaterial* material) const
{
    kvVertexFormat format = kvMaterialVertexFormat(material);
    if (blend) {
        // The position type is a field of several bits, not a set of independent flags, so the old
        // value is cleared before the blended one goes in.
        format.fvf = (format.fvf & ~DWORD(D3DFVF_POSITION_MASK)) | blend->positionFvf | D3DFVF_LASTBETA_UBYTE4;
        format.stride += blend->extraBytes;
    }
    return format;
}

// Blend data of corner v: the weights the device reads (it derives the last one), then
// the low 8 bits of up to four bone indices.
static uint8_t* kvWriteBlend(uint8_t* out, const kvBlendLayout& blend, int32_t v)
{
    // With 4 influences, corner 5 reads entries 20 to 23. With none, neither loop runs and the
    // corner stays on bone 0 with weight 1. weightsWritten must not exceed 3, the size of the
    // local array.
    const int32_t k = blend.influences;
    float weights[3] = {1, 0, 0};
    uint8_t indices[4] = {0, 0, 0, 0};
    // A single influence has the weight 1 whatever is stored.
    for (int32_t i = 0; i < blend.weightsWritten && k >= 2; ++i)
        weights[i] = blend.weights[k * v + i];
    for (int32_t i = 0; i < 4 && i < k; ++i)
        indices[i] = uint8_t(blend.bones[k * v + i]);
    std::memcpy(out, weights, size_t(blend.weightsWritten) * 4);
    std::memcpy(out + blend.weightsWritten * 4, indices, 4);
    // Steps by extraBytes rather than by what was copied, so the two must agree: 2 weights take 8
    // bytes and the indices 4, which makes 12.
    return out + blend.extraBytes;
}

// Packs position, blend data, normal and texture coordinates without gaps, in the order the vertex
// format prescribes. The bytes written per corner must add up to format.stride: 12 + 12 + 8 = 32
// for a plain textured vertex.
void kvSubsetBuilder::FillVertices(uint8_t* out, const kvcMaterial* material, const kvVertexFormat& format,
                                   int32_t slot) const
{
    const kvFloat3* corners = mesh.CornerArray(mesh.positions);
    const kvFloat3* normals = mesh.CornerArray(mesh.normals);
    const kvFloat4* uv = nullptr;
    if (format.fvf & D3DFVF_TEX1) {
        // The cast relies on the format having texture coordinates only when the material is a
        // standard one.
        const auto* standard = static_cast<const kvcDxnsMaterialStandard*>(material);
        uv = mesh.ChannelElements(standard->maps[standard->DiffuseBinding()].channel);
    }
    const int32_t slots = object->MaterialCount();
    const int32_t faces = mesh.FaceCount();
    for (int32_t f = 0; f < faces; ++f) {
        // This must stay the same test that Build counts with, since the buffer has room for
        // exactly the faces counted there.
        if (!kvFaceInSlot(mesh.materialIds[f], slot, slots))
            continue;
        for (int32_t v = 3 * f; v < 3 * f + 3; ++v) {
            std::memcpy(out, &corners[v], 12);
            out += 12;
            if (blend)
                out = kvWriteBlend(out, *blend, v);
            // The format has a normal in any case, so a mesh without normals writes zeros to keep
            // the layout.
            const kvFloat3 normal = normals ? normals[v] : kvFloat3{0, 0, 0};
            std::memcpy(out, &normal, 12);
            out += 12;
            if (format.fvf & D3DFVF_TEX1) {
                const float coordinates[2] = {uv ? uv[v].x : 0, uv ? uv[v].y : 0};
                std::memcpy(out, coordinates, 8);
                out += 8;
            }
        }
    }
}

// Records the subset's device state: its buffer and format, its material, the object's
// counter-clockwise culling when asked for and, when skinned, software processing with
// vertex blending (after the material, which switches blending off). Null on failure.
IDirect3DStateBlock9* kvSubsetBuilder::Record(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer,
                                              const kvVertexFormat& format, const kvcMaterial* material) const
{
    if (FAILED(device->BeginStateBlock()))
        return nullptr;
    if (blend)
        device->SetSoftwareVertexProcessing(TRUE);
    device->SetFVF(format.fvf);
    device->SetStreamSource(0, buffer, 0, format.stride);
    // Without a standard material the block holds just the buffer, the format and the object's own
    // states.
    if (material && IsKindOf(material->GetClass(), kvClassDxnsMaterialStandard))
        static_cast<const kvcDxnsMaterialStandard*>(material)->ApplyMaterial();
    // Set after ApplyMaterial, so that the object's culling is what the block keeps if both set
    // it.
    if (object->flags & kvObjectAltCulling)
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    if (blend) {
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_VERTEXBLEND, blend->vertexBlend);
    }
    IDirect3DStateBlock9* block = nullptr;
    const HRESULT recorded = device->EndStateBlock(&block);
    kvDxnsCount(kvDxnsCounters.stateBlocksRecorded);
    // Switched off after success and failure alike, so that what follows does not inherit software
    // processing.
    if (blend)
        device->SetSoftwareVertexProcessing(FALSE);
    return SUCCEEDED(recorded) ? block : nullptr;
}

int kvSubsetBuilder::Build(int32_t slot)
{
    const int32_t slots = object->MaterialCount();
    const int32_t faces = mesh.FaceCount();
    int32_t selected = 0;
    for (int32_t f = 0; f < faces; ++f)
        selected += kvFaceInSlot(mesh.materialIds[f], slot, slots);
    // An empty slot is a success without a subset, so there can be fewer subsets than slots; each
    // record carries its slot number for that reason.
    if (selected == 0)
        return 0;
    const kvcMaterial* material = object->Material(slot);
    const kvVertexFormat format = Format(material);
    // The size is worked out in 64 bits so that it cannot wrap before the comparison: at a stride
    // of 32 a face takes 96 bytes, and 22369621 faces are the most that pass.
    IDirect3DDevice9* device = kvDxnsDevice();
    // Buffer sizes are 32-bit.
    if (!device || int64_t(selected) * 3 * format.stride > INT32_MAX)
        return 3;
    // The entry is reserved first, so that a list that cannot grow is noticed before any device
    // object exists.
    const int32_t index = buffers.Add(nullptr);
    if (index < 0)
        return 3;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DStateBlock9* block = nullptr;
    void* data = nullptr;
    // Skinned vertices are blended by the processor.
    const DWORD usage = blend ? D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING : D3DUSAGE_WRITEONLY;
    // Default-pool buffers do not survive a device reset: they have to be released before it and
    // built again afterwards.
    if (SUCCEEDED(device->CreateVertexBuffer(UINT(selected) * 3 * format.stride, usage, format.fvf, D3DPOOL_DEFAULT,
                                             &buffer, nullptr))) {
        buffers[index] = buffer;
        if (SUCCEEDED(buffer->Lock(0, 0, &data, 0))) {
            FillVertices(static_cast<uint8_t*>(data), material, format, slot);
            buffer->Unlock();
            kvDxnsCount(kvDxnsCounters.bufferUploads);
            block = Record(device, buffer, format, material);
        }
    }
    // A subset that failed leaves neither a subset nor a buffer behind: nothing is ever
    // drawn without its state block.
    if (!block || common->subsets.Add({slot, index, selected, block}) < 0) {
        // A block that exists here means that adding the subset failed, so nothing else owns it.
        if (block)
            block->Release();
        if (buffer)
            buffer->Release();
        // The reserved entry is still the last one, so shortening the list removes exactly that.
        buffers.count = index;
        return 3;
    }
    return 0;
}

} // namespace

int kvBuildSubsets(const kvcMeshEx& mesh, kvArray<IDirect3DVertexBuffer9*>& buffers, kvcReference* owner,
                   const kvBlendLayout* blend)
{
    kvcDxnsObjectCommon* common = kvcDxnsObjectCommon::Of(owner);
    if (!common || !IsKindOf(owner->GetClass(), kvClassObject))
        return -1;
    kvSubsetBuilder builder = {mesh, buffers, static_cast<kvcObject*>(owner), common, blend};
    // Stops at the first failure. Subsets of earlier slots stay in the owner and in buffers, and
    // remain the caller's to release.
    for (int32_t slot = 0; slot < builder.object->MaterialCount(); ++slot)
        if (int result = builder.Build(slot); result != 0)
            return result;
    return 0;
}
