/*
 * Draws a line object from its mesh's vertex buffer, between a capture and an apply of the
 * device's line state block. Before a frame, PrepareOwnRender moves the last uploaded sphere into
 * the mesh and the world sphere; Render then tests the drawn copy of that sphere and the buffer's
 * count before it draws.
 */
#include "kvcDxnsLines.h"

#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"
#include "kvcCamera.h"
#include "kvcDxnsMeshLines.h"

static const kvcClassInfo* const kvDxnsLinesBases[] = {&kvcLines::Class};
kvcClassInfo kvcDxnsLines::Class = {kvClassDxnsLines, 1, kvDxnsLinesBases, "DxnsLines", kvCreate<kvcDxnsLines>,
                                    nullptr};

kvcClassInfo* kvcDxnsLines::GetClass() const
{
    return &Class;
}

// A mesh of any other class gives null, as no mesh does, so both callers test the result.
kvcDxnsMeshLines* kvcDxnsLines::LineMesh() const
{
    kvcMesh* mesh = GetMesh();
    return mesh && IsKindOf(mesh->GetClass(), kvClassDxnsMeshLines) ? static_cast<kvcDxnsMeshLines*>(mesh) : nullptr;
}

void kvcDxnsLines::PrepareOwnRender()
{
    if (kvcDxnsMeshLines* mesh = LineMesh()) {
        mesh->PublishSphere();
        UpdateWorldSphere(GetObjectMatrix());
    }
    kvcLines::PrepareOwnRender();
}

void kvcDxnsLines::Render(kvcScene* scene, const kvPlane* frustumPlanes)
{
    kvcLines::Render(scene, frustumPlanes);
    kvcDxnsGfx* gfx = kvDxnsGfx();
    IDirect3DDevice9* device = gfx ? gfx->device : nullptr;
    IDirect3DStateBlock9* saved = gfx ? gfx->lineStateBlock : nullptr;
    kvcDxnsMeshLines* mesh = LineMesh();
    // Only what the buffer holds is drawn (nothing after a release until the next upload).
    const int32_t count = mesh && mesh->vertexBuffer && mesh->bufferSegments == segments.count ? segments.count : 0;
    // Capture stands last so that it runs only when a draw will follow. If it fails nothing is
    // drawn, because the changed states could not be put back.
    if (!device || !saved || count == 0 || !(drawnFlags & kvNodeVisible) ||
        !SphereInFrustum(drawnSphere, frustumPlanes) || FAILED(saved->Capture())) {
        drawnFlags &= ~kvNodeDrawn;
        return;
    }
    const D3DMATRIX world = kvD3DMatrix(drawnMatrix);
    device->SetTransform(D3DTS_WORLD, &world);
    mesh->SetupLineDraw(device);
    // The count is in lines, not vertices: 10 segments read 20 vertices.
    device->DrawPrimitive(D3DPT_LINELIST, 0, UINT(count));
    kvDxnsCount(kvDxnsCounters.drawCalls);
    saved->Apply();
    drawnFlags |= kvNodeDrawn;
}
