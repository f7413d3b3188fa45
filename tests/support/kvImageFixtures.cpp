/*
 * Writes DDS, TGA and BMP files byte by byte, and PNG and JPEG files through libpng and libjpeg.
 * Pattern makes the BGRA pixels that Tga, Bmp, Png and Jpeg take as input, while Dds puts its
 * header before a payload the caller has already laid out. Each call returns a buffer of its own
 * and keeps no state for the next. The pixels must cover the whole image, four bytes each.
 */
#include "kvImageFixtures.h"

#include "kvByteWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <jpeglib.h>
#include <png.h>

namespace kvFixture {

Bytes Pattern(int width, int height, bool alpha)
{
    Bytes pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // At width 5 the columns get 0, 63, 127, 191 and 255. A single column divides by 1
            // instead of 0 and stays 0.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = uint8_t((x / 4 + y / 4) % 2 ? 200 : 40);
            p[3] = alpha ? uint8_t(255 - (x + y) % 256) : 255;
        }
    return pixels;
}

Bytes Dds(int width, int height, int mipCount, const DdsLayout& layout, const Bytes& payload)
{
    // The magic and the 124 header bytes after it put the payload at offset 128.
    Bytes out = {'D', 'D', 'S', ' '};
    kvPut32(out, 124);
    kvPut32(out, 0x1007 | (mipCount ? 0x20000 : 0)); // caps, height, width, pixel format
    kvPut32(out, uint32_t(height));
    kvPut32(out, uint32_t(width));
    kvPut32(out, 0);
    kvPut32(out, 0);
    kvPut32(out, uint32_t(mipCount));
    for (int i = 0; i < 11; ++i)
        kvPut32(out, 0);
    kvPut32(out, 32);
    // The flags say which of the fields below count: 0x4 the four-character code, 0x40 the bit
    // count and colour masks, 0x41 those and the alpha mask.
    kvPut32(out, layout.fourCC ? 0x4 : (layout.alpha ? 0x41 : 0x40));
    kvPut32(out, layout.fourCC);
    kvPut32(out, layout.fourCC ? 0 : layout.bits);
    kvPut32(out, layout.red);
    kvPut32(out, layout.green);
    kvPut32(out, layout.blue);
    kvPut32(out, layout.alpha);
    kvPut32(out, 0x1000);
    for (int i = 0; i < 4; ++i)
        kvPut32(out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

static void PutTgaPixel(Bytes& out, const uint8_t* p, int depth)
{
    // Five bits a channel with blue lowest, and the top bit set from alpha 128 up: opaque pure
    // blue becomes 0x801F.
    if (depth == 16)
        kvPut16(out, uint32_t(p[0] >> 3 | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0)));
    else
        out.insert(out.end(), p, p + depth / 8);
}

Bytes Tga(int width, int height, int depth, bool rle, bool topOrigin, const Bytes& pixels)
{
    Bytes out = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    kvPut16(out, uint32_t(width));
    kvPut16(out, uint32_t(height));
    out.push_back(uint8_t(depth));
    // Bit 5 marks rows stored top first; the low four bits give the number of alpha bits, 8 at
    // depth 32.
    out.push_back(uint8_t((topOrigin ? 0x20 : 0) | (depth == 32 ? 8 : 0)));
    for (int i = 0; i < height; ++i) {
        int y = topOrigin ? i : height - 1 - i;
        const uint8_t* row = &pixels[size_t(y) * width * 4];
        for (int x = 0; x < width;) {
            if (!rle) {
                PutTgaPixel(out, row + 4 * x++, depth);
                continue;
            }
            int run = 1;
            // The bound on x ends a packet with its row, and 128 is the most a packet's seven-bit
            // count can hold. All four source bytes are compared, so at depth 24 a change in alpha
            // alone still ends a run.
            while (x + run < width && run < 128 && std::memcmp(row + 4 * x, row + 4 * (x + run), 4) == 0)
                ++run;
            if (run > 1) {
                out.push_back(uint8_t(127 + run));
                PutTgaPixel(out, row + 4 * x, depth);
            } else {
                int literal = 1;
                // Stops at the first pixel equal to its predecessor, which is already in the
                // packet: A B C C becomes a literal of A B C, and the second C starts the next
                // packet.
                while (x + literal < width && literal < 128
                    && std::memcmp(row + 4 * (x + literal - 1), row + 4 * (x + literal), 4) != 0)
                    ++literal;
                out.push_back(uint8_t(literal - 1));
                for (int i2 = 0; i2 < literal; ++i2)
                    PutTgaPixel(out, row + 4 * (x + i2), depth);
                run = literal;
            }
            x += run;
        }
    }
    return out;
}

Bytes Bmp(int width, int height, int bits, const Bytes& pixels)
{
    int rows = height < 0 ? -height : height;
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and are stored
    // in 12.
    size_t stride = (size_t(width) * bits / 8 + 3) / 4 * 4;
    Bytes out = {'B', 'M'};
    kvPut32(out, uint32_t(54 + stride * rows));
    kvPut32(out, 0);
    kvPut32(out, 54);
    kvPut32(out, 40);
    kvPut32(out, uint32_t(width));
    kvPut32(out, uint32_t(height));
    kvPut16(out, 1);
    kvPut16(out, uint32_t(bits));
    for (int i = 0; i < 6; ++i)
        kvPut32(out, 0);
    for (int i = 0; i < rows; ++i) {
        int y = height < 0 ? i : rows - 1 - i;
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            out.insert(out.end(), p, p + bits / 8);
        }
        out.resize(start + stride, 0);
    }
    return out;
}

static void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed because libpng replaces a null flush callback with its stdio default, which takes the io
// pointer for a FILE.
static void PngFlush(png_structp) {}

Bytes Png(int width, int height, int colorType, const Bytes& pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failed encode ends in an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    std::map<uint32_t, int> indexOf;
    int channels = colorType == 6 ? 4 : colorType == 2 ? 3 : 1;
    Bytes rows(size_t(width) * height * channels);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = &pixels[i * 4];
        uint8_t* q = &rows[i * channels];
        if (colorType == 6 || colorType == 2) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            if (colorType == 6)
                q[3] = p[3];
        } else if (colorType == 0) {
            q[0] = p[1];
        } else {
            // All four channels form the key, so equal colours with different alpha get entries of
            // their own. Indices follow first appearance and must fit in one byte.
            uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            auto found = indexOf.find(key);
            if (found == indexOf.end()) {
                found = indexOf.emplace(key, int(palette.size())).first;
                palette.push_back({p[2], p[1], p[0]});
                alphas.push_back(p[3]);
            }
            q[0] = uint8_t(found->second);
        }
    }
    // Both must be set before png_write_info, which writes the palette and transparency chunks
    // ahead of the image data.
    if (colorType == 3) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rows[size_t(y) * width * channels]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes Jpeg(int width, int height, bool progressive, const Bytes& pixels, bool grey)
{
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = JDIMENSION(width);
    compress.image_height = JDIMENSION(height);
    compress.input_components = grey ? 1 : 3;
    compress.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, and would overwrite a quality or a progressive script
    // set earlier.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&compress);
    jpeg_start_compress(&compress, TRUE);
    Bytes row(size_t(width) * 3);
    while (compress.next_scanline < compress.image_height) {
        const uint8_t* p = &pixels[size_t(compress.next_scanline) * width * 4];
        for (int x = 0; x < width; ++x) {
            if (grey) {
                row[x] = p[4 * x + 1];
                continue;
            }
            row[3 * x] = p[4 * x + 2];
            row[3 * x + 1] = p[4 * x + 1];
            row[3 * x + 2] = p[4 * x];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    // The finish call settles buffer and size, so the copy waits for it. jpeg_mem_dest had the
    // memory from malloc and leaves it to the caller to free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace kvFixture
