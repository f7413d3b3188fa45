/*
 * Decompresses a JPEG to RGB with libjpeg and repacks it as a bitmap's pixels. Load sets up the
 * error hooks and the jump target, creates the decompressor, installs the source and runs Decode,
 * which fills rgb through ReadPass. libjpeg calls back into FillInputBuffer and SkipInputData
 * whenever it wants data. When the file runs out, exhausted is set, and Load checks it after
 * Decode, even if Decode returned 0.
 */
#include "kvJpegLoader.h"

#include "kvImageDecoders.h"
#include "kvcBitmap.h"

#include <cstring>

static constexpr int32_t kvJpegBufferBytes = 4096;

JpegLoader::~JpegLoader()
{
    // created is set once jpeg_CreateDecompress has returned, so an error jump out of that call
    // skips the destroy.
    if (created)
        jpeg_destroy_decompress(&decompress);
    rgb.Free();
}

void JpegLoader::ErrorExit(j_common_ptr info)
{
    // libjpeg requires that error_exit does not return. The cast works because base is the first
    // member of ErrorManager, so both share one address.
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->exit, 1);
}

void JpegLoader::EmitMessage(j_common_ptr, int) {}
void JpegLoader::OutputMessage(j_common_ptr) {}
void JpegLoader::FormatMessage(j_common_ptr, char* text)
{
    text[0] = 0;
}
void JpegLoader::ResetErrorManager(j_common_ptr) {}
void JpegLoader::InitSource(j_decompress_ptr) {}
void JpegLoader::TermSource(j_decompress_ptr) {}

boolean JpegLoader::FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    kvcBaseFile* file = source->file;
    int32_t left = file->size - file->position;
    int32_t count = left < kvJpegBufferBytes ? left : kvJpegBufferBytes;
    if (count <= 0 || file->Read(source->buffer, count) != 0) {
        // FALSE makes the libjpeg call in progress stop short; ReadPass then gets 0 rows and
        // reports failure.
        source->exhausted = true;
        return FALSE; // suspension: the file holds nothing more
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = size_t(count);
    return TRUE;
}

void JpegLoader::SkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= size_t(count);
        return;
    }
    // The file already stands behind the buffered bytes, so only the rest is sought: a skip of
    // 5000 with 1000 buffered moves the file by 4000.
    long excess = count - long(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    kvcBaseFile* file = source->file;
    // Clamped to the end of the file, where the next fill finds nothing and sets exhausted.
    if (excess > long(file->size - file->position))
        excess = long(file->size - file->position);
    file->Seek(int32_t(excess), kvSeekCurrent);
}

void JpegLoader::InstallSource(kvcBaseFile* file)
{
    auto* pool = decompress.mem;
    // Permanent pool memory lives until jpeg_destroy_decompress, so the destructor releases the
    // source and its buffer without a call of their own.
    source = static_cast<SourceManager*>(pool->alloc_small(reinterpret_cast<j_common_ptr>(&decompress), JPOOL_PERMANENT, sizeof(SourceManager)));
    source->buffer = static_cast<JOCTET*>(pool->alloc_small(reinterpret_cast<j_common_ptr>(&decompress), JPOOL_PERMANENT, kvJpegBufferBytes));
    source->file = file;
    source->exhausted = false;
    source->base.init_source = InitSource;
    source->base.fill_input_buffer = FillInputBuffer;
    source->base.skip_input_data = SkipInputData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermSource;
    source->base.next_input_byte = nullptr;
    source->base.bytes_in_buffer = 0;
    decompress.src = &source->base;
}

// One output pass into consecutive rows from the start of the buffer; false when the
// file ended before the pass was complete.
bool JpegLoader::ReadPass()
{
    int32_t stride = width * 3;
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = rgb.data + int64_t(decompress.output_scanline) * stride;
        if (jpeg_read_scanlines(&decompress, &row, 1) != 1)
            return false;
    }
    return true;
}

// Everything that can long-jump; the caller holds the jump target.
int JpegLoader::Decode()
{
    if (jpeg_read_header(&decompress, TRUE) != JPEG_HEADER_OK)
        return -1;
    boolean progressive = jpeg_has_multiple_scans(&decompress);
    // buffered_image has to be chosen between reading the header and jpeg_start_decompress, which
    // acts on it.
    decompress.buffered_image = progressive;
    decompress.do_block_smoothing = progressive;
    decompress.dct_method = JDCT_FLOAT;
    // Gray is expanded to three components so that it passes the check below; a CMYK file comes
    // out with four and is refused.
    if (decompress.jpeg_color_space == JCS_GRAYSCALE)
        decompress.out_color_space = JCS_RGB;
    // Works out the output size early, so that an oversized picture is refused before
    // jpeg_start_decompress allocates its working memory.
    jpeg_calc_output_dimensions(&decompress);
    if (decompress.output_components != 3
        || !kvImageSizeAllowed(decompress.output_width, decompress.output_height, 1))
        return -1;
    if (!jpeg_start_decompress(&decompress))
        return -1;
    width = int32_t(decompress.output_width);
    height = int32_t(decompress.output_height);
    if (rgb.Resize(width * height * 3) != 0)
        return -1;
    if (!progressive)
        return ReadPass() ? 0 : -1;
    while (!jpeg_input_complete(&decompress)) {
        // Every pass writes over the same rows. jpeg_finish_output reads on to the next scan or
        // the end of the image, so the loop ends after the last scan.
        jpeg_start_output(&decompress, decompress.input_scan_number);
        bool complete = ReadPass();
        if (!jpeg_finish_output(&decompress) || !complete || source->exhausted)
            return -1;
    }
    return 0;
}

int JpegLoader::Load(kvcBaseFile* file)
{
    // The error manager and the jump target must be in place before jpeg_CreateDecompress, which
    // already reports its errors through them. jpeg_std_error fills in all the hooks, so ours are
    // set after it.
    decompress.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
    errors.base.format_message = FormatMessage;
    errors.base.reset_error_mgr = ResetErrorManager;
    if (setjmp(errors.exit) != 0) {
        rgb.Free();
        width = height = 0;
        return -1;
    }
    jpeg_CreateDecompress(&decompress, JPEG_LIB_VERSION, sizeof decompress);
    created = true;
    InstallSource(file);
    if (Decode() != 0 || source->exhausted) {
        rgb.Free();
        width = height = 0;
        return -1;
    }
    jpeg_finish_decompress(&decompress);
    return 0;
}

int DecodeJpeg(kvcBitmap* bitmap, kvcBaseFile* file)
{
    JpegLoader loader;
    if (loader.Load(file) != 0)
        return -1;
    kvByteArray pixels;
    if (pixels.Resize(loader.width * loader.height * 4) != 0)
        return -1;
    const uint8_t* in = loader.rgb.data;
    uint8_t* out = pixels.data;
    for (int64_t i = 0, n = int64_t(loader.width) * loader.height; i < n; ++i, in += 3, out += 4) {
        // libjpeg puts red first and the bitmap blue first: 10, 20, 30 becomes 30, 20, 10, 255.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
    bitmap->TakeBytes(pixels);
    kvSetSingleLevel(bitmap, loader.width, loader.height);
    return 0;
}
