/*
 * Walks the vertex elements in their fixed memory order with one running offset, which moves past
 * each element present and ends as the vertex size. Absent elements keep the offset -1 from the
 * initial reset. A false result leaves the layout reset or partly filled, so callers must test it
 * first.
 */
#include "kvFvfLayout.h"

// Floats per texture coordinate set from its two format bits (D3DFVF_TEXTUREFORMATn).
static int kvTexCoordSize(DWORD fvf, int set)
{
    static const int sizes[4] = {2, 3, 4, 1};
    return sizes[(fvf >> (16 + 2 * set)) & 3];
}

bool kvDecodeFvf(DWORD fvf, kvFvfLayout* layout)
{
    *layout = {kvPositionKind::None, 0, -1, -1, -1, -1, -1, -1, 0, 0};
    int offset = 0;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        layout->position = kvPositionKind::Xyz;
        offset = 12;
    } else if (position == D3DFVF_XYZRHW) {
        layout->position = kvPositionKind::XyzRhw;
        offset = 16;
    } else if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
        // XYZB1 to XYZB5 are two apart. XYZB4 with LASTBETA_UBYTE4 gives four betas: three weights
        // at 12, indices at 24, and the next element at 28.
        int betas = int((position - D3DFVF_XYZB1) / 2 + 1);
        layout->position = kvPositionKind::Blended;
        layout->weightOffset = 12;
        bool indexed = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
        layout->weights = indexed ? betas - 1 : betas;
        if (indexed)
            layout->indexOffset = 12 + 4 * layout->weights;
        offset = 12 + 4 * betas;
    } else {
        return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout->normalOffset = offset;
        offset += 12;
    }
    // Point size is not recorded, but its bytes must be skipped or later offsets shift.
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specularOffset = offset;
        offset += 4;
    }
    int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // A ninth set would need format bits beyond the 32-bit code.
    if (sets > 8)
        return false;
    for (int set = 0; set < sets; ++set) {
        if (set == 0) {
            layout->texOffset = offset;
            layout->texSize = kvTexCoordSize(fvf, 0);
        }
        offset += 4 * kvTexCoordSize(fvf, set);
    }
    layout->size = offset;
    return true;
}
