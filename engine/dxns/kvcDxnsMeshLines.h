// kvcDxnsMeshLines: the Direct3D line mesh. Uploaded segments become a dynamic vertex
// buffer of coloured line ends, and the mesh's bounding sphere is recomputed from them.
#pragma once

#include "kvD3D9.h"
#include "kvcMeshLines.h"

class kvcDxnsMeshLines : public kvcMeshLines {
public:
    static kvcClassInfo Class;

    ~kvcDxnsMeshLines() override;

    kvcClassInfo* GetClass() const override;
    // The buffer is made by the first upload. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Render side: refills the buffer (a new one when the count changed) and computes
    // the sphere of the segments, which PublishSphere makes the mesh's sphere.
    void UploadSegments(const kvArray<kvLineSegment>& segments) override;
    // Main thread, render side idle: the sphere of the last upload becomes the mesh's,
    // so that the transform update never reads it while the render side writes it.
    void PublishSphere();
    // Render side: unlit, no depth writes, no blending, no texture, the line buffer.
    void SetupLineDraw(IDirect3DDevice9* device) const;
    // A recorded block of every setting SetupLineDraw makes: a line draw captures it
    // before and applies it after, so every state the draw changes is back afterwards
    // without copying the device's whole state. The world transform the line object sets
    // is not in it: every drawable sets its own before it draws. One per device, made with
    // it; null on failure. Main thread.
    static IDirect3DStateBlock9* RecordLineStates(IDirect3DDevice9* device);

    IDirect3DVertexBuffer9* vertexBuffer = nullptr; // owned
    int32_t bufferSegments = 0;                     // the count the buffer was made for

private:
    static void SetLineStates(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer);
    void FillBuffer(const kvArray<kvLineSegment>& segments);

    kvSphere uploadedSphere = {0, 0, 0, 0}; // written on the render side
    bool sphereUploaded = false;
};

// Line vertex: position and colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
constexpr DWORD kvLineFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr UINT kvLineStride = 16;
