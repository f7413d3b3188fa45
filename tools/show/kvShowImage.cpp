/*
 * Turns an image in memory into the bytes of a picture file, each encoder appending header and
 * pixels in file order to one vector. The two DDS encoders share a header writer and walk the mip
 * chain by halving a working copy; the level count comes from one call, so the header and the loop
 * agree. Compressed levels go block by block: sixteen pixels are gathered, then reduced to two
 * endpoints and an index per pixel. The JPEG path differs in control flow, since libjpeg reports
 * failure by a jump. No state survives a call, and an image needs at least one pixel, because the
 * code indexes real pixels even for padding.
 */
#include "kvShowImage.h"

#include "kvByteWriter.h"
#include "kvMipChain.h"
#include "kvPixelFormat.h"
#include "kvPngFile.h"

#include <cstdio>
#include <cstdlib>
#include <csetjmp>

#include <jpeglib.h>

namespace {

// "DDS " and the 124-byte header. fourCc 0 means 32-bit A8R8G8B8 pixels.
void PutDdsHeader(kvFileBytes& out, const kvImage& image, int levels, uint32_t fourCc, uint32_t levelZeroSize)
{
    const uint32_t caps = 0x1, height = 0x2, width = 0x4, pitch = 0x8, pixelFormat = 0x1000, mipCount = 0x20000,
                   linearSize = 0x80000;
    const uint32_t alphaPixels = 0x1, hasFourCc = 0x4, rgb = 0x40;
    const uint32_t capsComplex = 0x8, capsTexture = 0x1000, capsMipmap = 0x400000;
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    kvPut32(out, 124);
    kvPut32(out, caps | height | width | pixelFormat | mipCount | (fourCc ? linearSize : pitch));
    kvPut32(out, uint32_t(image.height));
    kvPut32(out, uint32_t(image.width));
    // The flag chosen above tells a reader how to take this field: the bytes of one row for plain
    // pixels (256 across gives 1024), or of the whole top level for blocks.
    kvPut32(out, levelZeroSize);
    kvPut32(out, 0);
    kvPut32(out, uint32_t(levels));
    for (int i = 0; i < 11; ++i)
        kvPut32(out, 0);
    kvPut32(out, 32);
    // Both branches write seven values after the size, which keeps the pixel format at 32 bytes
    // and the header at 124.
    if (fourCc) {
        kvPut32(out, hasFourCc);
        kvPut32(out, fourCc);
        for (int i = 0; i < 5; ++i)
            kvPut32(out, 0);
    } else {
        kvPut32(out, rgb | alphaPixels);
        kvPut32(out, 0);
        kvPut32(out, 32);
        kvPut32(out, 0x00FF0000);
        kvPut32(out, 0x0000FF00);
        kvPut32(out, 0x000000FF);
        kvPut32(out, 0xFF000000);
    }
    kvPut32(out, capsComplex | capsTexture | capsMipmap);
    for (int i = 0; i < 4; ++i)
        kvPut32(out, 0);
}

uint16_t To565(int r, int g, int b)
{
    // Adding 127 before dividing rounds to the nearest step: 128 in five bits is 4095 / 255 = 16.
    // Inputs must lie in 0 to 255, or a channel spills into its neighbour's bits.
    return uint16_t((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

void From565(uint16_t c, int rgb[3])
{
    // Division truncates, so 16 of 31 comes back as 131, while the ends 0 and 31 map exactly to 0
    // and 255.
    rgb[0] = (c >> 11) * 255 / 31;
    rgb[1] = ((c >> 5) & 63) * 255 / 63;
    rgb[2] = (c & 31) * 255 / 31;
}

// The 4 x 4 block at (bx, by), edge pixels repeated where it reaches past the level.
void GatherBlock(const kvImage& image, int bx, int by, kvRgba block[16])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int px = bx * 4 + x, py = by * 4 + y;
            // In a 6-pixel-wide level the second block reads columns 4, 5, 5, 5; in the 1 x 1
            // level all sixteen entries are the same pixel.
            block[y * 4 + x] = image.At(px < image.width ? px : image.width - 1, py < image.height ? py : image.height - 1);
        }
}

// A colour block: endpoints at the ends of the block's luminance range, every pixel on the
// nearest of the four palette colours (always the four-colour mode).
void PutColourBlock(kvFileBytes& out, const kvRgba block[16])
{
    int low = 0, high = 0;
    // Only the order of these sums matters, so the weights are not normalised; on a tie the
    // earlier pixel stays the endpoint.
    auto luma = [&](int i) { return block[i].r * 3 + block[i].g * 6 + block[i].b; };
    for (int i = 1; i < 16; ++i) {
        if (luma(i) < luma(low))
            low = i;
        if (luma(i) > luma(high))
            high = i;
    }
    uint16_t c0 = To565(block[high].r, block[high].g, block[high].b);
    uint16_t c1 = To565(block[low].r, block[low].g, block[low].b);
    // In DXT1 the four-colour mode needs c0 above c1 as numbers, which luminance does not ensure:
    // green is brighter than red, yet 0x07E0 is below 0xF800. The swap comes before the palette is
    // built, so the indices refer to the stored order.
    if (c0 < c1) {
        uint16_t t = c0;
        c0 = c1;
        c1 = t;
    }
    uint32_t indices = 0;
    // Equal endpoints leave every index 0, which means c0 in either mode; index 3 would be
    // transparent black in DXT1.
    if (c0 != c1) {
        int p[4][3];
        From565(c0, p[0]);
        From565(c1, p[1]);
        for (int k = 0; k < 3; ++k) {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        }
        for (int i = 0; i < 16; ++i) {
            int best = 0, bestDistance = 1 << 30;
            for (int j = 0; j < 4; ++j) {
                int dr = block[i].r - p[j][0], dg = block[i].g - p[j][1], db = block[i].b - p[j][2];
                int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = j;
                }
            }
            // Two bits per pixel, the block's first pixel in the lowest bits.
            indices |= uint32_t(best) << (2 * i);
        }
    }
    kvPut16(out, c0);
    kvPut16(out, c1);
    kvPut32(out, indices);
}

// An alpha block of the eight-value mode: the block's extreme alphas and six steps between.
void PutAlphaBlock(kvFileBytes& out, const kvRgba block[16])
{
    // The extremes start reversed so that the first pixel sets both; afterwards a0 is never below
    // a1.
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = block[i].a > a0 ? block[i].a : a0;
        a1 = block[i].a < a1 ? block[i].a : a1;
    }
    int palette[8] = {a0, a1};
    // For extremes 255 and 0 the steps run from 218 in entry 2 down to 36 in entry 7.
    for (int j = 1; j < 7; ++j)
        palette[j + 1] = ((7 - j) * a0 + j * a1) / 7;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestDistance = 1 << 30;
        // A block of one alpha skips the search and keeps index 0, which is a0. Equal ends select
        // the format's other mode, where index 0 still means a0.
        for (int j = 0; j < 8 && a0 != a1; ++j) {
            int d = std::abs(block[i].a - palette[j]);
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        indices |= uint64_t(best) << (3 * i);
    }
    out.push_back(uint8_t(a0));
    out.push_back(uint8_t(a1));
    // Sixteen 3-bit indices fill 48 bits, written as six bytes, lowest first.
    for (int i = 0; i < 6; ++i)
        out.push_back(uint8_t(indices >> (8 * i)));
}

// A partial block at the edge is a whole one (a 6-pixel side has 2), as the engine's
// bitmaps count a level's blocks.
int BlocksAcross(int side)
{
    return (side + 3) / 4;
}

} // namespace

kvImage kvHalveImage(const kvImage& image)
{
    const int w = image.width > 1 ? image.width / 2 : 1, h = image.height > 1 ? image.height / 2 : 1;
    // A side of 1 has step 1, so its pixel is sampled twice and the divisor stays 4: a 2 x 1 image
    // of 10 and 20 sums to 60 and gives 15. An odd side drops its last column or row: from 5
    // pixels only the first 4 are read.
    const int sx = image.width > 1 ? 2 : 1, sy = image.height > 1 ? 2 : 1;
    kvImage out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const kvRgba& p = image.At(x * sx + (i % sx), y * sy + (j % sy));
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
                }
            out.At(x, y) = {uint8_t((sum[0] + 2) / 4), uint8_t((sum[1] + 2) / 4), uint8_t((sum[2] + 2) / 4),
                            uint8_t((sum[3] + 2) / 4)};
        }
    return out;
}

kvFileBytes kvEncodeDds(const kvImage& image, kvDxtKind kind)
{
    const int levels = int(kvFullChainLevels(uint32_t(image.width), uint32_t(image.height)));
    const uint32_t format = kind == kvDxtKind::Dxt1 ? kvFmtDXT1 : kvFmtDXT5;
    const uint32_t blockBytes = uint32_t(kvFormatBlockBytes(format));
    kvFileBytes out;
    PutDdsHeader(out, image, levels, format,
                 uint32_t(BlocksAcross(image.width) * BlocksAcross(image.height)) * blockBytes);
    kvImage level = image;
    for (int i = 0; i < levels; ++i) {
        for (int by = 0; by < BlocksAcross(level.height); ++by)
            for (int bx = 0; bx < BlocksAcross(level.width); ++bx) {
                kvRgba block[16];
                GatherBlock(level, bx, by, block);
                // A DXT5 block holds its alpha half before its colour half.
                if (kind == kvDxtKind::Dxt5)
                    PutAlphaBlock(out, block);
                PutColourBlock(out, block);
            }
        // This also runs after the last level, where halving 1 x 1 just gives 1 x 1 again.
        level = kvHalveImage(level);
    }
    return out;
}

kvFileBytes kvEncodeDdsArgb(const kvImage& image)
{
    const int levels = int(kvFullChainLevels(uint32_t(image.width), uint32_t(image.height)));
    kvFileBytes out;
    PutDdsHeader(out, image, levels, 0, uint32_t(image.width) * 4);
    kvImage level = image;
    for (int i = 0; i < levels; ++i) {
        // A8R8G8B8 is a little-endian 32-bit value, so its bytes lie in memory as B, G, R, A.
        for (const kvRgba& p : level.pixels)
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        level = kvHalveImage(level);
    }
    return out;
}

kvFileBytes kvEncodeTga(const kvImage& image, bool runLength)
{
    kvFileBytes out = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    kvPut16(out, uint32_t(image.width));
    kvPut16(out, uint32_t(image.height));
    out.push_back(32);
    out.push_back(8); // eight alpha bits, origin at the bottom
    auto same = [](const kvRgba& a, const kvRgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    auto put = [&](const kvRgba& p) { out.insert(out.end(), {p.b, p.g, p.r, p.a}); };
    for (int y = image.height - 1; y >= 0; --y) {
        const kvRgba* row = &image.At(0, y);
        if (!runLength) {
            for (int x = 0; x < image.width; ++x)
                put(row[x]);
            continue;
        }
        // Packets never cross a row: runs of 2 or more repeat, the rest go as literals.
        for (int x = 0; x < image.width;) {
            int run = 1;
            while (x + run < image.width && run < 128 && same(row[x + run], row[x]))
                ++run;
            if (run >= 2) {
                // A set high bit marks a run and the low seven bits hold its length less one: a
                // run of 2 is 129, the longest, 128, is 255.
                out.push_back(uint8_t(127 + run));
                put(row[x]);
                x += run;
                continue;
            }
            int literal = 1;
            // A literal stops before a pixel that equals its successor, leaving that pair to the
            // next run: A B B becomes a literal of one and a run of two. The row's last pixel has
            // no successor and may join the literal.
            while (x + literal < image.width && literal < 128 &&
                   !(x + literal + 1 < image.width && same(row[x + literal], row[x + literal + 1])))
                ++literal;
            out.push_back(uint8_t(literal - 1));
            for (int i = 0; i < literal; ++i)
                put(row[x + i]);
            x += literal;
        }
    }
    return out;
}

kvFileBytes kvEncodeBmp(const kvImage& image)
{
    // Rows are rounded up to a multiple of four bytes: 5 pixels take 15 bytes and are stored as
    // 16.
    const uint32_t rowBytes = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * uint32_t(image.height);
    kvFileBytes out = {'B', 'M'};
    kvPut32(out, 54 + pixelBytes);
    kvPut32(out, 0);
    kvPut32(out, 54);
    kvPut32(out, 40);
    kvPut32(out, uint32_t(image.width));
    // A positive height declares bottom-up rows, matching the loop below.
    kvPut32(out, uint32_t(image.height));
    kvPut16(out, 1);
    kvPut16(out, 24);
    for (uint32_t value : {0u, pixelBytes, 2835u, 2835u, 0u, 0u})
        kvPut32(out, value);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const kvRgba& p = image.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        for (uint32_t pad = uint32_t(image.width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

kvFileBytes kvEncodePng(const kvImage& image)
{
    // The cast below hands the pixels over in place, which holds only while kvRgba has no padding.
    static_assert(sizeof(kvRgba) == 4, "a kvImage row is R, G, B, A bytes");
    return kvEncodePng({image.width, image.height, reinterpret_cast<const uint8_t*>(image.pixels.data()),
                        size_t(image.width) * sizeof(kvRgba), kvPngPixels::Rgba},
                       kvPngCompression::Default);
}

namespace {

// The manager must stay the first member: libjpeg passes back a pointer to it, which JpegFail
// casts to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

void JpegFail(j_common_ptr info)
{
    // An error_exit handler must not return to libjpeg, and the default one ends the process; this
    // jumps back to the setjmp in kvEncodeJpeg.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

} // namespace

kvFileBytes kvEncodeJpeg(const kvImage& image, int quality)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    kvFileBytes out;
    // Vectors are created before setjmp, so a jump passes over no destructor.
    std::vector<uint8_t> row(size_t(image.width) * 3);
    if (setjmp(error.escape) == 0) {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(image.width);
        info.image_height = JDIMENSION(image.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            const kvRgba* pixels = &image.At(0, int(info.next_scanline));
            for (int x = 0; x < image.width; ++x) {
                row[size_t(x) * 3] = pixels[x].r;
                row[size_t(x) * 3 + 1] = pixels[x].g;
                row[size_t(x) * 3 + 2] = pixels[x].b;
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        // The destination's buffer and size are final only after jpeg_finish_compress. A failure
        // jumps past this line and leaves the result empty.
        out.assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&info);
    // The memory destination allocates the buffer and leaves it to the caller, so it is released
    // on both paths.
    std::free(buffer);
    return out;
}
