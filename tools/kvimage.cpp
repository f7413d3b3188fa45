// kvimage: decodes an image with the engine's decoders and writes level 0 as a PNG, so
// that a person can look at what the decoders produce.
//   kvimage IN.{dds,tga,bmp,png,jpg} OUT.png
#include "kvClassTable.h"
#include "kvPngFile.h"
#include "kvcBitmap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>; // R, G, B, A rows for libpng

// A field of 4 to 7 bits widened to 8 by repeating its top bits below it (5 bits abcde
// become abcdeabc), as graphics hardware widens DXT endpoints: 0 stays 0 and the
// largest value becomes 255.
uint8_t Expand(uint32_t value, int bits)
{
    // For 5 bits, 16 (10000) shifts to 128; 128 >> 5 adds 4, giving 132.
    const uint32_t widened = value << (8 - bits);
    return uint8_t(widened | widened >> bits);
}

// One DXT colour block of 4 x 4 pixels into out (stride in pixels); alpha left alone
// unless the block is DXT1 with its transparent entry.
void DecodeColourBlock(const uint8_t* block, bool dxt1, uint8_t* out, int stride)
{
    // The two end colours are little-endian 16-bit values with 5 bits of red on top, 6 of green
    // and 5 of blue.
    uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint8_t palette[4][4];
    for (int i = 0; i < 2; ++i) {
        uint16_t c = i ? c1 : c0;
        palette[i][0] = Expand(c >> 11, 5);
        palette[i][1] = Expand((c >> 5) & 0x3F, 6);
        palette[i][2] = Expand(c & 0x1F, 5);
        palette[i][3] = 255;
    }
    // In DXT1 the order of the end colours picks the mode. With c0 above c1, channel values 255
    // and 0 give 170 and 85 in between; otherwise entry 2 is the midpoint and entry 3 is
    // transparent black. Blocks of the other formats always use four colours.
    bool four = !dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        palette[2][ch] = uint8_t(four ? (2 * palette[0][ch] + palette[1][ch]) / 3 : (palette[0][ch] + palette[1][ch]) / 2);
        palette[3][ch] = uint8_t(four ? (palette[0][ch] + 2 * palette[1][ch]) / 3 : 0);
    }
    palette[2][3] = 255;
    palette[3][3] = four ? 255 : 0;
    uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    // Each pixel takes two bits, lowest first, row by row: pixel 6 uses bits 12 and 13 and lands
    // in row 1, column 2.
    for (int p = 0; p < 16; ++p) {
        uint8_t* px = out + 4 * ((p / 4) * stride + p % 4);
        const uint8_t* entry = palette[(indices >> (2 * p)) & 3];
        std::memcpy(px, entry, 3);
        // In the other formats the alpha block has already written this byte, so it must not be
        // overwritten.
        if (dxt1)
            px[3] = entry[3];
    }
}

// Fills only the alpha bytes of a 4 x 4 block. Interpolated blocks hold two end values and 3-bit
// indices; the others hold 4 bits of alpha per pixel.
void DecodeAlphaBlock(const uint8_t* block, bool interpolated, uint8_t* out, int stride)
{
    uint8_t alpha[8];
    if (interpolated) {
        alpha[0] = block[0];
        alpha[1] = block[1];
        // With the first end value larger, six steps lie between them: 70 and 0 give 60, 50, 40,
        // 30, 20, 10. Otherwise there are four steps plus fixed 0 and 255: 0 and 50 give 10, 20,
        // 30, 40, 0, 255.
        bool eight = alpha[0] > alpha[1];
        for (int i = 2; i < 8; ++i)
            alpha[i] = eight ? uint8_t(((8 - i) * alpha[0] + (i - 1) * alpha[1]) / 7)
                : i < 6 ? uint8_t(((6 - i) * alpha[0] + (i - 1) * alpha[1]) / 5) : i == 6 ? 0 : 255;
    }
    uint64_t bits = 0;
    // Builds the number from the last byte down, so the lowest byte holds pixel 0. Interpolated
    // blocks skip the two end values, leaving 48 bits for 16 indices of 3 bits; explicit ones use
    // all 64.
    for (int i = 7; i >= (interpolated ? 2 : 0); --i)
        bits = bits << 8 | block[i];
    for (int p = 0; p < 16; ++p) {
        uint8_t* px = out + 4 * ((p / 4) * stride + p % 4);
        px[3] = interpolated ? alpha[(bits >> (3 * p)) & 7] : Expand((bits >> (4 * p)) & 0xF, 4);
    }
}

bool DecodeDxt(const kvcBitmap& bitmap, const uint8_t* data, Pixels& out)
{
    int w = bitmap.width, h = bitmap.height;
    // Rounds up to whole blocks: a width of 5 needs 2 blocks, or 8 padded pixels.
    int across = (w + 3) / 4, down = (h + 3) / 4;
    int blockBytes = kvFormatBlockBytes(bitmap.format);
    int paddedW = across * 4;
    // Blocks are decoded whole into a padded image, so that edge blocks cannot write past a
    // picture whose size is not a multiple of 4. The padding is cropped at the end.
    Pixels padded(size_t(paddedW) * down * 4 * 4, 255);
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            const uint8_t* block = data + (size_t(by) * across + bx) * blockBytes;
            uint8_t* px = &padded[(size_t(by) * 4 * paddedW + bx * 4) * 4];
            bool dxt1 = bitmap.format == kvFmtDXT1;
            if (!dxt1)
                DecodeAlphaBlock(block, bitmap.format == kvFmtDXT4 || bitmap.format == kvFmtDXT5, px, paddedW);
            // Outside DXT1 the 8 alpha bytes come first and the colours follow. Alpha can be
            // decoded first because the colour step leaves it alone.
            DecodeColourBlock(dxt1 ? block : block + 8, dxt1, px, paddedW);
        }
    out.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &padded[size_t(y) * paddedW * 4], size_t(w) * 4);
    return true;
}

// Level 0 as R, G, B, A; false for a format this tool cannot show.
bool ToRgba(kvcBitmap& bitmap, Pixels& out)
{
    const uint8_t* data = bitmap.LevelData(0);
    if (!data)
        return false;
    // A non-zero block size marks a compressed format; what follows handles formats that store
    // each pixel separately.
    if (kvFormatBlockBytes(bitmap.format))
        return DecodeDxt(bitmap, data, out);
    size_t count = size_t(bitmap.width) * bitmap.height;
    out.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* px = &out[i * 4];
        const uint8_t* in = data + i * size_t(kvFormatBytesPerPixel(bitmap.format));
        uint32_t v16 = uint32_t(in[0] | in[1] << 8);
        switch (bitmap.format) {
        case kvFmtA8R8G8B8: case kvFmtX8R8G8B8:
            // The format names list channels from the highest bits down, so in little-endian
            // memory blue comes first and has to be swapped with red. X formats carry no alpha and
            // come out opaque.
            px[0] = in[2]; px[1] = in[1]; px[2] = in[0];
            px[3] = bitmap.format == kvFmtA8R8G8B8 ? in[3] : 255;
            break;
        case kvFmtA8B8G8R8: case kvFmtX8B8G8R8:
            px[0] = in[0]; px[1] = in[1]; px[2] = in[2];
            px[3] = bitmap.format == kvFmtA8B8G8R8 ? in[3] : 255;
            break;
        case kvFmtR8G8B8:
            px[0] = in[2]; px[1] = in[1]; px[2] = in[0]; px[3] = 255;
            break;
        case kvFmtR5G6B5:
            px[0] = Expand(v16 >> 11, 5); px[1] = Expand((v16 >> 5) & 0x3F, 6); px[2] = Expand(v16 & 0x1F, 5); px[3] = 255;
            break;
        case kvFmtA1R5G5B5: case kvFmtX1R5G5B5:
            px[0] = Expand((v16 >> 10) & 0x1F, 5); px[1] = Expand((v16 >> 5) & 0x1F, 5); px[2] = Expand(v16 & 0x1F, 5);
            // The single alpha bit means fully opaque or fully transparent; the X format is opaque
            // whatever that bit holds.
            px[3] = bitmap.format == kvFmtX1R5G5B5 || (v16 & 0x8000) ? 255 : 0;
            break;
        case kvFmtA4R4G4B4: case kvFmtX4R4G4B4:
            px[0] = Expand((v16 >> 8) & 0xF, 4); px[1] = Expand((v16 >> 4) & 0xF, 4); px[2] = Expand(v16 & 0xF, 4);
            px[3] = bitmap.format == kvFmtX4R4G4B4 ? 255 : Expand(v16 >> 12, 4);
            break;
        default:
            // Reached at the first pixel, so out may already be resized but holds no picture;
            // callers must not use it after false.
            return false;
        }
    }
    return true;
}

int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "usage: kvimage IN OUT.png\n"
                      "Decodes IN (.dds, .tga, .bmp, .png or .jpg, chosen by its extension) and writes\n"
                      "its first level as an RGBA PNG.\n");
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(stdout, 0);
    if (argc != 3)
        return Usage(stderr, 2);
    RegisterClasses();
    auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    bitmap->AddRef();
    // DecodeImage takes no path, so the input file is given to the bitmap as its name.
    bitmap->SetName(argv[1]);
    // Failures set this code instead of returning, so every outcome reaches the release of the
    // bitmap and then of the class table, in that order.
    int code = 0;
    Pixels rgba;
    if (bitmap->DecodeImage() == 0) {
        std::fprintf(stderr, "kvimage: cannot decode %s\n", argv[1]);
        code = 1;
    } else if (!ToRgba(*bitmap, rgba)) {
        std::fprintf(stderr, "kvimage: %s: pixel format %u cannot be shown\n", argv[1], bitmap->format);
        code = 1;
    } else if (!kvWritePng(argv[2], {bitmap->width, bitmap->height, rgba.data(), size_t(bitmap->width) * 4,
                                     kvPngPixels::Rgba})) {
        std::fprintf(stderr, "kvimage: cannot write %s\n", argv[2]);
        code = 1;
    } else {
        std::printf("%s: %d x %d, format %u, %d level(s)\n", argv[1], bitmap->width, bitmap->height, bitmap->format,
            bitmap->LevelCount());
    }
    bitmap->Release();
    FreeClassTable();
    return code;
}
