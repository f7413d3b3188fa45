// TGA: uncompressed and run-length true-colour images of 16, 24 or 32 bits, either origin.
#include "kvImageDecoders.h"
#include "kvImageReader.h"
#include "kvcBitmap.h"

#include <cstring>

namespace {

constexpr uint8_t kvTgaTopOrigin = 0x20;
const uint8_t kvTgaUnsupportedFill[4] = {0x00, 0xFF, 0x00, 0xFF}; // opaque green, 0xFF00FF00
constexpr int64_t kvTgaLongestRun = 128;
// Image types of the header: the three kinds of picture, each also run-length encoded.
constexpr uint8_t kvTgaColorMapped = 1;
constexpr uint8_t kvTgaTrueColor = 2;
constexpr uint8_t kvTgaGray = 3;
constexpr uint8_t kvTgaRle = 8; // added to a kind

struct kvTgaPixelReader {
    kvImageReader& in;
    int bits;

    // One pixel as bytes blue, green, red, alpha.
    void Read(uint8_t* out)
    {
        if (bits == 15 || bits == 16) {
            uint16_t v = in.U16();
            out[0] = uint8_t((v & 0x1F) << 3);
            out[1] = uint8_t(((v >> 5) & 0x1F) << 3);
            out[2] = uint8_t(((v >> 10) & 0x1F) << 3);
            out[3] = bits == 15 || (v & 0x8000) ? 255 : 0;
        } else if (bits == 24) {
            in.Bytes(out, 3);
            out[3] = 255;
        } else if (bits == 32) {
            in.Bytes(out, 4);
        }
    }
};

// One uncompressed row; 24- and 32-bit rows are read in one piece.
void kvTgaReadRow(kvTgaPixelReader& pixels, uint8_t* row, int32_t width)
{
    if (pixels.bits == 32) {
        pixels.in.Bytes(row, width * 4);
    } else if (pixels.bits == 24) {
        // Read into the back of the row, then spread forward: the 4-byte pixel x never
        // overwrites the 3-byte pixels after it.
        uint8_t* packed = row + width;
        pixels.in.Bytes(packed, width * 3);
        for (int32_t x = 0; x < width; ++x) {
            row[4 * x] = packed[3 * x];
            row[4 * x + 1] = packed[3 * x + 1];
            row[4 * x + 2] = packed[3 * x + 2];
            row[4 * x + 3] = 255;
        }
    } else {
        for (int32_t x = 0; x < width; ++x)
            pixels.Read(row + 4 * x);
    }
}

void kvTgaReadRle(kvTgaPixelReader& pixels, uint8_t* row, int32_t width)
{
    int32_t x = 0;
    while (x < width && !pixels.in.failed) {
        uint8_t header = pixels.in.U8();
        if (header >= 128) {
            uint8_t pixel[4];
            pixels.Read(pixel);
            for (int32_t n = header - 127; n > 0 && x < width; --n, ++x)
                std::memcpy(row + 4 * x, pixel, 4);
        } else if (pixels.bits == 32 && x + header + 1 <= width) {
            pixels.in.Bytes(row + 4 * x, 4 * (header + 1)); // a literal run inside the row, in one piece
            x += header + 1;
        } else {
            for (int32_t n = header + 1; n > 0; --n) {
                uint8_t pixel[4];
                pixels.Read(pixel);
                if (x < width)
                    std::memcpy(row + 4 * x++, pixel, 4);
            }
        }
    }
}

bool kvTgaRunLength(uint8_t imageType)
{
    return imageType == kvTgaRle + kvTgaColorMapped || imageType == kvTgaRle + kvTgaTrueColor ||
           imageType == kvTgaRle + kvTgaGray;
}

// The fewest bytes that can hold the pixels, so that a tiny file cannot claim a huge
// picture: a run-length packet of a header byte and one pixel stands for up to 128
// pixels, so well-compressed files hold far fewer bytes than pixels. The decoder still
// checks every packet against the end of the file.
int64_t kvTgaLeastBytes(uint8_t imageType, int32_t width, int32_t height, int depth)
{
    const int64_t pixels = int64_t(width) * height;
    if (kvTgaRunLength(imageType))
        return (pixels + kvTgaLongestRun - 1) / kvTgaLongestRun * (1 + depth / 8);
    return pixels * depth / 8;
}

} // namespace

int DecodeTga(kvcBitmap* bitmap, kvcBaseFile* file)
{
    kvImageReader in(file);
    uint8_t idLength = in.U8();
    uint8_t mapType = in.U8();
    uint8_t imageType = in.U8();
    in.U16(); // first colour-map index
    uint16_t mapLength = in.U16();
    uint8_t mapBits = in.U8();
    in.Skip(4); // origin
    int32_t width = in.U16();
    int32_t height = in.U16();
    uint8_t depth = in.U8();
    uint8_t descriptor = in.U8();
    if (in.failed || (depth != 16 && depth != 24 && depth != 32))
        return -1;
    if (!kvImageSizeAllowed(width, height, 1) || kvTgaLeastBytes(imageType, width, height, depth) > file->size)
        return -1;

    in.Skip(idLength);
    if (mapType != 0 && mapLength != 0) {
        int mapBytes = mapBits == 15 || mapBits == 16 ? 2 : mapBits == 24 ? 3 : mapBits == 32 ? 4 : 0;
        in.Skip(int64_t(mapLength) * mapBytes);
    }

    kvByteArray buffer;
    if (buffer.Resize(width * height * 4) != 0)
        return -1;
    kvTgaPixelReader pixels{in, depth};
    int32_t stride = width * 4;
    for (int32_t i = 0; i < height && !in.failed; ++i) {
        int32_t y = descriptor & kvTgaTopOrigin ? i : height - 1 - i;
        uint8_t* row = buffer.data + int64_t(y) * stride;
        switch (imageType) {
        case kvTgaColorMapped: case kvTgaTrueColor: case kvTgaGray:
            kvTgaReadRow(pixels, row, width);
            break;
        case kvTgaRle + kvTgaColorMapped: case kvTgaRle + kvTgaTrueColor: case kvTgaRle + kvTgaGray:
            kvTgaReadRle(pixels, row, width);
            break;
        default:
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(row + 4 * x, kvTgaUnsupportedFill, 4);
            break;
        }
    }
    // An image whose pixels or runs end before the file does is damaged, not short.
    if (in.failed) {
        buffer.Free();
        return -1;
    }
    bitmap->TakeBytes(buffer);
    kvSetSingleLevel(bitmap, width, height);
    return 0;
}
