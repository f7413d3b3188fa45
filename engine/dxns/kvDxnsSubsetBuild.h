// Building an object's draw subsets from a mesh: per material slot, the slot's faces as an
// un-indexed triangle list in a write-only vertex buffer, and a recorded state block that
// binds it with the material. Plain and skinned Direct3D meshes share it; a skinned mesh
// adds blend weights and bone indices to each vertex and vertex blending to each block.
#pragma once

#include "kvArray.h"
#include "kvD3D9.h"

#include <cstdint>

class kvcMeshEx;
class kvcReference;

// What a skinned mesh adds. Corner v uses entries influences x v ... of both lists.
struct kvBlendLayout {
    DWORD positionFvf;  // D3DFVF_XYZB2, B3 or B4, in place of D3DFVF_XYZ
    UINT extraBytes;    // weights and the four index bytes after the position
    DWORD vertexBlend;  // D3DVBF_1WEIGHTS ... D3DVBF_3WEIGHTS
    int32_t influences; // stored entries per corner (0: every corner on bone 0, weight 1)
    int32_t weightsWritten;
    const int32_t* bones;
    const float* weights;
};

// Appends the subsets of owner (a Direct3D object) built from mesh, and their buffers to
// buffers. 0; -1 without a Direct3D owner object; 3 on a device failure (the failing
// subset leaves nothing behind). blend is null for plain meshes. Main thread, render side
// idle.
int kvBuildSubsets(const kvcMeshEx& mesh, kvArray<IDirect3DVertexBuffer9*>& buffers, kvcReference* owner,
                   const kvBlendLayout* blend);
// Releases and forgets every buffer. Main thread, render side idle.
void kvReleaseBuffers(kvArray<IDirect3DVertexBuffer9*>& buffers);
