/*
 * Draws a picture frame as one textured rectangle in screen space. DrawFrame has PlaceRectangle
 * work out the edges in pixels from the render copy's bounds, flags, crop and scale, then draws
 * two triangles between the overlay's begin and end calls.
 */
#include "kvcDxnsFramePicture.h"

#include "kvDxnsDevice.h"
#include "kvDxnsOverlay.h"
#include "kvDxnsStats.h"
#include "kvcBitmap.h"
#include "kvcDxnsTextureCommon.h"
#include "kvcTexture.h"

static const kvcClassInfo* const kvDxnsFramePictureBases[] = {&kvcFramePicture::Class};
kvcClassInfo kvcDxnsFramePicture::Class = {kvClassDxnsFramePicture, 1, kvDxnsFramePictureBases, "DxnsFramePicture",
                                           kvCreate<kvcDxnsFramePicture>, nullptr};

kvcDxnsFramePicture::kvcDxnsFramePicture()
{
    flags |= kvFrameAlignTop;
}

kvcClassInfo* kvcDxnsFramePicture::GetClass() const
{
    return &Class;
}

int kvcDxnsFramePicture::PlaceRectangle(float e[4]) const
{
    const uint32_t f = renderFlags;
    const kvFrameBounds& b = renderBounds;
    const uint32_t h = f & kvFrameAlignH, v = f & kvFrameAlignV;
    if (f & kvFrameSizeFromTexture) {
        // The texture is used without a null check, so callers must test it first, as DrawFrame
        // does.
        const kvcBitmap* bitmap = IsKindOf(texture->GetClass(), kvClassTexture)
                                      ? static_cast<const kvcTexture*>(texture)->bitmap
                                      : nullptr;
        if (!bitmap)
            return 0;
        // Only the cropped part counts: half the width of a 256 pixel bitmap at scale 2 is 256
        // pixels wide.
        const float w = (renderCrop.right - renderCrop.left) * float(bitmap->width) * renderScale.x;
        const float ht = (renderCrop.bottom - renderCrop.top) * float(bitmap->height) * renderScale.y;
        const kvPixel anchor = kvViewportPixel(b.x, b.y);
        // With the anchor at 400 and a width of 256, the left edge is 400 without a flag, 144 when
        // right-aligned and 272 otherwise.
        e[0] = h == 0 ? anchor.x : h == kvFrameAlignRight ? anchor.x - w : anchor.x - w / 2;
        e[2] = e[0] + w;
        e[1] = v == kvFrameAlignTop ? anchor.y : v == kvFrameAlignBottom ? anchor.y - ht : anchor.y - ht / 2;
        e[3] = e[1] + ht;
        return 1;
    }
    const kvPixel p0 = kvViewportPixel(b.x, b.y), p1 = kvViewportPixel(b.x2, b.y2);
    const float w = p1.x - p0.x, ht = p1.y - p0.y;
    e[0] = p0.x;
    e[2] = p1.x;
    if (h == kvFrameAlignRight) {
        e[0] = p0.x - w;
        e[2] = p0.x;
    } else if (h != 0) {
        e[0] -= w / 2;
        e[2] -= w / 2;
    }
    e[1] = p0.y;
    e[3] = p1.y;
    // Without a vertical flag the rectangle lies above its first point, as with bottom alignment;
    // in the texture-sized case above it is centred. For y from 100 to 160, bottom gives 40 to 100
    // and centre 70 to 130.
    if (v == 0 || v == kvFrameAlignBottom) {
        e[1] = p0.y - ht;
        e[3] = p0.y;
    } else if (v == kvFrameAlignCentreV) {
        e[1] -= ht / 2;
        e[3] -= ht / 2;
    }
    return 1;
}

void kvcDxnsFramePicture::DrawFrame()
{
    IDirect3DDevice9* device = kvDxnsDevice();
    float e[4];
    if (!device || !texture || !PlaceRectangle(e))
        return;
    device->SetTexture(0, kvDeviceTextureOf(texture));
    kvBeginOverlay(device, renderFlags);
    const D3DCOLOR c = kvPackColor(renderColor);
    const kvCrop& uv = renderCrop;
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of two triangles covers the rectangle.
    const kvOverlayVertex quad[4] = {
        {e[0], e[1], kvOverlayZ, 1, c, uv.left, uv.top},
        {e[2], e[1], kvOverlayZ, 1, c, uv.right, uv.top},
        {e[0], e[3], kvOverlayZ, 1, c, uv.left, uv.bottom},
        {e[2], e[3], kvOverlayZ, 1, c, uv.right, uv.bottom},
    };
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(kvOverlayVertex));
    kvDxnsCount(kvDxnsCounters.drawCalls);
    kvEndOverlay(device, renderFlags);
}
