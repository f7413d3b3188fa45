#include "kvPngFile.h"

#include "kvPartFile.h"

#include <cstdio>
#include <new>
#include <string>

#include <png.h>
#include <zlib.h>

bool kvWritePng(const char* path, const kvPngImage& image)
{
    std::FILE* file = std::fopen(kvPartName(path).c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        const bool rgba = image.order == kvPngPixels::Rgba;
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                     rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, Z_BEST_SPEED);
        png_write_info(png, info);
        if (!rgba) {
            // Rows come in as B, G, R, X: libpng swaps to RGB order and drops the fourth byte.
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        }
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, const_cast<uint8_t*>(image.pixels + size_t(y) * image.pitch));
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(file) == 0 && ok && kvCommitPart(path).empty();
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
