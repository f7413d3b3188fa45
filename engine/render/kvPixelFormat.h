// Direct3D 9 pixel formats by their real D3DFORMAT numbers: bitmaps, render targets and
// DDS files store these values. Named with the kvFmt prefix so that they live beside the
// system's own D3DFMT_ names in one translation unit.
#pragma once

#include <cstdint>

constexpr uint32_t kvFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

enum kvPixelFormat : uint32_t {
    kvFmtUnknown = 0,
    kvFmtR8G8B8 = 20,
    kvFmtA8R8G8B8 = 21,
    kvFmtX8R8G8B8 = 22,
    kvFmtR5G6B5 = 23,
    kvFmtX1R5G5B5 = 24,
    kvFmtA1R5G5B5 = 25,
    kvFmtA4R4G4B4 = 26,
    kvFmtR3G3B2 = 27,
    kvFmtA8 = 28,
    kvFmtA8R3G3B2 = 29,
    kvFmtX4R4G4B4 = 30,
    kvFmtA2B10G10R10 = 31,
    kvFmtA8B8G8R8 = 32,
    kvFmtX8B8G8R8 = 33,
    kvFmtG16R16 = 34,
    kvFmtA2R10G10B10 = 35,
    kvFmtA16B16G16R16 = 36,
    kvFmtA8P8 = 40,
    kvFmtP8 = 41,
    kvFmtL8 = 50,
    kvFmtA8L8 = 51,
    kvFmtA4L4 = 52,
    kvFmtV8U8 = 60,
    kvFmtL6V5U5 = 61,
    kvFmtX8L8V8U8 = 62,
    kvFmtQ8W8V8U8 = 63,
    kvFmtV16U16 = 64,
    kvFmtA2W10V10U10 = 67,
    kvFmtD16Lockable = 70,
    kvFmtD32 = 71,
    kvFmtD15S1 = 73,
    kvFmtD24S8 = 75,
    kvFmtD24X8 = 77,
    kvFmtD24X4S4 = 79,
    kvFmtD16 = 80,
    kvFmtL16 = 81,
    kvFmtD32FLockable = 82,
    kvFmtD24FS8 = 83,
    kvFmtVertexData = 100,
    kvFmtIndex16 = 101,
    kvFmtIndex32 = 102,
    kvFmtQ16W16V16U16 = 110,
    kvFmtR16F = 111,
    kvFmtG16R16F = 112,
    kvFmtA16B16G16R16F = 113,
    kvFmtR32F = 114,
    kvFmtG32R32F = 115,
    kvFmtA32B32G32R32F = 116,
    kvFmtCxV8U8 = 117,
    kvFmtUYVY = kvFourCC('U', 'Y', 'V', 'Y'),
    kvFmtR8G8_B8G8 = kvFourCC('R', 'G', 'B', 'G'),
    kvFmtYUY2 = kvFourCC('Y', 'U', 'Y', '2'),
    kvFmtG8R8_G8B8 = kvFourCC('G', 'R', 'G', 'B'),
    kvFmtDXT1 = kvFourCC('D', 'X', 'T', '1'),
    kvFmtDXT2 = kvFourCC('D', 'X', 'T', '2'),
    kvFmtDXT3 = kvFourCC('D', 'X', 'T', '3'),
    kvFmtDXT4 = kvFourCC('D', 'X', 'T', '4'),
    kvFmtDXT5 = kvFourCC('D', 'X', 'T', '5'),
    kvFmtMulti2ARGB8 = kvFourCC('M', 'E', 'T', '1'),
};

// Bytes per pixel of an uncompressed format; 0 for block-compressed, packed YUV and
// unknown formats.
int32_t kvFormatBytesPerPixel(uint32_t format);
// 8 for DXT1, 16 for DXT2 to DXT5, 0 for every other format.
int32_t kvFormatBlockBytes(uint32_t format);
