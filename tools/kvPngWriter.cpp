/*
 * Writes tightly packed RGBA pixels to a PNG file through libpng, one row at a time. Any failure
 * after the file is opened still passes through the cleanup at the end.
 */
#include "kvPngWriter.h"

#include <cstdio>

#include <png.h>

bool kvWritePng(const char* path, int width, int height, const uint8_t* rgba)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng errors return here with a non-zero value and take the else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<uint8_t*>(rgba + size_t(y) * size_t(width) * 4));
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // Closing comes first so that it happens whatever ok says; a failed final flush makes the
    // result false.
    return std::fclose(file) == 0 && ok;
}
