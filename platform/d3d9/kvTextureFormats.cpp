/*
 * Describes stored pixel layouts in one table and turns their bytes into 0xAARRGGBB pixels on the
 * CPU. A caller looks up a record and passes it to the pitch, row and decode functions, so sizes
 * and decoding follow the same record. Decoding splits in two: uncompressed levels go pixel by
 * pixel, block-compressed ones through a colour palette and, past DXT1, separate alpha. Halving
 * then works on decoded pixels without needing a format. Nothing here changes shared state;
 * callers supply buffers of sufficient size.
 */
#include "kvTextureFormats.h"

#include "kvGl.h"

#include <iterator>

// DXT2 and DXT4 share the storage of DXT3 and DXT5; they differ in having colours premultiplied by
// alpha, which passes through unchanged. R5G6B5 needs no alphaOne because its decode already
// yields alpha 255.
static const kvFormatInfo kvTextureFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false},
    {D3DFMT_X8R8G8B8, 4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, false},
    {D3DFMT_R5G6B5, 2, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false},
    {D3DFMT_X4R4G4B4, 2, 0, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true, false},
    {D3DFMT_A4R4G4B4, 2, 0, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false},
    {D3DFMT_A1R5G5B5, 2, 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false},
    {D3DFMT_A8R3G3B2, 2, 0, GL_RGBA8, 0, 0, false, false},
    {D3DFMT_R8G8B8, 3, 0, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, false},
    {D3DFMT_X8B8G8R8, 4, 0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true, false},
    {D3DFMT_A8B8G8R8, 4, 0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false},
    {D3DFMT_G16R16, 4, 0, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, true, true},
    // 2_10_10_10_REV puts the first component in the low bits: blue for BGRA, red for RGBA.
    {D3DFMT_A2R10G10B10, 4, 0, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, false, false},
    {D3DFMT_A2B10G10R10, 4, 0, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, false},
    {D3DFMT_DXT1, 0, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false, false},
    {D3DFMT_DXT2, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false, false},
    {D3DFMT_DXT3, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false, false},
    {D3DFMT_DXT4, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false, false},
    {D3DFMT_DXT5, 0, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false, false},
};

const kvFormatInfo* kvFindTextureFormat(D3DFORMAT format)
{
    for (const kvFormatInfo& info : kvTextureFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

int kvLevelPitch(const kvFormatInfo& info, int width)
{
    // A partial block still takes a whole one: width 5 gives (5 + 3) / 4 = 2 blocks, 16 bytes a
    // row in DXT1. The floor of one block covers width 0.
    if (info.blockBytes)
        return ((width + 3) / 4 > 0 ? (width + 3) / 4 : 1) * info.blockBytes;
    return width * info.bytesPerPixel;
}

int kvLevelRows(const kvFormatInfo& info, int height)
{
    if (info.blockBytes)
        return (height + 3) / 4 > 0 ? (height + 3) / 4 : 1;
    return height;
}

static uint32_t kvExpand565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Repeating the high bits at the bottom makes full scale reach 255: 31 gives 248 | 7, where a
    // plain shift would stop at 248.
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Blends red, green and blue separately and sets alpha to 255. The weights must add up to div, or
// a channel could exceed 255 and spill into the next. Division truncates: 255 and 0 at weights 2,
// 1 over 3 give 170.
static uint32_t kvMix(uint32_t a, uint32_t b, int wa, int wb, int div)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
        out |= uint32_t((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// The four colours of a DXT colour block; DXT1 blocks with c0 <= c1 have three and black
// (transparent when alpha is taken from the colour block).
static void kvColorPalette(const uint8_t* block, bool dxt1, uint32_t palette[4])
{
    uint16_t c0 = uint16_t(block[0] | (block[1] << 8)), c1 = uint16_t(block[2] | (block[3] << 8));
    palette[0] = kvExpand565(c0);
    palette[1] = kvExpand565(c1);
    // The order of the packed 16-bit values selects the mode, so they are compared before
    // expansion. Formats other than DXT1 take four colours whatever the order.
    if (c0 > c1 || !dxt1) {
        palette[2] = kvMix(palette[0], palette[1], 2, 1, 3);
        palette[3] = kvMix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = kvMix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0;
    }
}

static void kvAlphaPalette(const uint8_t* block, int alpha[8])
{
    alpha[0] = block[0];
    alpha[1] = block[1];
    // With 255 and 0, entry 2 is 6 * 255 / 7 = 218, and six steps fill entries 2 to 7. Equal or
    // ascending ends leave four steps, plus fixed 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
}

static void kvDecodeBlock(D3DFORMAT format, const uint8_t* block, uint32_t texels[16])
{
    const bool dxt1 = format == D3DFMT_DXT1;
    // The 16-byte formats keep alpha in the first eight bytes and the colour block in the last
    // eight.
    const uint8_t* colour = dxt1 ? block : block + 8;
    uint32_t palette[4];
    kvColorPalette(colour, dxt1, palette);
    uint32_t bits = uint32_t(colour[4]) | (uint32_t(colour[5]) << 8) | (uint32_t(colour[6]) << 16) |
                    (uint32_t(colour[7]) << 24);
    for (int i = 0; i < 16; ++i)
        texels[i] = palette[(bits >> (2 * i)) & 3];
    // The palette's own alpha stands here: 255, or 0 for the fourth entry in three-colour mode.
    if (dxt1)
        return;
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, the even one in the low nibble; times 17 maps 15 to 255.
            uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
            texels[i] = (texels[i] & 0xFFFFFF) | ((a * 17) << 24);
        }
        return;
    }
    int alpha[8];
    kvAlphaPalette(block, alpha);
    // Sixteen 3-bit indices fill 48 bits and can straddle bytes, so they are gathered into one
    // integer first; texel 15 uses bits 45 to 47.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        texels[i] = (texels[i] & 0xFFFFFF) | (uint32_t(alpha[(indices >> (3 * i)) & 7]) << 24);
}

// 8-bit from an n-bit normalised value: 5 and 6 bits repeat their high bits into the low
// ones (as the 565 colours of DXT decode), the others round to nearest.
static uint32_t kvWiden(uint32_t value, int bits)
{
    if (bits == 5 || bits == 6)
        return (value << (8 - bits)) | (value >> (2 * bits - 8));
    const uint32_t most = (1u << bits) - 1;
    // Adding half the divisor rounds to nearest: 512 of 10 bits gives 131071 / 1023 = 128. Even
    // 16-bit input stays within 32 bits.
    return (value * 255 + most / 2) / most;
}

static uint32_t kvArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// One stored pixel as 0xAARRGGBB, before the missing components are set.
static uint32_t kvDecodePixel(D3DFORMAT format, const uint8_t* p)
{
    // Reading two bytes is within bounds for every uncompressed format in the table, the smallest
    // being two bytes a pixel.
    const uint32_t v16 = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    switch (format) {
    case D3DFMT_R5G6B5: return kvExpand565(uint16_t(v16));
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A4R4G4B4:
        return kvArgb((v16 >> 12) * 17, ((v16 >> 8) & 15) * 17, ((v16 >> 4) & 15) * 17, (v16 & 15) * 17);
    case D3DFMT_A1R5G5B5:
        return kvArgb(kvWiden(v16 >> 15, 1), kvWiden((v16 >> 10) & 31, 5), kvWiden((v16 >> 5) & 31, 5),
                      kvWiden(v16 & 31, 5));
    case D3DFMT_A8R3G3B2:
        return kvArgb(p[1], (((p[0] >> 5) & 7) * 255 + 3) / 7, (((p[0] >> 2) & 7) * 255 + 3) / 7, (p[0] & 3) * 85);
    case D3DFMT_R8G8B8: return kvArgb(255, p[2], p[1], p[0]);
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A8B8G8R8: return kvArgb(p[3], p[0], p[1], p[2]);
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10: {
        const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        const uint32_t low = kvWiden(v & 1023, 10), high = kvWiden((v >> 20) & 1023, 10);
        const bool redHigh = format == D3DFMT_A2R10G10B10;
        return kvArgb(kvWiden(v >> 30, 2), redHigh ? high : low, kvWiden((v >> 10) & 1023, 10), redHigh ? low : high);
    }
    case D3DFMT_G16R16:
        return kvArgb(255, kvWiden(v16, 16), kvWiden(uint32_t(p[2]) | (uint32_t(p[3]) << 8), 16), 255);
    default: return kvArgb(p[3], p[2], p[1], p[0]); // A8R8G8B8, X8R8G8B8
    }
}

void kvDecodeLevel(const kvFormatInfo& info, const uint8_t* source, int width, int height, uint32_t* out)
{
    if (!info.blockBytes) {
        // OR with all ones overrides whatever the unused bits held, so an X format's stray alpha
        // never shows.
        const uint32_t forced = (info.alphaOne ? 0xFF000000u : 0) | (info.blueOne ? 0xFFu : 0);
        const int pitch = kvLevelPitch(info, width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[y * width + x] =
                    kvDecodePixel(info.format, source + y * pitch + x * info.bytesPerPixel) | forced;
        return;
    }
    const int pitch = kvLevelPitch(info, width);
    for (int by = 0; by < kvLevelRows(info, height); ++by)
        for (int bx = 0; bx < (width + 3) / 4; ++bx) {
            uint32_t texels[16];
            kvDecodeBlock(info.format, source + by * pitch + bx * info.blockBytes, texels);
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                // Edge blocks reach past the level: at width 5 the second block covers x 4 to 7,
                // and just x = 4 is kept.
                if (x < width && y < height)
                    out[y * width + x] = texels[i];
            }
        }
}

void kvHalveArgb(const uint32_t* source, int width, int height, uint32_t* out)
{
    const int outWidth = width > 1 ? width / 2 : 1, outHeight = height > 1 ? height / 2 : 1;
    // Along a side of one pixel the four corners name each pixel twice: the same mean.
    const size_t dx = width > 1 ? 1 : 0, dy = height > 1 ? size_t(width) : 0;
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            const uint32_t* p = source + size_t(y) * 2 * dy + size_t(x) * 2 * dx;
            const uint32_t corners[4] = {p[0], p[dx], p[dy], p[dx + dy]};
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 rounds the quarter: corners 0, 0, 1, 1 give 4 / 4 = 1. Four 255s
                // give 1022 / 4 = 255, so no carry reaches the next component.
                uint32_t sum = 2;
                for (uint32_t corner : corners)
                    sum += (corner >> shift) & 0xFFu;
                pixel |= (sum / 4) << shift;
            }
            out[size_t(y) * size_t(outWidth) + size_t(x)] = pixel;
        }
}
