/*
 * Keeps line segments in a dynamic vertex buffer and works out their bounding sphere.
 * UploadSegments fills the buffer and leaves the sphere aside until PublishSphere hands it to the
 * mesh. The line states are set by one function, used both for drawing and for recording the block
 * that saves them.
 */
#include "kvcDxnsMeshLines.h"

#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

static const kvcClassInfo* const kvDxnsMeshLinesBases[] = {&kvcMeshLines::Class};
kvcClassInfo kvcDxnsMeshLines::Class = {kvClassDxnsMeshLines, 1, kvDxnsMeshLinesBases, "DxnsMeshLines",
                                        kvCreate<kvcDxnsMeshLines>, nullptr};

kvcDxnsMeshLines::~kvcDxnsMeshLines()
{
    ReleaseDeviceObjects(1);
}

kvcClassInfo* kvcDxnsMeshLines::GetClass() const
{
    return &Class;
}

int kvcDxnsMeshLines::CreateDeviceObjects(kvcReference*)
{
    return 0;
}

// Also used before a resize and after a failed lock. The buffer is in the default pool, so it must
// be released before the device can be reset.
int kvcDxnsMeshLines::ReleaseDeviceObjects(int)
{
    if (vertexBuffer)
        vertexBuffer->Release();
    vertexBuffer = nullptr;
    bufferSegments = 0;
    return 0;
}

void kvcDxnsMeshLines::FillBuffer(const kvArray<kvLineSegment>& segments)
{
    IDirect3DDevice9* device = kvDxnsDevice();
    if (!device)
        return;
    // An unchanged count reuses the buffer. After a failure the pointer is null, so the next
    // upload tries again.
    if (segments.count != bufferSegments || !vertexBuffer) {
        ReleaseDeviceObjects(1);
        // A segment takes two vertices of 16 bytes, so 3 segments need 96 bytes. The limit of
        // 67108863 segments keeps the byte size within 32 signed bits.
        if (segments.count > INT32_MAX / int32_t(2 * kvLineStride) ||
            FAILED(device->CreateVertexBuffer(UINT(segments.count) * 2 * kvLineStride,
                                              D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kvLineFvf, D3DPOOL_DEFAULT,
                                              &vertexBuffer, nullptr))) {
            vertexBuffer = nullptr;
            return;
        }
        bufferSegments = segments.count;
    }
    void* data = nullptr;
    // Discarding gives fresh memory, so the lock need not wait for draws still reading the old
    // content; every vertex must therefore be written again.
    if (FAILED(vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
        ReleaseDeviceObjects(1); // nothing is drawn from a buffer left unfilled
        return;
    }
    auto* out = static_cast<uint8_t*>(data);
    for (const kvLineSegment& s : segments) {
        // The fourth float is only padding: 12 bytes of position are copied, then the segment's
        // colour, the same at both ends.
        const float ends[2][4] = {{s.x0, s.y0, s.z0, 0}, {s.x1, s.y1, s.z1, 0}};
        for (const auto& end : ends) {
            std::memcpy(out, end, 12);
            std::memcpy(out + 12, &s.colour, 4);
            out += kvLineStride;
        }
    }
    vertexBuffer->Unlock();
    kvDxnsCount(kvDxnsCounters.bufferUploads);
}

void kvcDxnsMeshLines::UploadSegments(const kvArray<kvLineSegment>& segments)
{
    // An empty upload leaves the buffer and the sphere as they were, and avoids dividing by zero
    // below.
    if (segments.count <= 0)
        return;
    FillBuffer(segments);
    // The mean of all ends, and the farthest end from it.
    float sx = 0, sy = 0, sz = 0;
    for (const kvLineSegment& s : segments) {
        sx += s.x0 + s.x1;
        sy += s.y0 + s.y1;
        sz += s.z0 + s.z1;
    }
    // The count is widened before doubling so that it cannot overflow. One segment from x = 0 to x
    // = 4 sums to 4, scaled by 0.5: centre 2, radius 2.
    const float scale = 1.0f / float(2 * int64_t(segments.count));
    const float cx = sx * scale, cy = sy * scale, cz = sz * scale;
    float farthest = 0;
    // Each pointer is read as three floats, so y and z must directly follow x in kvLineSegment.
    // Squared distances are compared, which leaves a single square root at the end.
    for (const kvLineSegment& s : segments)
        for (const float* p : {&s.x0, &s.x1}) {
            const float dx = p[0] - cx, dy = p[1] - cy, dz = p[2] - cz;
            const float d = dx * dx + dy * dy + dz * dz;
            if (d > farthest)
                farthest = d;
        }
    uploadedSphere = {cx, cy, cz, std::sqrt(farthest)};
    sphereUploaded = true;
}

void kvcDxnsMeshLines::PublishSphere()
{
    // Without a new upload since the last call, the mesh keeps its current sphere.
    if (sphereUploaded)
        sphere = uploadedSphere;
    sphereUploaded = false;
}

void kvcDxnsMeshLines::SetupLineDraw(IDirect3DDevice9* device) const
{
    SetLineStates(device, vertexBuffer);
}

IDirect3DStateBlock9* kvcDxnsMeshLines::RecordLineStates(IDirect3DDevice9* device)
{
    IDirect3DStateBlock9* block = nullptr;
    if (FAILED(device->BeginStateBlock()))
        return nullptr;
    // The null buffer is only a placeholder: recording fixes which states belong to the block, and
    // each Capture refreshes their values.
    SetLineStates(device, nullptr);
    if (FAILED(device->EndStateBlock(&block)))
        return nullptr;
    return block;
}

// A state added for line drawing belongs here; set elsewhere, it would be missing from the block
// and stay changed after the draw.
void kvcDxnsMeshLines::SetLineStates(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer)
{
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetStreamSource(0, buffer, 0, kvLineStride);
    device->SetTexture(0, nullptr);
    device->SetFVF(kvLineFvf);
}
