// PNG through libpng: every colour type comes out as 8-bit blue, green, red, alpha, read
// through a callback over the engine file. A libpng error long-jumps back and fails the
// decode.
#include "kvImageDecoders.h"
#include "kvcBaseFile.h"
#include "kvcBitmap.h"
#include "kvPngFile.h"

#include <png.h>

#include <cstdlib>

namespace {

// The largest block libpng may allocate: a whole chunk of text, palette or colour profile
// (image data streams through rows far smaller), libpng's own build default and far
// above what a texture carries. libpng 1.6 only warns about a chunk over its chunk limit
// and allocates what the chunk header claims, up to 2 GB, so its allocator refuses too.
constexpr png_alloc_size_t kvPngChunkLimit = 8000000;

png_voidp kvPngAllocate(png_structp, png_alloc_size_t size)
{
    return size <= kvPngChunkLimit ? std::malloc(size) : nullptr;
}

void kvPngFree(png_structp, png_voidp block)
{
    std::free(block);
}

struct kvPngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    kvArray<png_bytep> rows;
    kvByteArray pixels;

    ~kvPngRead()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        rows.Free();
        pixels.Free();
    }
};

void kvPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (recoverable oddities) are not reported: the engine has nowhere to show them.
void kvPngWarning(png_structp, png_const_charp) {}

// A read asking for more than the file holds fails before it starts, so that the file
// never fills a chunk's claimed size with zeros.
void kvPngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<kvcBaseFile*>(png_get_io_ptr(png));
    const int64_t left = int64_t(file->size) - file->position;
    if (left < 0 || length > uint64_t(left) || file->Read(data, int32_t(length)) != 0)
        png_error(png, "read past the end of the file");
}

// The transformations that turn every colour type into 8-bit B, G, R, A.
void kvPngSetTransforms(png_structp png, png_infop info, int bitDepth, int colorType)
{
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
}

// Everything that can long-jump; the caller holds the jump target.
int kvPngDecode(kvPngRead& read, kvcBaseFile* file, png_uint_32& width, png_uint_32& height)
{
    png_set_read_fn(read.png, file, kvPngReadData);
    // The one limit of every PNG reader, which a bitmap can hold.
    static_assert(kvPngMaxSide <= kvBitmapMaxSide);
    png_set_user_limits(read.png, kvPngMaxSide, kvPngMaxSide);
    png_set_chunk_malloc_max(read.png, kvPngChunkLimit);
    png_read_info(read.png, read.info);
    int bitDepth, colorType, interlace;
    png_get_IHDR(read.png, read.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!kvImageSizeAllowed(width, height, 1))
        return -1;
    kvPngSetTransforms(read.png, read.info, bitDepth, colorType);
    png_read_update_info(read.png, read.info);
    size_t stride = size_t(width) * 4;
    if (png_get_rowbytes(read.png, read.info) != stride)
        return -1;
    if (read.pixels.Resize(int32_t(stride * height)) != 0)
        return -1;
    if (read.rows.Resize(int32_t(height)) != 0)
        return -1;
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = read.pixels.data + y * stride;
    png_read_image(read.png, read.rows.data);
    png_read_end(read.png, nullptr);
    return 0;
}

} // namespace

int DecodePng(kvcBitmap* bitmap, kvcBaseFile* file)
{
    kvPngRead read;
    read.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, kvPngError, kvPngWarning, nullptr,
                                        kvPngAllocate, kvPngFree);
    if (!read.png)
        return -1;
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        return -1;
    png_uint_32 width = 0, height = 0;
    if (setjmp(png_jmpbuf(read.png)) != 0)
        return -1;
    if (kvPngDecode(read, file, width, height) != 0)
        return -1;
    bitmap->TakeBytes(read.pixels);
    kvSetSingleLevel(bitmap, int(width), int(height));
    return 0;
}
