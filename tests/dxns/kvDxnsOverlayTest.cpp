// Textures and overlays: bitmaps uploaded into device textures (with their mip chains),
// pictures placed by their flags and bounds, and text lines drawn from a texture font.
#include "kvDxnsTestScene.h"
#include "kvcDxnsFrameText.h"
#include "kvcDxnsTexture.h"
#include "kvcDxnsTextureFont.h"
#include "kvcFramePicture.h"

namespace {

constexpr uint32_t kvBlueBackground = 0x000040;

class kvDxnsOverlayTest : public kvDxnsTest {
protected:
    kvcFramePicture* AddPicture(kvcTexture* texture, uint32_t flags, kvFrameBounds bounds)
    {
        auto* picture = static_cast<kvcFramePicture*>(CreateObject(kvClassFramePicture));
        picture->SetTexture(texture);
        picture->flags = flags;
        picture->bounds = bounds;
        scene->frames.Append(picture);
        return picture;
    }
};

uint32_t kvLevelPixel(IDirect3DTexture9* texture, UINT level, int x, int y)
{
    IDirect3DSurface9* surface = nullptr;
    D3DLOCKED_RECT locked = {};
    uint32_t pixel = 0;
    if (SUCCEEDED(texture->GetSurfaceLevel(level, &surface)) &&
        SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        pixel = static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x];
        surface->UnlockRect();
    }
    if (surface)
        surface->Release();
    return pixel;
}

TEST_F(kvDxnsOverlayTest, BitmapsUploadOnceWithTheirMipChains)
{
    // One stored level and mip count 0: the device generates the chain from it.
    std::vector<uint32_t> pixels(256 * 256);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | uint32_t(i);
    kvcBitmap* bitmap = Bitmap(256, 256, pixels);
    bitmap->mipCount = 0;
    auto* texture = static_cast<kvcDxnsTexture*>(Texture(bitmap));
    texture->AddRef();
    ASSERT_EQ(texture->CreateDeviceObjects(nullptr), 0);
    IDirect3DTexture9* uploaded = texture->deviceTexture;
    ASSERT_NE(uploaded, nullptr);
    // A generated chain counts as one level; the texture was made to generate it.
    EXPECT_EQ(uploaded->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(uploaded->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_AUTOGENMIPMAP));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(kvLevelPixel(uploaded, 0, 255, 0), 0xFF0000FFu);
    EXPECT_EQ(kvLevelPixel(uploaded, 0, 3, 200), 0xFF000000u | (200 * 256 + 3));
    ASSERT_EQ(texture->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(texture->deviceTexture, uploaded);
    texture->ReleaseDeviceObjects(1);
    EXPECT_EQ(texture->deviceTexture, nullptr);
    texture->Release();

    // Three stored DXT5 levels of 16, 8 and 4 pixels: one copy each.
    auto* compressed = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    compressed->width = compressed->height = 16;
    compressed->format = kvFmtDXT5;
    compressed->mipCount = 3;
    const int32_t sizes[3] = {16 * 16, 4 * 16, 16};
    for (int level = 0; level < 3; ++level)
        for (int i = 0; i < sizes[level]; ++i) {
            const uint8_t byte = uint8_t(level * 64 + i);
            compressed->bytes.AppendBytes(&byte, 1);
        }
    auto* dxt = static_cast<kvcDxnsTexture*>(Texture(compressed));
    dxt->AddRef();
    ASSERT_EQ(dxt->CreateDeviceObjects(nullptr), 0);
    ASSERT_EQ(dxt->deviceTexture->GetLevelCount(), 3u);
    IDirect3DSurface9* surface = nullptr;
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(dxt->deviceTexture->GetSurfaceLevel(2, &surface), D3D_OK);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[i], 128 + i);
    surface->UnlockRect();
    surface->Release();
    dxt->Release();

    // Nothing to upload.
    auto* empty = static_cast<kvcDxnsTexture*>(CreateObject(kvClassTexture));
    empty->AddRef();
    EXPECT_EQ(empty->CreateDeviceObjects(nullptr), -1);
    empty->Release();
}

TEST_F(kvDxnsOverlayTest, AFilledPictureCoversTheViewportWithItsTexture)
{
    AddCamera(50);
    // Four texels, point-sampled over the four quarters of the viewport.
    kvcTexture* texture = Texture(Bitmap(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    AddPicture(texture, kvFrameBlend | kvFrameAlignTop, {0, 0, 0, 1, 1, 0});
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 8), 0x00FF00u);
    EXPECT_EQ(Pixel(8, 56), 0x0000FFu);
    EXPECT_EQ(Pixel(56, 56), 0xFFFFFFu);
    EXPECT_EQ(Pixel(0, 63), 0x0000FFu);
    EXPECT_EQ(Pixel(63, 0), 0x00FF00u);
    // The overlay pass put back what the 3D pass relies on.
    DWORD state = 0;
    device->GetRenderState(D3DRS_ZENABLE, &state);
    EXPECT_EQ(state, DWORD(TRUE));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &state);
    EXPECT_EQ(state, DWORD(D3DTADDRESS_WRAP));
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &state);
    EXPECT_EQ(state, DWORD(D3DTEXF_LINEAR));
}

// A 5 x 5 DXT picture has 2 x 2 blocks: the last column and row of texels lie in blocks of
// their own, which the bitmap holds and the upload copies.
TEST_F(kvDxnsOverlayTest, DxtPicturesWithPartialBlocksDrawTheirLastColumnAndRow)
{
    AddCamera(50);
    // One solid colour per block (both end points alike, every index 0), 565 colours.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const uint32_t expected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (const uint32_t format : {kvFmtDXT1, kvFmtDXT5}) {
        SCOPED_TRACE(format == kvFmtDXT1 ? "DXT1" : "DXT5");
        auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
        bitmap->width = bitmap->height = 5;
        bitmap->format = format;
        bitmap->mipCount = 1;
        for (const uint16_t colour : colours) {
            if (format == kvFmtDXT5) {
                const uint8_t opaque[8] = {255, 255, 0, 0, 0, 0, 0, 0};
                bitmap->bytes.AppendBytes(opaque, 8);
            }
            const uint8_t block[8] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 8),
                                      0, 0, 0, 0};
            bitmap->bytes.AppendBytes(block, 8);
        }
        AddPicture(Texture(bitmap), kvFrameBlend | kvFrameAlignTop, {0, 0, 0, 1, 1, 0});
        ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
        DrawFrame();
        // Texels of 12.8 pixels: texel 3 is the first block's, texel 4 the next one's.
        EXPECT_EQ(Pixel(45, 8), expected[0]);
        EXPECT_EQ(Pixel(58, 8), expected[1]);
        EXPECT_EQ(Pixel(8, 58), expected[2]);
        EXPECT_EQ(Pixel(58, 58), expected[3]);
        scene->frames.RemoveAt(scene->frames.Count() - 1);
    }
}

TEST_F(kvDxnsOverlayTest, PicturesArePlacedByTheirAlignment)
{
    // A 16 x 8 white texture at its own size anchored at the middle (32, 32), or a
    // rectangle from (0.25, 0.25) to (0.5, 0.375): 16 x 8 pixels from (16, 16).
    const struct {
        uint32_t flags;
        kvFrameBounds bounds;
        int left, top; // expected top-left corner
    } cases[] = {
        {0x48, {0.5f, 0.5f, 0, 0, 0, 0}, 32, 32},            // top left at the anchor
        {0x40, {0.5f, 0.5f, 0, 0, 0, 0}, 32, 28},            // centred vertically
        {0x56, {0.5f, 0.5f, 0, 0, 0, 0}, 24, 24},            // centred across, above
        {0x08, {0.25f, 0.25f, 0, 0.5f, 0.375f, 0}, 16, 16},  // the rectangle as given
        {0x00, {0.25f, 0.25f, 0, 0.5f, 0.375f, 0}, 16, 8},   // rectangle above y0
        {0x1A, {0.25f, 0.25f, 0, 0.5f, 0.375f, 0}, 0, 12},   // left of x0, centred
    };
    for (const auto& c : cases) {
        NewScene();
        AddCamera(50);
        kvcTexture* texture = Texture(Bitmap(16, 8, std::vector<uint32_t>(16 * 8, 0xFFFFFFFF)));
        AddPicture(texture, c.flags, c.bounds);
        ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
        DrawFrame();
        const auto inside = [&](int x, int y) { return Pixel(x, y) == 0xFFFFFFu; };
        EXPECT_TRUE(inside(c.left + 1, c.top + 1)) << "flags " << c.flags;
        EXPECT_TRUE(inside(c.left + 14, c.top + 6)) << "flags " << c.flags;
        EXPECT_FALSE(inside(c.left + 17, c.top + 4)) << "flags " << c.flags;
        EXPECT_FALSE(inside(c.left + 8, c.top + 9)) << "flags " << c.flags;
        if (c.left > 0) {
            EXPECT_FALSE(inside(c.left - 2, c.top + 4)) << "flags " << c.flags;
        }
        EXPECT_FALSE(inside(c.left + 8, c.top - 2)) << "flags " << c.flags;
    }
}

TEST_F(kvDxnsOverlayTest, TextLinesEndAtTheirAnchorAndRecolourInPlace)
{
    AddCamera(50);
    // One glyph: the whole white font texture on a unit square, advancing one unit.
    auto* font = static_cast<kvcDxnsTextureFont*>(CreateObject(kvClassTextureFont));
    font->SetBitmap(Bitmap(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF)));
    font->glyphs.Add({0, 0, 1, 1, 0, 0, 1, 1, 1});
    auto* text = static_cast<kvcDxnsFrameText*>(CreateObject(kvClassFrameText));
    text->SetFont(font);
    text->flags = kvFrameAlignRight | kvFrameBilinear; // right-aligned, no blending
    scene->frames.Append(text);
    const int32_t line = text->AddLine();
    ASSERT_EQ(line, 0);
    const uint16_t characters[3] = {0, 0, 500}; // the last glyph does not exist: nothing
    ASSERT_EQ(text->SetLineCharacters(line, characters, 3), 0);
    kvTextLine& l = text->lines[line];
    l.x = l.y = 0.5f;
    l.size = 8;
    l.colour = 0xFFFF0000;
    l.flags = kvLineCharacters | kvLinePosition | kvLineSize | kvLineColour;
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    // Two 8-pixel glyphs ending at x = 32, from y = 32 down.
    EXPECT_EQ(Pixel(18, 36), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 39), 0xFF0000u);
    EXPECT_EQ(Pixel(34, 36), kvBlueBackground);
    EXPECT_EQ(Pixel(13, 36), kvBlueBackground);
    EXPECT_EQ(Pixel(24, 30), kvBlueBackground);
    ASSERT_EQ(text->buffers.count, 1);
    IDirect3DVertexBuffer9* buffer = text->buffers[0].buffer;
    ASSERT_NE(buffer, nullptr);

    // The colour alone changes: the same buffer, the same place, the new colour.
    l.colour = 0xFF00FF00;
    l.x = 0.9f; // not marked: stays where it was drawn
    l.flags |= kvLineColour;
    DrawFrame();
    EXPECT_EQ(text->buffers[0].buffer, buffer);
    EXPECT_EQ(Pixel(18, 36), 0x00FF00u);
    EXPECT_EQ(Pixel(34, 36), kvBlueBackground);

    // Unchanged lines are drawn from their buffers; released buffers (a device reset
    // releases them all) come back at the next frame, filled from the line as it is now.
    DrawFrame();
    EXPECT_EQ(Pixel(30, 39), 0x00FF00u);
    ReleaseDeviceObjectsLocked(text, 1);
    EXPECT_EQ(text->buffers[0].buffer, nullptr);
    l.x = 0.5f;
    DrawFrame();
    ASSERT_NE(text->buffers[0].buffer, nullptr);
    EXPECT_TRUE(text->buffers[0].filled);
    EXPECT_EQ(Pixel(30, 39), 0x00FF00u);
}

} // namespace
