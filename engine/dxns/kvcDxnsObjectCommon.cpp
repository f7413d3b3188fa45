/*
 * Holds the subset handling that plain and skinned objects share: lookup, drawing and release.
 */
#include "kvcDxnsObjectCommon.h"

#include "kvDxnsStats.h"
#include "kvcReference.h"

kvcDxnsObjectCommon* kvcDxnsObjectCommon::Of(kvcReference* owner)
{
    // A cross-cast between sibling bases, which needs the run-time type; a static cast could not
    // relate them.
    return dynamic_cast<kvcDxnsObjectCommon*>(owner);
}

void kvcDxnsObjectCommon::DrawSubsets(IDirect3DDevice9* device) const
{
    for (const kvDrawSubset& subset : subsets) {
        subset.block->Apply();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(subset.triangles));
        kvDxnsCount(kvDxnsCounters.drawCalls);
    }
}

void kvcDxnsObjectCommon::ReleaseSubsets()
{
    for (kvDrawSubset& subset : subsets)
        if (subset.block)
            subset.block->Release();
    subsets.Free();
}
