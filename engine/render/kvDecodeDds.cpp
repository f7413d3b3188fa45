// DDS: a 128-byte header, then the levels of one 2D mip chain in the stored format.
#include "kvImageDecoders.h"
#include "kvImageReader.h"
#include "kvcBitmap.h"

namespace {

constexpr uint32_t kvDdsMipCountValid = 0x20000;
constexpr uint32_t kvDdsFourCC = 0x4;
constexpr int32_t kvDdsHeaderBytes = 128;

struct kvDdsMaskRow {
    uint32_t bits, alpha, red, green, blue;
    bool anyBlue; // the row matches whatever the blue mask is
    uint32_t format;
};

const kvDdsMaskRow kvDdsMaskTable[] = {
    {16, 0, 0xF800, 0x07E0, 0x001F, false, kvFmtR5G6B5},
    {16, 0, 0x0F00, 0x00F0, 0x000F, false, kvFmtX4R4G4B4},
    {16, 0x8000, 0x7C00, 0x03E0, 0x001F, false, kvFmtA1R5G5B5},
    {16, 0xF000, 0x0F00, 0x00F0, 0x000F, false, kvFmtA4R4G4B4},
    {16, 0xFF00, 0x00E0, 0x001C, 0x0003, false, kvFmtA8R3G3B2},
    {32, 0, 0xFF0000, 0xFF00, 0xFF, false, kvFmtX8R8G8B8},
    {32, 0, 0xFF, 0xFF00, 0xFF0000, false, kvFmtX8B8G8R8},
    {32, 0, 0xFFFF, 0xFFFF0000, 0, true, kvFmtG16R16},
    {32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, false, kvFmtA8R8G8B8},
    {32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000, false, kvFmtA8B8G8R8},
    {32, 0xC0000000, 0x3FF, 0xFFC00, 0x3FF00000, false, kvFmtA2B10G10R10},
    {32, 0xC0000000, 0x3FF00000, 0xFFC00, 0x3FF, false, kvFmtA2R10G10B10},
};

// The format of an uncompressed layout; false for a 16- or 32-bit layout outside the
// table. Other bit counts keep the format as it was.
bool kvDdsMaskFormat(uint32_t bits, uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue, uint32_t& format)
{
    if (bits == 24) {
        format = kvFmtR8G8B8;
        return true;
    }
    if (bits != 16 && bits != 32)
        return true;
    for (const kvDdsMaskRow& row : kvDdsMaskTable)
        if (row.bits == bits && row.alpha == alpha && row.red == red && row.green == green
            && (row.anyBlue || row.blue == blue)) {
            format = row.format;
            return true;
        }
    return false;
}

int kvDdsFail(kvcBitmap* bitmap)
{
    bitmap->bytes.Free();
    bitmap->width = 0;
    bitmap->height = 0;
    return -1;
}

} // namespace

int DecodeDds(kvcBitmap* bitmap, kvcBaseFile* file)
{
    kvImageReader in(file);
    uint32_t magic = in.U32();
    uint32_t headerSize = in.U32();
    if (in.failed || magic != kvFourCC('D', 'D', 'S', ' ') || headerSize != 124)
        return -1;
    uint32_t flags = in.U32();
    uint32_t height = in.U32();
    uint32_t width = in.U32();
    in.Skip(8); // pitch or linear size, depth
    uint32_t mipMaps = in.U32();
    in.Skip(44);
    uint32_t formatSize = in.U32();
    uint32_t formatFlags = in.U32();
    uint32_t fourCC = in.U32();
    uint32_t bits = in.U32();
    uint32_t red = in.U32(), green = in.U32(), blue = in.U32(), alpha = in.U32();
    if (in.failed || formatSize != 32)
        return -1;

    uint32_t levels = flags & kvDdsMipCountValid ? mipMaps : 1;
    if (!kvImageSizeAllowed(width, height, levels ? levels : 1))
        return -1;
    bitmap->mipCount = int32_t(levels);
    bitmap->width = int32_t(width);
    bitmap->height = int32_t(height);
    if (formatFlags & kvDdsFourCC)
        bitmap->format = fourCC;
    else if (!kvDdsMaskFormat(bits, alpha, red, green, blue, bitmap->format))
        return kvDdsFail(bitmap);

    // A format without a size (an unknown four-character code) or a chain beyond the
    // size limits holds nothing a texture can use.
    int32_t total = bitmap->TotalSize();
    if (total == 0 || int64_t(file->size) < kvDdsHeaderBytes + int64_t(total))
        return kvDdsFail(bitmap);
    bitmap->bytes.count = 0;
    if (bitmap->bytes.Resize(total) != 0 || file->Seek(kvDdsHeaderBytes, kvSeekStart) != 0
        || (total > 0 && file->Read(bitmap->bytes.data, total) != 0))
        return kvDdsFail(bitmap);
    return 0;
}
