// Texture formats the layer stores and how each reaches OpenGL: a native upload, a
// compressed upload, or a decode to 0xAARRGGBB on upload.
#pragma once

#include "kvD3D9Types.h"

#include <cstdint>

struct kvFormatInfo {
    D3DFORMAT format;
    int bytesPerPixel;     // 0 for block-compressed formats
    int blockBytes;        // bytes per 4x4 block, 0 for uncompressed formats
    uint32_t internalFormat;
    uint32_t glFormat;     // 0: decode to 0xAARRGGBB before uploading
    uint32_t glType;
    bool alphaOne;         // the format has no alpha: it reads as 1
    bool blueOne;          // the format has no blue: it reads as 1
};

// The format's record, or null when the layer has no texture of that format.
const kvFormatInfo* kvFindTextureFormat(D3DFORMAT format);
// Bytes per row (of blocks, when compressed) and rows (of blocks) of a level.
int kvLevelPitch(const kvFormatInfo& info, int width);
int kvLevelRows(const kvFormatInfo& info, int height);

// Decodes a level of any format into 0xAARRGGBB pixels, rows top first, width x height of
// them, the components the format lacks set to 1. Used when the driver cannot take the
// data as it is (A8R3G3B2 and DXT without S3TC on the desktop, every format on the web).
void kvDecodeLevel(const kvFormatInfo& info, const uint8_t* source, int width, int height, uint32_t* out);

// The next level of a mip chain from a level of four 8-bit components a pixel (0xAARRGGBB,
// or any other order): each pixel is the rounded mean, per component, of the 2 x 2 pixels
// it covers (2 x 1 or 1 x 2 along a side
// of one pixel; an odd last row or column is left out). out holds max(width / 2, 1) x
// max(height / 2, 1) pixels.
void kvHalveArgb(const uint32_t* source, int width, int height, uint32_t* out);
