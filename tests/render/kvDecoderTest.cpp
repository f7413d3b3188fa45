/*
 * Runs the DDS, TGA, BMP, PNG and JPEG decoders on small files built in memory and compares the
 * bitmaps with the expected bytes. Decode opens the bytes as a memory file, hands it to a decoder
 * and returns a bitmap that the caller must release. ExpectPixels and ExpectFails check the two
 * outcomes. Expected pixels are four bytes in the order blue, green, red, alpha, with the top row
 * first, however the file stores them. Bad files are mostly good ones that were cut short or had
 * header bytes patched, so the offsets used follow the layout of each format.
 */
#include "kvByteWriter.h"
#include "kvImageDecoders.h"
#include "kvImageFixtures.h"
#include "kvRenderTestUtil.h"
#include "kvcBitmap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using kvFixture::Bytes;

class DecoderTest : public kvRenderTest {
protected:
    // Runs a decoder over bytes; the bitmap comes back with one reference.
    kvcBitmap* Decode(kvImageDecoder decoder, const Bytes& file, int* result = nullptr)
    {
        // The reference taken here passes to the caller, who gives it back with Release even when
        // decoding failed.
        auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
        bitmap->AddRef();
        // The file object lives on the stack, so its reference is dropped with DropReference
        // before it goes out of scope. The bitmap comes from CreateObject and is given up through
        // Release.
        kvcFileMem memory;
        memory.AddRef();
        // A file that does not open gives -1, which counts as a failure like any other non-zero
        // result of a decoder.
        int r = memory.Open(file.data(), int32_t(file.size())) == 0 ? decoder(bitmap, &memory) : -1;
        memory.DropReference();
        if (result)
            *result = r;
        return bitmap;
    }

    // The decoder must fail and leave no image behind.
    void ExpectFails(kvImageDecoder decoder, const Bytes& file, const char* what)
    {
        int result = 0;
        kvcBitmap* bitmap = Decode(decoder, file, &result);
        EXPECT_NE(result, 0) << what;
        // One zero dimension is enough to count as no image.
        EXPECT_TRUE(bitmap->width == 0 || bitmap->height == 0) << what;
        bitmap->Release();
    }

    // The ASSERTs return from this helper only, so the caller still releases its bitmap. They also
    // protect the loop, which indexes both arrays by the expected size.
    void ExpectPixels(kvcBitmap* bitmap, int width, int height, const Bytes& expected, int tolerance, const char* what)
    {
        ASSERT_EQ(bitmap->width, width) << what;
        ASSERT_EQ(bitmap->height, height) << what;
        ASSERT_EQ(bitmap->format, uint32_t(kvFmtA8R8G8B8)) << what;
        ASSERT_EQ(size_t(bitmap->bytes.count), expected.size()) << what;
        // Keeps the largest difference of any single byte, so a wrong picture gives one message
        // and not one for each byte. A tolerance of 0 asks for an exact match.
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::abs(int(bitmap->bytes[int32_t(i)]) - int(expected[i])));
        EXPECT_LE(worst, tolerance) << what;
    }
};


TEST_F(DecoderTest, DdsMaskTableRows)
{
    // Each row pairs a bit count and four channel masks with the format they must select. The
    // G16R16 row carries a blue mask although that format has no blue, and it is expected to match
    // all the same.
    struct Row {
        uint32_t bits, alpha, red, green, blue, format;
    } rows[] = {
        {16, 0, 0xF800, 0x07E0, 0x001F, kvFmtR5G6B5},
        {16, 0, 0x0F00, 0x00F0, 0x000F, kvFmtX4R4G4B4},
        {16, 0x8000, 0x7C00, 0x03E0, 0x001F, kvFmtA1R5G5B5},
        {16, 0xF000, 0x0F00, 0x00F0, 0x000F, kvFmtA4R4G4B4},
        {16, 0xFF00, 0x00E0, 0x001C, 0x0003, kvFmtA8R3G3B2},
        {24, 0, 0xFF0000, 0xFF00, 0xFF, kvFmtR8G8B8},
        {32, 0, 0xFF0000, 0xFF00, 0xFF, kvFmtX8R8G8B8},
        {32, 0, 0xFF, 0xFF00, 0xFF0000, kvFmtX8B8G8R8},
        {32, 0, 0xFFFF, 0xFFFF0000, 0x1234, kvFmtG16R16},
        {32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, kvFmtA8R8G8B8},
        {32, 0xFF000000, 0xFF, 0xFF00, 0xFF0000, kvFmtA8B8G8R8},
        {32, 0xC0000000, 0x3FF, 0xFFC00, 0x3FF00000, kvFmtA2B10G10R10},
        {32, 0xC0000000, 0x3FF00000, 0xFFC00, 0x3FF, kvFmtA2R10G10B10},
    };
    for (const Row& row : rows) {
        kvFixture::DdsLayout layout;
        layout.bits = row.bits;
        layout.alpha = row.alpha;
        layout.red = row.red;
        layout.green = row.green;
        layout.blue = row.blue;
        // 4 x 2 pixels without row padding: 16, 24 or 32 bytes for 16, 24 or 32 bits.
        Bytes payload(size_t(4 * 2 * row.bits / 8));
        // The largest payload has 32 bytes, so the values go up to 31 * 7 = 217 and no two are
        // equal. A shifted or swapped copy would show.
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(i * 7);
        kvcBitmap* bitmap = Decode(DecodeDds, kvFixture::Dds(4, 2, 0, layout, payload));
        EXPECT_EQ(bitmap->format, row.format) << row.bits << " " << std::hex << row.red;
        // The header says 0 levels, which counts as one.
        EXPECT_EQ(bitmap->mipCount, 1);
        ASSERT_EQ(size_t(bitmap->bytes.count), payload.size());
        EXPECT_EQ(std::memcmp(bitmap->bytes.data, payload.data(), payload.size()), 0);
        bitmap->Release();
    }
    // The same colour masks as the A1R5G5B5 row but without its alpha bit. The colour masks alone
    // must not select a format.
    kvFixture::DdsLayout unknown;
    unknown.bits = 16;
    unknown.alpha = 0;
    unknown.red = 0x7C00;
    unknown.green = 0x03E0;
    unknown.blue = 0x001F;
    ExpectFails(DecodeDds, kvFixture::Dds(4, 2, 0, unknown, Bytes(16, 0)), "16-bit layout outside the table");
}

TEST_F(DecoderTest, DdsCompressedChainsReadTheirWholeSize)
{
    // A level takes 8 bytes per 4 x 4 block for code '1' and 16 for the others, and each side
    // counts as at least one block. 256 x 256 with '1' starts at 64 * 64 * 8 = 32768 bytes, and
    // its nine levels add up to 43704. The 16 x 4 case has 4 blocks and then, at 8 x 2, 2 blocks:
    // 64 + 32.
    struct Case {
        char code;
        int width, height, mips;
        int32_t total;
    } cases[] = {
        {'1', 256, 256, 9, 43704}, {'1', 256, 256, 0, 32768}, {'2', 8, 8, 4, 64 + 16 * 3},
        {'3', 4, 4, 1, 16}, {'4', 16, 4, 2, 64 + 32}, {'5', 64, 64, 7, 4096 + 1024 + 256 + 64 + 16 * 3},
    };
    for (const Case& c : cases) {
        kvFixture::DdsLayout layout;
        layout.fourCC = kvFourCC('D', 'X', 'T', c.code);
        Bytes payload(size_t(c.total));
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(i * 13 + 1);
        Bytes file = kvFixture::Dds(c.width, c.height, c.mips, layout, payload);
        file.push_back(0xAA); // bytes after the chain are left alone
        kvcBitmap* bitmap = Decode(DecodeDds, file);
        // Compressed files keep their four-character code as the bitmap's format.
        EXPECT_EQ(bitmap->format, layout.fourCC);
        EXPECT_EQ(bitmap->mipCount, c.mips ? c.mips : 1);
        EXPECT_EQ(bitmap->TotalSize(), c.total) << c.code << " " << c.width;
        ASSERT_EQ(bitmap->bytes.count, c.total);
        EXPECT_EQ(std::memcmp(bitmap->bytes.data, payload.data(), payload.size()), 0);
        bitmap->Release();
        // Takes off the extra byte and the last byte of the chain, which leaves the file one byte
        // short.
        file.erase(file.end() - 2, file.end());
        ExpectFails(DecodeDds, file, "one byte short of the chain");
    }
}

TEST_F(DecoderTest, DdsRejectsBadHeadersAndHugeSizes)
{
    // The file starts with a 4-byte magic, so the header size is at offset 4 and the pixel format
    // size at 4 + 72 = 76. They must be 124 and 32; the patches below make them 100 and 31.
    Bytes good = kvFixture::Dds(2, 2, 0, {}, Bytes(16, 1));
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes badSize = good;
    badSize[4] = 100;
    Bytes badFormatSize = good;
    badFormatSize[76] = 31;
    ExpectFails(DecodeDds, badMagic, "magic");
    ExpectFails(DecodeDds, badSize, "header size");
    ExpectFails(DecodeDds, badFormatSize, "pixel format size");
    // 10^10 pixels do not fit 32 bits, so the size must be worked out in a wider type or refused
    // before anything is allocated.
    ExpectFails(DecodeDds, kvFixture::Dds(100000, 100000, 0, {}, {}), "huge level 0");
    ExpectFails(DecodeDds, kvFixture::Dds(16, 16, 5000, {}, {}), "mip count beyond the limit");
    // The magic and the header take 128 bytes, so 60 bytes end inside the header.
    ExpectFails(DecodeDds, Bytes(good.begin(), good.begin() + 60), "cut header");
    kvFixture::DdsLayout unknownCode;
    unknownCode.fourCC = kvFourCC('A', 'T', 'I', '2');
    ExpectFails(DecodeDds, kvFixture::Dds(4, 4, 0, unknownCode, Bytes(16, 0)), "unknown four-character code");
}

TEST_F(DecoderTest, TgaDepthsCompressionAndOrigins)
{
    Bytes pixels = kvFixture::Pattern(13, 7, true);
    // Twelve files in all: three depths, each raw and run-length coded, each stored from the
    // bottom and from the top. The origin changes only the order of the rows in the file, so the
    // expected pixels do not depend on it.
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true})
            for (bool top : {false, true}) {
                Bytes expected = pixels;
                for (size_t i = 0; i < expected.size(); i += 4) {
                    // 16-bit pixels keep five bits per colour, and the low three come back as
                    // zero: 0x9D becomes 0x98, and 0xFF becomes 0xF8. Alpha has a single bit, so
                    // 128 and above turn into 255 and the rest into 0.
                    if (depth == 16) {
                        for (int c = 0; c < 3; ++c)
                            expected[i + c] &= 0xF8;
                        expected[i + 3] = expected[i + 3] >= 128 ? 255 : 0;
                    } else if (depth == 24) {
                        // 24-bit files hold no alpha, and the decoder fills in 255.
                        expected[i + 3] = 255;
                    }
                }
                kvcBitmap* bitmap = Decode(DecodeTga, kvFixture::Tga(13, 7, depth, rle, top, pixels));
                std::string what = "depth " + std::to_string(depth) + (rle ? " rle" : "") + (top ? " top" : " bottom");
                ExpectPixels(bitmap, 13, 7, expected, 0, what.c_str());
                bitmap->Release();
            }
}

// 64 x 64 pixels of one colour: 64 run packets of 5 bytes, far fewer bytes than pixels.
TEST_F(DecoderTest, TgaRunLengthThatCompressesWellDecodes)
{
    Bytes pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], "\x10\x20\x30\xFF", 4);
    Bytes file = kvFixture::Tga(64, 64, 32, true, false, pixels);
    // Makes sure the file really has fewer bytes than pixels. A decoder that refused such files
    // outright would fail here, so its size check has to allow for runs.
    ASSERT_LT(file.size(), 64u * 64u);
    kvcBitmap* bitmap = Decode(DecodeTga, file);
    ExpectPixels(bitmap, 64, 64, pixels, 0, "one colour");
    bitmap->Release();
    // The width is stored low byte first in bytes 12 and 13, so these two give 0x1000. 4096 * 64
    // pixels need at least 2048 packets of 5 bytes, or 10240 bytes, which the file does not have.
    file[12] = 0;
    file[13] = 0x10; // 4096 pixels wide: even at 128 pixels a packet more than the file holds
    ExpectFails(DecodeTga, file, "width beyond the file");
}

TEST_F(DecoderTest, TgaPacketsAndUnsupportedKinds)
{
    // One row of 7 pixels: a run packet 0x83 (four copies), a raw packet 0x02 (three pixels).
    Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 24, 0x20};
    // The top bit of a packet's first byte marks a run, and the low seven bits hold the count
    // minus one: 0x83 is a run of 4, 0x02 three raw pixels. Together they fill the row of 7
    // exactly.
    Bytes packets = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), packets.begin(), packets.end());
    kvcBitmap* bitmap = Decode(DecodeTga, file);
    ExpectPixels(bitmap, 7, 1,
        {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}, 0, "packets");
    bitmap->Release();

    // Image type 4 with two 32-bit pixels of zeros. The expected result is not those zeros but
    // opaque green in both pixels.
    Bytes green = {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0};
    green.resize(green.size() + 8, 0);
    bitmap = Decode(DecodeTga, green);
    ExpectPixels(bitmap, 2, 1, {0, 255, 0, 255, 0, 255, 0, 255}, 0, "image type 4");
    bitmap->Release();

    Bytes eightBit = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 0, 0, 0, 0};
    ExpectFails(DecodeTga, eightBit, "8-bit colour-mapped");
}

TEST_F(DecoderTest, TgaTruncatedAndOversizedFail)
{
    Bytes pixels = kvFixture::Pattern(16, 16, true);
    for (bool rle : {false, true}) {
        Bytes file = kvFixture::Tga(16, 16, 32, rle, false, pixels);
        // One missing byte at the end must be enough to fail, both for raw pixels and for packets.
        ExpectFails(DecodeTga, Bytes(file.begin(), file.end() - 1), rle ? "cut rle" : "cut raw");
        ExpectFails(DecodeTga, Bytes(file.begin(), file.begin() + 10), "cut header");
    }
    Bytes claims = kvFixture::Tga(2, 2, 32, false, false, kvFixture::Pattern(2, 2, true));
    claims[12] = 0xFF; // 65535 pixels wide: more than the file holds
    ExpectFails(DecodeTga, claims, "width beyond the file");
    // A long colour map that runs past the end of the file.
    Bytes map = kvFixture::Tga(2, 2, 32, false, false, kvFixture::Pattern(2, 2, true));
    // Byte 1 says there is a colour map, bytes 5 and 6 give it 65535 entries, and byte 7 makes
    // them 32 bits each. That puts the pixels 262140 bytes further on, far past the end.
    map[1] = 1;
    map[5] = 0xFF;
    map[6] = 0xFF;
    map[7] = 32;
    ExpectFails(DecodeTga, map, "colour map past the end");
}

TEST_F(DecoderTest, BmpTrueColourBottomUp)
{
    // Five pixels make a 24-bit row of 15 bytes, padded to 16, while a 32-bit row has 20 and needs
    // no padding. An odd width therefore tests the row stride.
    Bytes pixels = kvFixture::Pattern(5, 3, true);
    for (int bits : {24, 32}) {
        Bytes expected = pixels;
        // 24-bit files come out opaque, whereas 32-bit ones keep the alpha from the pattern.
        if (bits == 24)
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        kvcBitmap* bitmap = Decode(DecodeBmp, kvFixture::Bmp(5, 3, bits, pixels));
        ExpectPixels(bitmap, 5, 3, expected, 0, bits == 24 ? "24-bit" : "32-bit");
        bitmap->Release();
    }
    // Width 1: three pixel bytes and one padding byte per row; the first stored row is the bottom.
    Bytes tall = kvFixture::Bmp(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0});
    // The headers take 14 + 40 = 54 bytes and the two padded rows 4 bytes each.
    EXPECT_EQ(tall.size(), 54u + 8u);
    kvcBitmap* bitmap = Decode(DecodeBmp, tall);
    ExpectPixels(bitmap, 1, 2, {1, 2, 3, 255, 4, 5, 6, 255}, 0, "width 1");
    bitmap->Release();
}

// A 40-byte-header BMP with a palette and raw pixel bytes.
Bytes PalettedBmp(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
    const Bytes& data, uint32_t headerSize = 40, const std::vector<uint32_t>& masks = {})
{
    Bytes out = {'B', 'M'};
    // The pixel data follow the 14-byte file header, the info header and the palette. Masks are
    // not counted separately because they lie inside a longer info header, so headerSize must
    // already include them.
    uint32_t offset = 14 + headerSize + uint32_t(palette.size()) * 4;
    kvPut32(out, offset + uint32_t(data.size()));
    kvPut32(out, 0);
    kvPut32(out, offset);
    kvPut32(out, headerSize);
    kvPut32(out, uint32_t(width));
    kvPut32(out, uint32_t(height));
    kvPut16(out, 1);
    kvPut16(out, uint32_t(bits));
    kvPut32(out, compression);
    kvPut32(out, uint32_t(data.size()));
    kvPut32(out, 0);
    kvPut32(out, 0);
    kvPut32(out, uint32_t(palette.size()));
    kvPut32(out, 0);
    // The first 40 bytes of the info header are written by now. Four masks add the 16 bytes that
    // make up a 56-byte header; any other number would no longer agree with the offset written
    // above.
    for (uint32_t mask : masks)
        kvPut32(out, mask);
    for (uint32_t entry : palette)
        kvPut32(out, entry);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST_F(DecoderTest, BmpPalettedRleAndBitFields)
{
    // Entries are 0x00RRGGBB and are stored low byte first, as blue, green, red. Entry 1,
    // 0xFF0000, is red and comes out of px as 0, 0, 255, 255.
    std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    auto px = [&](int i) { return Bytes{uint8_t(palette[size_t(i)]), uint8_t(palette[size_t(i)] >> 8), uint8_t(palette[size_t(i)] >> 16), 255}; };
    auto join = [](std::initializer_list<Bytes> parts) { Bytes all; for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end()); return all; };

    kvcBitmap* bitmap = Decode(DecodeBmp, PalettedBmp(3, 1, 8, 0, palette, {1, 2, 3, 0}));
    ExpectPixels(bitmap, 3, 1, join({px(1), px(2), px(3)}), 0, "8-bit");
    bitmap->Release();

    std::vector<uint32_t> palette16 = palette;
    palette16.resize(16); // 4-bit images carry all 16 entries
    // The high nibble is the left pixel, so 0x12, 0x30 gives entries 1, 2, 3, 0. Two zero bytes
    // pad the row to four.
    bitmap = Decode(DecodeBmp, PalettedBmp(4, 1, 4, 0, palette16, {0x12, 0x30, 0, 0}));
    ExpectPixels(bitmap, 4, 1, join({px(1), px(2), px(3), px(0)}), 0, "4-bit");
    bitmap->Release();

    // The highest bit is the leftmost pixel: 0xA0 starts with 1, 0, 1, so the row is white, black,
    // white.
    bitmap = Decode(DecodeBmp, PalettedBmp(3, 1, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0}));
    ExpectPixels(bitmap, 3, 1, join({Bytes{255, 255, 255, 255}, Bytes{0, 0, 0, 255}, Bytes{255, 255, 255, 255}}), 0, "1-bit");
    bitmap->Release();

    // RLE8, 3 x 2: a run of two 1s, a literal of 3, 2, 3... ends the bottom row, then the
    // end-of-bitmap escape leaves the top row at palette entry 0.
    bitmap = Decode(DecodeBmp, PalettedBmp(3, 2, 8, 1, palette, {2, 1, 1, 3, 0, 0, 0, 1}));
    // The data are pairs of count and entry: 2, 1 gives two pixels of entry 1, and 1, 3 one pixel
    // of entry 3. A count of 0 starts an escape: 0, 0 ends the row and 0, 1 the bitmap. Rows run
    // from the bottom, so the coded row comes second here.
    ExpectPixels(bitmap, 3, 2, join({px(0), px(0), px(0), px(1), px(1), px(3)}), 0, "rle8");
    bitmap->Release();

    // RLE4, 4 x 1: a run of 4 alternating nibbles 2, 1.
    bitmap = Decode(DecodeBmp, PalettedBmp(4, 1, 4, 2, palette16, {4, 0x21, 0, 1}));
    // The count is in pixels, not bytes, and the two nibbles of 0x21 take turns, the high one
    // first.
    ExpectPixels(bitmap, 4, 1, join({px(2), px(1), px(2), px(1)}), 0, "rle4");
    bitmap->Release();

    // 16-bit 5:5:5 and 32-bit bit fields from a 56-byte header (masks inside it).
    bitmap = Decode(DecodeBmp, PalettedBmp(2, 1, 16, 0, {}, {0x1F, 0x00, 0x00, 0x7C}));
    // The pixels are 0x001F and 0x7C00, full blue and full red. A full five-bit channel is
    // stretched to 255 here, while the 16-bit TGA test above expects 0xF8.
    ExpectPixels(bitmap, 2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, 0, "16-bit");
    bitmap->Release();
    bitmap = Decode(DecodeBmp,
        PalettedBmp(1, 1, 32, 3, {}, {0x11, 0x22, 0x33, 0x44}, 56, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}));
    // The four bytes form 0x44332211. The masks for red, green, blue and alpha pick out 0x22,
    // 0x33, 0x44 and 0x11, which are written as blue, green, red, alpha.
    ExpectPixels(bitmap, 1, 1, {0x44, 0x33, 0x22, 0x11}, 0, "32-bit fields");
    bitmap->Release();
}

TEST_F(DecoderTest, BmpRejectsTopDownTruncatedAndOddFiles)
{
    Bytes pixels = kvFixture::Pattern(4, 4, false);
    // A negative height marks a file stored from the top row down, which this decoder refuses.
    ExpectFails(DecodeBmp, kvFixture::Bmp(4, -4, 24, pixels), "top-down");
    Bytes good = kvFixture::Bmp(4, 4, 24, pixels);
    ExpectFails(DecodeBmp, Bytes(good.begin(), good.end() - 1), "cut pixels");
    ExpectFails(DecodeBmp, Bytes(good.begin(), good.begin() + 30), "cut header");
    Bytes badType = good;
    badType[0] = 'X';
    ExpectFails(DecodeBmp, badType, "type");
    Bytes badBits = good;
    // The bit count is at offset 28, and 7 is not a depth that BMP has.
    badBits[28] = 7;
    ExpectFails(DecodeBmp, badBits, "bit count");
    Bytes huge = good;
    // Byte 21 is the top byte of the width at offset 18, which becomes 0x7F000004. At three bytes
    // a pixel the size of a row no longer fits 32 bits.
    huge[21] = 0x7F; // width of about 2 ^ 30
    ExpectFails(DecodeBmp, huge, "huge width");
    // The only run fills one of the two rows, and then the data stop without the end-of-bitmap
    // escape.
    ExpectFails(DecodeBmp, PalettedBmp(2, 2, 8, 1, {0, 1}, {2, 1}), "rle without end");
    // The number of colours used is at offset 46. The patch below turns it into 65535, more than
    // 8-bit pixels can address.
    Bytes manyColours = PalettedBmp(1, 1, 8, 0, {0}, {0, 0, 0, 0});
    manyColours[46] = 0xFF; // 0xFF colours used... and more
    manyColours[47] = 0xFF;
    ExpectFails(DecodeBmp, manyColours, "palette larger than 256");
}

TEST_F(DecoderTest, PngColourTypes)
{
    // The 9 x 6 picture has only 54 pixels, so its colours fit a palette of 256 entries and the
    // palette case can be compared exactly.
    Bytes pixels = kvFixture::Pattern(9, 6, true);
    struct Case {
        int colorType;
        const char* what;
    } cases[] = {{6, "rgba"}, {2, "rgb"}, {0, "grey"}, {3, "palette with alpha"}};
    for (const Case& c : cases) {
        Bytes expected = pixels;
        for (size_t i = 0; i < expected.size(); i += 4) {
            // Grey files carry the green value of the pattern, so it is expected in all three
            // colour channels.
            if (c.colorType == 0)
                expected[i] = expected[i + 2] = expected[i + 1];
            // These two types hold no alpha and come out opaque. RGBA and the palette case must
            // keep the alpha of the pattern.
            if (c.colorType == 0 || c.colorType == 2)
                expected[i + 3] = 255;
        }
        kvcBitmap* bitmap = Decode(DecodePng, kvFixture::Png(9, 6, c.colorType, pixels));
        ExpectPixels(bitmap, 9, 6, expected, 0, c.what);
        bitmap->Release();
    }
}

TEST_F(DecoderTest, PngDamagedFilesFail)
{
    Bytes file = kvFixture::Png(16, 16, 6, kvFixture::Pattern(16, 16, true));
    // The cuts fall right after the 8-byte signature, inside the checksum of IHDR, in the middle,
    // and 13 bytes from the end. The last one removes the 12-byte IEND chunk and one byte before
    // it.
    for (size_t cut : {size_t(8), size_t(30), file.size() / 2, file.size() - 13})
        ExpectFails(DecodePng, Bytes(file.begin(), file.begin() + long(cut)), "cut");
    Bytes crc = file;
    // The stored checksum of IHDR takes bytes 29 to 32, after 8 bytes of signature, 8 of length
    // and type and 13 of data. Flipping byte 30 spoils the checksum and leaves the image fields
    // intact.
    crc[30] ^= 0xFF; // inside IHDR: its CRC no longer matches
    ExpectFails(DecodePng, crc, "IHDR crc");
    ExpectFails(DecodePng, Bytes(100, 0x42), "not a png");
}

namespace {

// A file in memory that notes whether a read ever asked for more than it holds.
class kvOverAskedFile : public kvcFileMem {
public:
    int Read(void* destination, int32_t count) override
    {
        // Compared before the base class reads, because reading moves the position. The flag stays
        // set, so one request that is too large is remembered through all later reads.
        overAsked |= count > size - position;
        return kvcFileMem::Read(destination, count);
    }
    bool overAsked = false;
};

} // namespace

// 44 bytes: a valid header, then a text or palette chunk that claims far more bytes than
// follow. The decoder fails without allocating the claim or reading past the end.
TEST_F(DecoderTest, PngChunkClaimingMoreThanTheFileFails)
{
    const Bytes valid = kvFixture::Png(1, 1, 6, kvFixture::Pattern(1, 1, true));
    // Both claims are lengths that PNG allows, since 0x71000000 is below 2^31. The decoder can
    // therefore refuse them only by comparing them with what is left of the file.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT"})
        for (uint32_t claim : {0x71000000u, 1000000u}) {
            Bytes file(valid.begin(), valid.begin() + 33); // signature and IHDR
            // PNG lengths have the high byte first: 1000000 is written as 00 0F 42 40 (hex).
            for (int shift = 24; shift >= 0; shift -= 8)
                file.push_back(uint8_t(claim >> shift));
            file.insert(file.end(), type, type + 4);
            // A one-letter keyword, its ending zero and one byte of content. With 33 bytes before
            // the chunk and 8 for its length and type this makes 44.
            file.insert(file.end(), {'k', 0, 'v'});
            ASSERT_EQ(file.size(), 44u);
            std::string what = std::string(type) + " of " + std::to_string(claim);
            // Repeats the steps of Decode by hand, because the flag can be read only from this
            // special file object.
            auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
            bitmap->AddRef();
            kvOverAskedFile memory;
            memory.AddRef();
            ASSERT_EQ(memory.Open(file.data(), int32_t(file.size())), 0);
            EXPECT_NE(DecodePng(bitmap, &memory), 0) << what;
            EXPECT_FALSE(memory.overAsked) << what;
            memory.DropReference();
            bitmap->Release();
        }
}

TEST_F(DecoderTest, JpegSequentialAndProgressive)
{
    Bytes pixels = kvFixture::Pattern(24, 16, false);
    for (bool progressive : {false, true}) {
        kvcBitmap* bitmap = Decode(DecodeJpeg, kvFixture::Jpeg(24, 16, progressive, pixels));
        // JPEG does not keep exact values, so a byte may be off by up to 64. Both ways of coding
        // must meet the same limit.
        ExpectPixels(bitmap, 24, 16, pixels, 64, progressive ? "progressive" : "sequential");
        bitmap->Release();
    }
}

TEST_F(DecoderTest, JpegGreyComesOutAsGreyPixels)
{
    Bytes pixels = kvFixture::Pattern(16, 8, false);
    Bytes expected = pixels;
    // As in the PNG test, the grey value is the green of the pattern.
    for (size_t i = 0; i < expected.size(); i += 4)
        expected[i] = expected[i + 2] = expected[i + 1];
    kvcBitmap* bitmap = Decode(DecodeJpeg, kvFixture::Jpeg(16, 8, false, pixels, true));
    // The limit is much tighter than for colour, as a grey file has no colour channels in which to
    // lose detail.
    ExpectPixels(bitmap, 16, 8, expected, 8, "grey");
    bitmap->Release();
}

TEST_F(DecoderTest, JpegDamagedFilesFail)
{
    for (bool progressive : {false, true}) {
        Bytes file = kvFixture::Jpeg(32, 32, progressive, kvFixture::Pattern(32, 32, false));
        // The cuts run from the two bytes of the start marker to a file that lacks only its last
        // 40 bytes. Even then the decoder must fail and must not hand out a partial picture.
        for (size_t cut : {size_t(2), size_t(100), file.size() / 2, file.size() - 40})
            ExpectFails(DecodeJpeg, Bytes(file.begin(), file.begin() + long(cut)), progressive ? "cut progressive" : "cut");
    }
    ExpectFails(DecodeJpeg, Bytes(300, 0x13), "not a jpeg");
}

} // namespace
