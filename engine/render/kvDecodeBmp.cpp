// BMP: Windows and OS/2 bitmaps, bottom-up, 1 to 32 bits, with RLE4, RLE8 and bit fields.
#include "kvImageDecoders.h"
#include "kvImageReader.h"
#include "kvcBitmap.h"

#include <cstring>

namespace {

constexpr uint16_t kvBmpType(char a, char b)
{
    return uint16_t(uint8_t(a) | uint8_t(b) << 8);
}

struct kvBmpInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t headerSize = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    uint8_t palette[256][4] = {};     // blue, green, red, 255
};

// A channel of a bit-field pixel: its shift and the largest value it holds.
struct kvBmpChannel {
    uint32_t mask;
    int shift;
    uint32_t max;

    // 16-bit pixels count at most 16 trailing zero bits, 32-bit pixels all of them.
    kvBmpChannel(uint32_t m, int maxShift) : mask(m), shift(0), max(0)
    {
        while (shift < maxShift && m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        uint32_t setBits = 0;
        for (uint32_t low = mask & 0xFFFF; low; low >>= 1)
            setBits += low & 1;
        max = (1u << setBits) - 1;
    }
    // Scaled to a byte (16-bit pixels).
    uint8_t Scaled(uint32_t v) const { return max ? uint8_t(((v & mask) >> shift) * 255 / max) : 0; }
    // Shifted only (32-bit pixels).
    uint8_t Shifted(uint32_t v) const { return uint8_t((v & mask) >> shift); }
};

bool kvBmpSupported(const kvBmpInfo& info)
{
    switch (info.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}

// Reads the info header and palette; false for headers this decoder cannot read.
bool kvBmpReadInfo(kvImageReader& in, uint32_t pixelOffset, kvBmpInfo& info)
{
    info.headerSize = in.U32();
    int entryBytes = 4;
    uint32_t colorsUsed = 0;
    if (info.headerSize == 12) {
        info.width = in.U16();
        info.height = in.U16();
        in.U16();
        info.bits = in.U16();
        entryBytes = 3;
    } else if (info.headerSize >= 40) {
        uint8_t header[124] = {};
        uint32_t kept = info.headerSize < sizeof header ? info.headerSize : uint32_t(sizeof header);
        in.Bytes(header + 4, int32_t(kept - 4));
        in.Skip(int64_t(info.headerSize) - kept);
        std::memcpy(&info.width, header + 4, 4);
        std::memcpy(&info.height, header + 8, 4);
        info.bits = uint32_t(header[14] | header[15] << 8);
        std::memcpy(&info.compression, header + 16, 4);
        std::memcpy(&colorsUsed, header + 32, 4);
        // Bit-field masks follow the 40 bytes of the basic header: inside the header when
        // it is long enough, else stored right after it.
        bool bitFields = (info.bits == 16 && info.compression != 0) || (info.bits == 32 && info.compression == 3);
        if (bitFields && info.headerSize >= 52)
            std::memcpy(info.masks, header + 40, info.headerSize >= 56 ? 16 : 12);
        else if (bitFields)
            for (int i = 0; i < 3; ++i)
                info.masks[i] = in.U32();
        if (info.bits == 8 && colorsUsed > 256)
            return false;
    } else {
        return false;
    }
    if (info.bits > 8)
        return !in.failed;

    int entries = info.bits == 8 && colorsUsed != 0 ? int(colorsUsed) : 1 << info.bits;
    for (int i = 0; i < entries; ++i) {
        uint8_t entry[4];
        in.Bytes(entry, entryBytes);
        info.palette[i][0] = entry[0];
        info.palette[i][1] = entry[1];
        info.palette[i][2] = entry[2];
        info.palette[i][3] = 255;
    }
    if (info.headerSize == 12)
        in.SeekTo(pixelOffset);
    return !in.failed;
}

// Plain rows, bottom-up, each padded to four bytes.
void kvBmpReadRows(kvImageReader& in, const kvBmpInfo& info, uint8_t* pixels, kvByteArray& row)
{
    int32_t width = info.width;
    int64_t rowBytes = (int64_t(width) * info.bits + 31) / 32 * 4;
    int maxShift = info.bits == 16 ? 16 : 32;
    kvBmpChannel red(info.masks[0], maxShift), green(info.masks[1], maxShift), blue(info.masks[2], maxShift),
        alpha(info.masks[3], maxShift);
    for (int32_t y = info.height - 1; y >= 0 && !in.failed; --y) {
        in.Bytes(row.data, int32_t(rowBytes));
        uint8_t* out = pixels + int64_t(y) * width * 4;
        const uint8_t* src = row.data;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            switch (info.bits) {
            case 1: std::memcpy(out, info.palette[(src[x >> 3] >> (7 - (x & 7))) & 1], 4); break;
            case 4: std::memcpy(out, info.palette[(src[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF], 4); break;
            case 8: std::memcpy(out, info.palette[src[x]], 4); break;
            case 16: {
                uint32_t v = uint32_t(src[2 * x] | src[2 * x + 1] << 8);
                if (info.compression == 0) {
                    out[0] = uint8_t((v & 0x1F) * 255 / 31);
                    out[1] = uint8_t(((v >> 5) & 0x1F) * 255 / 31);
                    out[2] = uint8_t(((v >> 10) & 0x1F) * 255 / 31);
                    out[3] = 255;
                } else {
                    out[0] = blue.Scaled(v);
                    out[1] = green.Scaled(v);
                    out[2] = red.Scaled(v);
                    out[3] = info.masks[3] ? alpha.Scaled(v) : 255;
                }
                break;
            }
            case 24:
                out[0] = src[3 * x];
                out[1] = src[3 * x + 1];
                out[2] = src[3 * x + 2];
                out[3] = 255;
                break;
            case 32:
                if (info.compression == 3) {
                    uint32_t v;
                    std::memcpy(&v, src + 4 * x, 4);
                    out[0] = blue.Shifted(v);
                    out[1] = green.Shifted(v);
                    out[2] = red.Shifted(v);
                    out[3] = info.masks[3] ? alpha.Shifted(v) : 255;
                } else {
                    std::memcpy(out, src + 4 * x, 4);
                }
                break;
            }
        }
    }
}

// RLE4 and RLE8: runs and escapes from the bottom row up; pixels outside are dropped.
void kvBmpReadRle(kvImageReader& in, const kvBmpInfo& info, uint8_t* pixels)
{
    int32_t width = info.width, height = info.height;
    bool rle4 = info.bits == 4;
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        std::memcpy(pixels + 4 * i, info.palette[0], 4);
    int32_t x = 0, row = 0; // row counts upward from the bottom
    // Columns past the right edge are all dropped alike, so x stops at width.
    auto put = [&](uint8_t index) {
        if (x < width) {
            std::memcpy(pixels + (int64_t(height - 1 - row) * width + x) * 4, info.palette[index], 4);
            ++x;
        }
    };
    while (row < height && !in.failed) {
        uint8_t count = in.U8();
        uint8_t value = in.U8();
        if (count > 0) {
            for (int n = 0; n < count; ++n)
                put(rle4 ? (n & 1 ? value & 0xF : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += in.U8();
            x = x < width ? x : width;
            row += in.U8();
        } else {
            int bytes = rle4 ? (value + 1) / 2 : value;
            for (int n = 0; n < value;) {
                uint8_t b = in.U8();
                if (rle4) {
                    put(b >> 4);
                    if (++n < value)
                        put(b & 0xF);
                    ++n;
                } else {
                    put(b);
                    ++n;
                }
            }
            if (bytes & 1)
                in.U8();
        }
    }
}

} // namespace

int DecodeBmp(kvcBitmap* bitmap, kvcBaseFile* file)
{
    kvImageReader in(file);
    uint16_t type = in.U16();
    while (type == kvBmpType('B', 'A') && !in.failed) {
        in.Skip(12);
        type = in.U16();
    }
    in.Skip(8); // file size, two reserved values
    uint32_t pixelOffset = in.U32();
    if (in.failed || (type != kvBmpType('B', 'M') && type != kvBmpType('B', 'A') && type != kvBmpType('C', 'I')
        && type != kvBmpType('C', 'P') && type != kvBmpType('I', 'C')))
        return -1;

    kvBmpInfo info;
    if (!kvBmpReadInfo(in, pixelOffset, info) || !kvBmpSupported(info))
        return -1;
    // Top-down storage (negative height) is not decoded.
    if (!kvImageSizeAllowed(info.width, info.height, 1))
        return -1;

    kvByteArray pixels, row;
    bool rle = (info.bits == 4 || info.bits == 8) && info.compression != 0;
    int64_t rowBytes = (int64_t(info.width) * info.bits + 31) / 32 * 4;
    // Plain rows must all be in the file: nothing is allocated for pixels it cannot hold.
    if (!rle && rowBytes * info.height > in.Left())
        return -1;
    if (pixels.Resize(info.width * info.height * 4) != 0 || (!rle && row.Resize(int32_t(rowBytes)) != 0)) {
        pixels.Free();
        return -1;
    }
    if (rle)
        kvBmpReadRle(in, info, pixels.data);
    else
        kvBmpReadRows(in, info, pixels.data, row);
    row.Free();
    if (in.failed) {
        pixels.Free();
        return -1;
    }
    bitmap->TakeBytes(pixels);
    kvSetSingleLevel(bitmap, info.width, info.height);
    return 0;
}
