// kvcBitmap: the image behind a texture. It holds pixels in a Direct3D pixel format with a
// mip chain (levels one after another, rows top to bottom without padding), or an encoded
// image file decoded the first time the pixels are needed: from its own bytes, or from the
// file its name names. The name's extension picks the decoder.
#pragma once

#include "kvArray.h"
#include "kvPixelFormat.h"
#include "kvcNamable.h"

#include <cstdint>

enum kvBitmapFlag : uint32_t {
    kvBitmapEncoded = 0x01, // the bytes hold an image file still to be decoded
};

// Limits on what a bitmap may claim, so that stored or decoded sizes never ask for more
// memory than a texture can sensibly use: each side at most 16384 pixels, level 0 at most
// 2^26 pixels (8192 x 8192), at most 32 levels (so width x height x levels stays below
// 2^31), and at most 512 MiB for all stored levels together.
constexpr int32_t kvBitmapMaxSide = 16384;
constexpr int32_t kvBitmapMaxLevels = 32;
constexpr int64_t kvBitmapMaxPixels = int64_t(1) << 26;
constexpr int64_t kvBitmapMaxBytes = int64_t(1) << 29;

// True when an image of this size and level count stays within the limits above.
bool kvImageSizeAllowed(int64_t width, int64_t height, int64_t levels);

class kvcBitmap : public kvcNamable {
public:
    static kvcClassInfo Class;

    ~kvcBitmap() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Decodes the image when needed; the total size of the decoded levels, or 0 when there
    // is no image. Encoded bytes are dropped whatever the outcome. Main thread only.
    int32_t DecodeImage();
    // The first byte of a level (decoding first when needed), or null.
    uint8_t* LevelData(int32_t level);
    int32_t LevelSize(int32_t level) const;
    // Rows of a level as stored: rows of pixels, or for DXT formats rows of 4x4 blocks
    // (ceil(side / 4): a partial block still takes a whole one), and the bytes of one.
    int32_t LevelRows(int32_t level) const;
    int32_t LevelRowBytes(int32_t level) const;
    // Stored levels: the mip count, or 1 when it is 0.
    int32_t LevelCount() const;
    // Sum of the level sizes of the stored levels; 0 beyond the size limits.
    int32_t TotalSize() const;
    // Hands the bytes over to the bitmap, dropping the previous ones.
    void TakeBytes(kvByteArray& pixels);

    uint32_t flags = 0;             // "flag"
    int32_t width = 0;              // "wdth", level 0
    int32_t height = 0;             // "hgth", level 0
    uint32_t format = kvFmtA8R8G8B8; // "fmt "
    int32_t mipCount = 0;           // "mipc": 0 = one stored level, the device builds the rest
    kvByteArray bytes;              // "bits"
};
