// Where each element of a flexible-vertex-format vertex lies.
#pragma once

#include "kvD3D9Types.h"

enum class kvPositionKind { None, Xyz, XyzRhw, Blended };

struct kvFvfLayout {
    kvPositionKind position;
    int weights;         // blend weights stored after the position (not counting indices)
    int indexOffset;     // offset of the four index bytes, or -1
    int weightOffset;
    int normalOffset;    // -1 when absent, likewise below
    int diffuseOffset;
    int specularOffset;
    int texOffset;       // texture coordinate set 0
    int texSize;         // floats in set 0
    int size;            // bytes per vertex
};

// The layout of fvf; false for vertex formats the layer does not draw.
bool kvDecodeFvf(DWORD fvf, kvFvfLayout* layout);
