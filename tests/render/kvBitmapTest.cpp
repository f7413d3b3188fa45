/*
 * Checks how a bitmap computes the size of its mip chain, turns encoded bytes or a named file into
 * pixels, and survives saving, loading and cloning. DecodeImage is the centre of most cases: it
 * picks a decoder from the name, reads the bitmap's own bytes when the encoded flag is set and the
 * named file otherwise, and returns the pixel size or 0. Objects from CreateObject need an AddRef
 * before use, while those from kvLoad and kvRoundTrip are released without one. The tests give
 * back each reference they hold with Release.
 */
#include "kvImageFixtures.h"
#include "kvRenderTestUtil.h"
#include "kvcBitmap.h"
#include "kvcClonage.h"
#include "kvcPostProcess.h"
#include "kvcTexture.h"
#include "kvcTextureRender.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class BitmapTest : public kvRenderTest {};

// The caller receives one reference and must Release it. A null name leaves the bitmap unnamed,
// which suits tests that only compute sizes and never need a decoder.
kvcBitmap* NewBitmap(const char* name)
{
    auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    bitmap->AddRef();
    if (name)
        bitmap->SetName(name);
    return bitmap;
}

// A bitmap holding an encoded file in its own bytes.
kvcBitmap* EncodedBitmap(const char* name, const kvFixture::Bytes& file)
{
    kvcBitmap* bitmap = NewBitmap(name);
    // The flag tells DecodeImage that bytes holds a file and not pixels. The name still matters,
    // because its extension chooses the decoder.
    bitmap->flags = kvBitmapEncoded;
    bitmap->bytes.AppendBytes(file.data(), int32_t(file.size()));
    return bitmap;
}

TEST_F(BitmapTest, LevelGeometryFollowsTheFormat)
{
    // The length of levelSizes is also the number of levels expected. A mipCount of 0 therefore
    // means one level, as in the first row: 256 * 64 * 4 = 65536. The second row halves each side
    // down to 1, so the 4 x 1 level of 16 bytes is followed by 2 x 1 with 8 and 1 x 1 with 4. For
    // DXT1, 5 x 5 takes 2 x 2 blocks of 8 bytes, which makes 32.
    struct Case {
        uint32_t format;
        int32_t width, height, mipCount;
        std::vector<int32_t> levelSizes;
    } cases[] = {
        {kvFmtA8R8G8B8, 256, 64, 0, {65536}},
        {kvFmtA8R8G8B8, 256, 64, 9, {65536, 16384, 4096, 1024, 256, 64, 16, 8, 4}},
        {kvFmtDXT1, 4, 4, 3, {8, 8, 8}},
        {kvFmtDXT5, 2, 2, 1, {16}},
        {kvFmtDXT3, 16, 8, 2, {128, 32}},
        // Partial blocks at the edges are whole ones, on every level.
        {kvFmtDXT1, 5, 5, 3, {32, 8, 8}},
        {kvFmtDXT5, 12, 12, 2, {144, 64}},
        {kvFmtR5G6B5, 3, 5, 0, {30}},
        {kvFmtR8G8B8, 5, 1, 0, {15}},
        {kvFmtA32B32G32R32F, 2, 2, 0, {64}},
        {kvFmtYUY2, 16, 16, 0, {0}},
    };
    for (const Case& c : cases) {
        kvcBitmap* bitmap = NewBitmap(nullptr);
        bitmap->format = c.format;
        bitmap->width = c.width;
        bitmap->height = c.height;
        bitmap->mipCount = c.mipCount;
        int32_t total = 0;
        for (size_t level = 0; level < c.levelSizes.size(); ++level) {
            EXPECT_EQ(bitmap->LevelSize(int32_t(level)), c.levelSizes[level]) << c.format << " level " << level;
            total += c.levelSizes[level];
        }
        EXPECT_EQ(bitmap->TotalSize(), total);
        // With dimensions set and no encoded flag the bitmap counts as decoded already, so this
        // returns the size and needs no name or file.
        EXPECT_EQ(bitmap->DecodeImage(), total);
        // The test never fills bytes, so the storage behind this pointer is made on demand. YUY2
        // has a computed size of 0 and gets null.
        uint8_t* first = bitmap->LevelData(0);
        EXPECT_EQ(first != nullptr, total > 0);
        // Levels lie back to back with no padding between them, so level 1 starts exactly where
        // level 0 ends.
        if (first && c.levelSizes.size() > 1) {
            EXPECT_EQ(bitmap->LevelData(1), first + c.levelSizes[0]);
        }
        // The index one past the last level must give null, not a pointer to the end of the
        // storage.
        EXPECT_EQ(bitmap->LevelData(int32_t(c.levelSizes.size())), nullptr);
        bitmap->Release();
    }
}

TEST_F(BitmapTest, ClaimedSizesBeyondTheLimitsGiveNoImage)
{
    kvcBitmap* bitmap = NewBitmap(nullptr);
    bitmap->width = 1 << 20;
    bitmap->height = 1 << 20;
    EXPECT_EQ(bitmap->TotalSize(), 0);
    EXPECT_EQ(bitmap->LevelData(0), nullptr);
    bitmap->width = bitmap->height = 8192;
    bitmap->format = kvFmtA32B32G32R32F; // 1 GiB for level 0 alone
    EXPECT_EQ(bitmap->TotalSize(), 0);
    bitmap->format = kvFmtDXT1; // a whole 8192 x 8192 chain is fine
    bitmap->mipCount = 14;
    // Twelve levels from 8192 down to 4 hold 4^11, 4^10 and so on to 1 block of 8 bytes, together
    // 44739240. The 2 x 2 and 1 x 1 levels still cost one block each, adding 16.
    EXPECT_EQ(bitmap->TotalSize(), 44739256);
    bitmap->width = bitmap->height = 16;
    // A 16 x 16 image is small, so here the level count alone must turn the size into 0. A
    // negative count is refused in the same way.
    bitmap->mipCount = 1000;
    EXPECT_EQ(bitmap->TotalSize(), 0);
    bitmap->mipCount = -1;
    EXPECT_EQ(bitmap->TotalSize(), 0);
    bitmap->Release();
}

TEST_F(BitmapTest, TextureAndBitmapRoundTripAndCopy)
{
    auto* texture = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    texture->AddRef();
    texture->SetName("wall");
    kvcBitmap* bitmap = NewBitmap("wall.tga");
    bitmap->width = 2;
    bitmap->height = 2;
    bitmap->mipCount = 1;
    bitmap->bytes.Resize(16);
    // One byte that differs from its neighbours shows that the pixel contents, and not just the
    // byte count, survive the round trip.
    bitmap->bytes[5] = 7;
    texture->SetBitmap(bitmap);
    // The list fixes both the set of records and their order in the saved bitmap.
    EXPECT_EQ(kvRecordTags(kvSave(bitmap)), (std::vector<std::string>{"name", "flag", "wdth", "hgth", "fmt ", "mipc", "bits"}));
    auto* loaded = static_cast<kvcTexture*>(kvRoundTrip(texture));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->bitmap, nullptr);
    EXPECT_EQ(loaded->bitmap->bytes.count, 16);
    EXPECT_EQ(loaded->bitmap->bytes[5], 7);

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* copy = static_cast<kvcTexture*>(clone->CloneObject(texture));
    // CloneObject's result is given its own reference here, so the Release below balances it.
    copy->AddRef();
    EXPECT_EQ(copy->bitmap, bitmap); // the bitmap was not copied in this context: shared
    copy->Release();
    clone->Release();
    loaded->Release();
    bitmap->Release();
    texture->Release();
}

TEST_F(BitmapTest, TextureWithoutBitmapReferenceAnswersOne)
{
    // The four-byte reference resolves to an object of the wrong class. Loading still succeeds and
    // only the link stays null.
    auto* texture = static_cast<kvcTexture*>(kvLoad(kvContainer(kvClassTexture, {{"bmap", kvBytesOf(uint32_t(0))}})));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->bitmap, nullptr); // reference 0 is the texture itself, not a bitmap
    texture->Release();
}

TEST_F(BitmapTest, RenderTargetDefaultsAndPostProcessStoresNothing)
{
    // Only a name record is supplied, so the size and format checked next are the values the
    // object has when its records are absent.
    auto* target = static_cast<kvcTextureRender*>(kvLoad(kvContainer(kvClassTextureRender, {{"name", {'r', 't', 0}}})));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, 512);
    EXPECT_EQ(target->height, 512);
    EXPECT_EQ(target->format, uint32_t(kvFmtA8B8G8R8));
    target->width = 256;
    target->format = kvFmtX8R8G8B8;
    kvcReference* loaded = kvRoundTrip(target);
    EXPECT_EQ(static_cast<kvcTextureRender*>(loaded)->width, 256);
    EXPECT_EQ(kvRecordTags(kvSave(target)), (std::vector<std::string>{"name", "fmt ", "widt", "heig"}));
    loaded->Release();
    target->Release();

    // Loading accepts both a flag record and an unknown empty one, yet saving writes neither back.
    kvcReference* post = kvLoad(kvContainer(kvClassPostProcess, {{"flag", {1, 0, 0, 0}}, {"abcd", {}}}));
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(kvRecordTags(kvSave(post)).empty());
    post->Release();
}

TEST_F(BitmapTest, DecodesItsOwnBytesOnFirstUse)
{
    kvFixture::Bytes pixels = kvFixture::Pattern(256, 256, true);
    kvFixture::Bytes file = kvFixture::Dds(256, 256, 0, {}, pixels);
    // 128 bytes of magic and header come before 256 * 256 * 4 = 262144 bytes of pixels.
    ASSERT_EQ(file.size(), 262272u);
    kvcBitmap* bitmap = EncodedBitmap("overlay.dds", file);
    EXPECT_EQ(bitmap->DecodeImage(), 262144);
    EXPECT_EQ(bitmap->flags & kvBitmapEncoded, 0u);
    EXPECT_EQ(bitmap->format, uint32_t(kvFmtA8R8G8B8));
    // The file states 0 mips, which the DDS decoder stores as 1. The decoded pixels have replaced
    // the file in bytes, so the count below has lost the 128 header bytes.
    EXPECT_EQ(bitmap->mipCount, 1);
    ASSERT_EQ(bitmap->bytes.count, 262144);
    EXPECT_EQ(std::memcmp(bitmap->LevelData(0), pixels.data(), pixels.size()), 0);
    EXPECT_EQ(bitmap->DecodeImage(), 262144); // decoded once: now just the size
    bitmap->Release();
}

TEST_F(BitmapTest, DecodesTheNamedFileAndFailsCleanlyWithout)
{
    // The clock value in the name keeps separate runs from meeting on the same temporary file.
    std::string path = (std::filesystem::temp_directory_path() / ("kvbitmap-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".TGA")).string();
    kvFixture::Bytes pixels = kvFixture::Pattern(3, 2, true);
    kvFixture::Bytes tga = kvFixture::Tga(3, 2, 32, false, true, pixels);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(tga.data(), 1, tga.size(), out);
    std::fclose(out);

    kvcBitmap* bitmap = NewBitmap(path.c_str()); // extension case does not matter
    // A TGA holds one level, so the stale count of 5 must be reset. Left alone, it would claim
    // levels that the 24 decoded bytes (3 * 2 * 4) do not contain.
    bitmap->mipCount = 5;
    EXPECT_EQ(bitmap->DecodeImage(), 24);
    EXPECT_EQ(bitmap->mipCount, 0);
    EXPECT_EQ(std::memcmp(bitmap->LevelData(0), pixels.data(), 24), 0);
    bitmap->Release();
    std::filesystem::remove(path);

    // The file has just been removed, so the same path now covers the case where opening fails:
    // size 0 and no level data.
    kvcBitmap* missing = NewBitmap(path.c_str());
    EXPECT_EQ(missing->DecodeImage(), 0);
    EXPECT_EQ(missing->LevelData(0), nullptr);
    missing->Release();
}

TEST_F(BitmapTest, NameSelectsTheDecoder)
{
    kvFixture::Bytes pixels = kvFixture::Pattern(4, 4, false);
    // Size is what DecodeImage must return, 0 for failure. The extension is matched without regard
    // to case and decides alone: valid BMP bytes fail under .gif, and also under the bare name
    // bmp, which has no dot.
    struct Case {
        const char* name;
        kvFixture::Bytes file;
        int32_t size;
    } cases[] = {
        {"photo.JPG", kvFixture::Jpeg(4, 4, false, pixels), 64},
        {"icon.Png", kvFixture::Png(4, 4, 6, pixels), 64},
        {"image.bmp", kvFixture::Bmp(4, 4, 24, pixels), 64},
        {"image.gif", kvFixture::Bmp(4, 4, 24, pixels), 0},
        {"bmp", kvFixture::Bmp(4, 4, 24, pixels), 0},
        {"photo.png", kvFixture::Jpeg(4, 4, false, pixels), 0}, // a JPEG named .png fails
    };
    for (const Case& c : cases) {
        kvcBitmap* bitmap = EncodedBitmap(c.name, c.file);
        bitmap->mipCount = 4;
        EXPECT_EQ(bitmap->DecodeImage(), c.size) << c.name;
        if (c.size) {
            EXPECT_EQ(bitmap->mipCount, 0) << c.name;
            EXPECT_EQ(bitmap->flags, 0u);
        }
        bitmap->Release();
    }
}

TEST_F(BitmapTest, FailedDecodeDropsTheBytesAndIsNotRetriedFromThem)
{
    // An 8 x 8 image needs 256 payload bytes and gets 255. After the failure the size, the bytes
    // and the encoded flag are all cleared, so a second call cannot parse the same broken data
    // again.
    kvFixture::Bytes file = kvFixture::Dds(8, 8, 0, {}, kvFixture::Bytes(255, 0)); // one byte short
    kvcBitmap* bitmap = EncodedBitmap("kvbitmap-missing-file.dds", file);
    bitmap->width = 8; // stale sizes from a container do not count as decoded
    bitmap->height = 8;
    EXPECT_EQ(bitmap->DecodeImage(), 0);
    EXPECT_EQ(bitmap->width, 0);
    EXPECT_EQ(bitmap->height, 0);
    EXPECT_EQ(bitmap->bytes.count, 0);
    EXPECT_EQ(bitmap->flags & kvBitmapEncoded, 0u);
    EXPECT_EQ(bitmap->DecodeImage(), 0); // now it looks for the named file, which is not there
    bitmap->Release();
}

TEST_F(BitmapTest, SingleLevelDecodersKeepMipCountOne)
{
    kvFixture::Bytes pixels = kvFixture::Pattern(4, 4, false);
    kvcBitmap* bitmap = EncodedBitmap("a.png", kvFixture::Png(4, 4, 2, pixels));
    // A count of 1 already describes a single level and is kept, whereas the other tests see 4 and
    // 5 reset to 0.
    bitmap->mipCount = 1;
    EXPECT_EQ(bitmap->DecodeImage(), 64);
    EXPECT_EQ(bitmap->mipCount, 1);
    bitmap->Release();
}

} // namespace
