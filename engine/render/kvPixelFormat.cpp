/*
 * Two lookups that size a pixel format, one per pixel and one per 4x4 block. No format gets a
 * non-zero answer from both, so a caller can try the block size first and fall back on the pixel
 * size. A format that neither knows gives 0 twice, and kvcBitmap then computes a size of 0.
 */
#include "kvPixelFormat.h"

int32_t kvFormatBytesPerPixel(uint32_t format)
{
    switch (format) {
    case kvFmtA8: case kvFmtR3G3B2: case kvFmtP8: case kvFmtL8: case kvFmtA4L4:
        return 1;
    case kvFmtR5G6B5: case kvFmtX1R5G5B5: case kvFmtA1R5G5B5: case kvFmtA4R4G4B4: case kvFmtA8R3G3B2:
    case kvFmtX4R4G4B4: case kvFmtA8P8: case kvFmtA8L8: case kvFmtV8U8: case kvFmtL6V5U5:
    case kvFmtD16Lockable: case kvFmtD15S1: case kvFmtD16: case kvFmtL16: case kvFmtIndex16: case kvFmtR16F:
        return 2;
    case kvFmtR8G8B8:
        return 3;
    case kvFmtA8R8G8B8: case kvFmtX8R8G8B8: case kvFmtA2B10G10R10: case kvFmtA8B8G8R8: case kvFmtX8B8G8R8:
    case kvFmtG16R16: case kvFmtA2R10G10B10: case kvFmtX8L8V8U8: case kvFmtQ8W8V8U8: case kvFmtV16U16:
    case kvFmtA2W10V10U10: case kvFmtD32: case kvFmtD24S8: case kvFmtD24X8: case kvFmtD24X4S4:
    case kvFmtD32FLockable: case kvFmtD24FS8: case kvFmtIndex32: case kvFmtG16R16F: case kvFmtR32F:
        return 4;
    case kvFmtA16B16G16R16: case kvFmtQ16W16V16U16: case kvFmtA16B16G16R16F: case kvFmtG32R32F:
        return 8;
    case kvFmtA32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

int32_t kvFormatBlockBytes(uint32_t format)
{
    // A DXT1 block packs 16 pixels into 8 bytes, half a byte each, which a whole number of bytes
    // per pixel could not express.
    switch (format) {
    case kvFmtDXT1:
        return 8;
    case kvFmtDXT2: case kvFmtDXT3: case kvFmtDXT4: case kvFmtDXT5:
        return 16;
    default:
        return 0;
    }
}
