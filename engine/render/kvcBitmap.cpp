/*
 * Keeps a picture as raw bytes with its size, format and mip count, stores it as tagged chunks and
 * decodes it on demand. LevelData calls DecodeImage, which picks a decoder by the ending of the
 * name and feeds it either the encoded bytes already held or the file of that name. The level
 * methods derive their sizes from the fields alone, and TotalSize adds them up. The levels lie one
 * after another in bytes, largest first, and a size of 0 means there is no usable picture.
 */
#include "kvcBitmap.h"

#include "kvChunkArrays.h"
#include "kvImageDecoders.h"
#include "kvcFileMem.h"
#include "kvcWin32File.h"

#include <cctype>
#include <cstring>

static const kvcClassInfo* const kvBitmapBases[] = {&kvcNamable::Class};
kvcClassInfo kvcBitmap::Class = {kvClassBitmap, 1, kvBitmapBases, "Bitmap", kvCreate<kvcBitmap>, nullptr};

bool kvImageSizeAllowed(int64_t width, int64_t height, int64_t levels)
{
    // Both sides are tested before they are multiplied, so the product is only formed from values
    // within kvBitmapMaxSide.
    return width > 0 && height > 0 && levels > 0 && width <= kvBitmapMaxSide && height <= kvBitmapMaxSide
        && levels <= kvBitmapMaxLevels && width * height <= kvBitmapMaxPixels;
}

kvcBitmap::~kvcBitmap()
{
    bytes.Free();
}

kvcClassInfo* kvcBitmap::GetClass() const
{
    return &Class;
}

int kvcBitmap::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("flag"): storage->Read(&flags, 4); return 0;
    case MakeTag("wdth"): storage->Read(&width, 4); return 0;
    case MakeTag("hgth"): storage->Read(&height, 4); return 0;
    case MakeTag("fmt "): storage->Read(&format, 4); return 0;
    case MakeTag("mipc"): storage->Read(&mipCount, 4); return 0;
    case MakeTag("bits"): kvReadArrayChunk(header, storage, bytes); return 0;
    default: return kvcNamable::ReadChunk(header, storage);
    }
}

void kvcBitmap::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    storage->WriteChunk(&flags, 4, MakeTag("flag"));
    storage->WriteChunk(&width, 4, MakeTag("wdth"));
    storage->WriteChunk(&height, 4, MakeTag("hgth"));
    storage->WriteChunk(&format, 4, MakeTag("fmt "));
    storage->WriteChunk(&mipCount, 4, MakeTag("mipc"));
    if (bytes.count > 0)
        kvWriteArrayChunk(storage, bytes, MakeTag("bits"));
}

int kvcBitmap::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // The static_cast below is valid only for a bitmap, so any other class is turned away first.
    if (!IsKindOf(source->GetClass(), kvClassBitmap))
        return -1;
    auto* bitmap = static_cast<kvcBitmap*>(source);
    if (bitmap == this)
        return 0;
    flags = bitmap->flags;
    width = bitmap->width;
    height = bitmap->height;
    format = bitmap->format;
    mipCount = bitmap->mipCount;
    return kvCopyArray(bytes, bitmap->bytes);
}

void kvcBitmap::TakeBytes(kvByteArray& pixels)
{
    // Ownership moves by hand: the old block is freed, the new one adopted, and the caller's array
    // emptied so that a later Free on it cannot release the same block.
    bytes.Free();
    bytes = pixels;
    pixels = kvByteArray{};
}

int32_t kvcBitmap::LevelCount() const
{
    // A count of 0 leaves the chain to the device, so bytes then holds just the top level.
    return mipCount == 0 ? 1 : mipCount;
}

static int32_t kvLevelSide(int32_t side, int32_t level)
{
    // Each level halves the side, rounding down but never below 1: 5 becomes 2, then 1, and stays
    // 1.
    for (int32_t i = 0; i < level && side > 1; ++i)
        side >>= 1;
    return side;
}

// Blocks across or down a side of a level: a partial block at the edge is a whole one
// (a 5-pixel side has 2), as Direct3D stores them.
static int32_t kvBlocksOf(int32_t side, int32_t level)
{
    return (kvLevelSide(side, level) + 3) / 4;
}

int32_t kvcBitmap::LevelRowBytes(int32_t level) const
{
    if (width <= 0 || height <= 0 || level < 0 || !kvImageSizeAllowed(width, height, 1))
        return 0;
    // A DXT1 picture 10 pixels wide has 3 blocks or 24 bytes per row, and its level 1, 5 wide, has
    // 2 blocks or 16 bytes. In A8R8G8B8 the same rows take 40 and 20 bytes.
    if (int32_t block = kvFormatBlockBytes(format))
        return kvBlocksOf(width, level) * block;
    return kvFormatBytesPerPixel(format) * kvLevelSide(width, level);
}

int32_t kvcBitmap::LevelRows(int32_t level) const
{
    if (height <= 0 || level < 0)
        return 0;
    return kvFormatBlockBytes(format) ? kvBlocksOf(height, level) : kvLevelSide(height, level);
}

int32_t kvcBitmap::LevelSize(int32_t level) const
{
    return LevelRowBytes(level) * LevelRows(level);
}

int32_t kvcBitmap::TotalSize() const
{
    int32_t levels = LevelCount();
    if (!kvImageSizeAllowed(width, height, levels))
        return 0;
    // Summed in 64 bits and compared with the limit before narrowing. A 4x4 DXT1 picture with 3
    // levels takes 8 + 8 + 8 = 24 bytes, since even the 1x1 level fills a block.
    int64_t total = 0;
    for (int32_t level = 0; level < levels; ++level)
        total += LevelSize(level);
    return total <= kvBitmapMaxBytes ? int32_t(total) : 0;
}

// The decoder that the name's last four characters select, or null.
static kvImageDecoder kvDecoderForName(const char* name)
{
    static const struct {
        const char* ending;
        kvImageDecoder decoder;
    } decoders[] = {{".tga", DecodeTga}, {".bmp", DecodeBmp}, {".png", DecodePng}, {".jpg", DecodeJpeg}, {".dds", DecodeDds}};
    // The caller has made sure of at least four characters. Only the name is lowered, so the
    // endings in the table must stay lower case.
    const char* ending = name + std::strlen(name) - 4;
    for (const auto& entry : decoders) {
        int i = 0;
        while (i < 4 && std::tolower(uint8_t(ending[i])) == entry.ending[i])
            ++i;
        if (i == 4)
            return entry.decoder;
    }
    return nullptr;
}

int32_t kvcBitmap::DecodeImage()
{
    // Already decoded pixels are kept; a size that comes with encoded bytes still goes through the
    // decoder.
    if (width != 0 && height != 0 && !(flags & kvBitmapEncoded))
        return TotalSize();
    const char* name = GetName();
    if (!name || std::strlen(name) < 4)
        return 0;

    // The encoded bytes are set aside because TakeBytes frees whatever bytes holds. They are freed
    // only after the file over them has been released.
    kvByteArray taken = bytes;
    bytes = kvByteArray{};
    kvcBaseFile* file;
    int opened;
    if (flags & kvBitmapEncoded) {
        file = static_cast<kvcBaseFile*>(CreateObject(kvClassFileMem));
        opened = file ? file->Open(taken.data, taken.count) : 2;
        // After this the bitmap no longer counts as encoded: if the decode fails, the next call
        // opens the file by name instead.
        if (opened == 0)
            flags &= ~kvBitmapEncoded;
    } else {
        file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
        opened = file ? file->Open(name, kvFileRead) : 2;
    }
    if (file)
        file->AddRef();
    if (opened == 0) {
        // The decoder's return value is not used. Success shows in the sides, which stay 0 after a
        // failed decode or when no decoder matches the name.
        width = 0;
        height = 0;
        if (kvImageDecoder decoder = kvDecoderForName(name))
            decoder(this, file);
    }
    if (file)
        file->Release();
    taken.Free();
    if (opened != 0 || width == 0 || height == 0)
        return 0;
    return TotalSize();
}

uint8_t* kvcBitmap::LevelData(int32_t level)
{
    int32_t total = DecodeImage();
    if (total == 0 || level < 0)
        return nullptr;
    // Makes sure that total bytes stand behind the returned pointer, also when a size and format
    // are set but the pixels are missing or short.
    if (bytes.count < total && bytes.Resize(total) != 0)
        return nullptr;
    uint8_t* data = bytes.data;
    int32_t left = total;
    // Steps over the larger levels. For 4x4 A8R8G8B8 with 3 levels, 64 + 16 + 4 = 84 bytes, level
    // 2 starts at 80 with 4 left, and level 3 leaves 0 and gives null.
    for (int32_t i = 0; i < level && left > 0; ++i) {
        left -= LevelSize(i);
        data += LevelSize(i);
    }
    return left > 0 ? data : nullptr;
}
