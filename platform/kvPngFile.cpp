#include "kvPngFile.h"

#include "kvPartFile.h"

#include <cstdio>
#include <new>
#include <string>

#include <png.h>
#include <zlib.h>

namespace {

// Hands the encoded bytes to a sink: a file or a byte vector. A failed write ends the
// encoding through png_error.
void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    if (std::fwrite(data, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, "write failed");
}

void WriteToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The sinks buffer nothing of their own.
void FlushNothing(png_structp) {}

// Encodes the image through `write`, which gets `sink`; false on a libpng failure.
bool Encode(const kvPngImage& image, kvPngCompression compression, void* sink, png_rw_ptr write)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, sink, write, FlushNothing);
        const bool rgba = image.order == kvPngPixels::Rgba;
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                     rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (compression == kvPngCompression::Fast)
            png_set_compression_level(png, Z_BEST_SPEED);
        png_write_info(png, info);
        if (!rgba) {
            // Rows come in as B, G, R, X: libpng swaps to RGB order and drops the fourth byte.
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        }
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels + size_t(y) * image.pitch);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

std::vector<uint8_t> kvEncodePng(const kvPngImage& image, kvPngCompression compression)
{
    std::vector<uint8_t> out;
    if (!Encode(image, compression, &out, WriteToBytes))
        out.clear();
    return out;
}

bool kvWritePng(const char* path, const kvPngImage& image)
{
    std::FILE* file = std::fopen(kvPartName(path).c_str(), "wb");
    if (!file)
        return false;
    const bool encoded = Encode(image, kvPngCompression::Fast, file, WriteToFile);
    const bool ok = std::fclose(file) == 0 && encoded && kvCommitPart(path).empty();
    if (!ok)
        kvDropPart(path);
    return ok;
}

bool kvReadPng(const char* path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    // The header's claim is checked before anything is allocated for it.
    if (image.width > png_uint_32(kvPngMaxSide) || image.height > png_uint_32(kvPngMaxSide)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    try {
        rgba.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        // A picture within the limit can still be more than the memory there is.
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}
