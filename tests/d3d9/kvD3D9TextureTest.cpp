// Textures: every format the back end stores (each upload path), address modes, filters,
// mip chains given level by level and generated automatically.
#include "kvD3D9TestDevice.h"

#include <array>

namespace {

// Channels run 0..1, the scale kvNear expects before it multiplies by 255.
struct kvTexel {
    float r, g, b, a;
};

// gtest builds a new fixture, and so a new device, for each test, so sampler and stage state does
// not carry over from one to the next. Textures must be released before the test ends: they hold
// references to the device, and TearDown expects its count to fall to zero.
class kvD3D9Texture : public kvD3D9Device {
protected:
    // A rectangle with texture coordinates, white diffuse, as a strip from memory.
    void DrawTextured(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Positions are already in pixels (rhw 1), so no matrix applies. Pixel centres lie at
        // integer coordinates, so a rectangle from 0 to 64 with u from 0 to 1 gives pixel x
        // exactly u = x / 64; the tests' expected values rest on this.
        const kvRhwTex v[4] = {{x0, y0, 0.5f, 1, 0xFFFFFFFF, u0, v0}, {x1, y0, 0.5f, 1, 0xFFFFFFFF, u1, v0},
                               {x0, y1, 0.5f, 1, 0xFFFFFFFF, u0, v1}, {x1, y1, 0.5f, 1, 0xFFFFFFFF, u1, v1}};
        // The vertex format must match kvRhwTex's field order: position with rhw, diffuse, then
        // one pair of texture coordinates.
        device->SetFVF(kvRhwTexFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }

    // Sets sampler 0, the one the tests draw with. D3DTEXF_NONE for mip keeps sampling on the top
    // level, and D3DTEXF_POINT picks the nearest level without blending two.
    void Filters(DWORD min, DWORD mag, DWORD mip)
    {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, min);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip);
    }

    // A levels of 0 asks for the whole chain down to 1x1. The caller owns the returned reference.
    // A failed creation is recorded but does not stop the test.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, levels, usage, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        return texture;
    }

    // Copies rows of rowBytes into a level through its surface, as the back end uploads.
    void Fill(IDirect3DTexture9* texture, UINT level, const void* data, int rowBytes, int rows)
    {
        IDirect3DSurface9* surface = nullptr;
        // A failed ASSERT here leaves Fill alone, not the calling test, which carries on with the
        // failure recorded.
        ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        // Rows are copied one at a time because the locked pitch may be wider than rowBytes. For
        // block-compressed formats a row means a row of 4x4 blocks.
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        static_cast<const uint8_t*>(data) + y * rowBytes, size_t(rowBytes));
        ASSERT_EQ(surface->UnlockRect(), D3D_OK);
        // GetSurfaceLevel added a reference, which would otherwise keep the texture and the device
        // alive.
        surface->Release();
    }

    // One format under test. Either bytes and texels describe the data, or bytes is 0 and block
    // does, of which DXT1 uses the first 8 bytes.
    struct FormatCase {
        const char* name;
        D3DFORMAT format;
        int bytes;                      // per texel; 0 for a 4x4 block given in block
        std::array<uint32_t, 4> texels; // row 0, texels 0..3 (every row the same)
        std::array<uint8_t, 16> block;
        std::array<kvTexel, 4> expected;
        // In steps of the 0..255 scale. The block-compressed cases allow 3 instead of 2, as their
        // in-between colours are interpolated.
        int tolerance;
    };

    // Each case's 4x4 texture drawn over the target, point-sampled: its colour, then its
    // alpha replicated, at the centre of each texel of row 0.
    template <size_t N> void CheckFormats(const FormatCase (&cases)[N])
    {
        PlainState();
        Filters(D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE);
        // SELECTARG1 passes the first argument through unchanged, so the diffuse colour has no
        // part in the result.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        for (const FormatCase& c : cases) {
            SCOPED_TRACE(c.name);
            IDirect3DTexture9* texture = MakeTexture(4, 4, 1, 0, c.format);
            ASSERT_NE(texture, nullptr);
            if (c.bytes) {
                // Room for 16 texels of up to 4 bytes, the largest size in the tables.
                uint8_t rows[4 * 16] = {};
                // Texels are written low byte first, the order Direct3D stores them in: the 16-bit
                // texel 0x8410 becomes 0x10, 0x84.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        for (int b = 0; b < c.bytes; ++b)
                            rows[y * 4 * c.bytes + x * c.bytes + b] = uint8_t(c.texels[x] >> (8 * b));
                Fill(texture, 0, rows, 4 * c.bytes, 4);
            } else {
                // A 4x4 texture is a single block, hence one row: 8 bytes for DXT1, 16 for DXT3
                // and DXT5.
                Fill(texture, 0, c.block.data(), c.format == D3DFMT_DXT1 ? 8 : 16, 1);
            }
            device->SetTexture(0, texture);
            // The back buffer has no alpha channel and ReadPixels masks the top byte, so alpha is
            // checked in a second pass that copies it into red, green and blue.
            for (bool alpha : {false, true}) {
                ClearAll(0xFF000000);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | (alpha ? D3DTA_ALPHAREPLICATE : 0));
                DrawTextured(0, 0, 64, 64, 0, 0, 1, 1);
                std::vector<uint32_t> pixels = ReadPixels();
                for (int i = 0; i < 4; ++i) {
                    const kvTexel& e = c.expected[i];
                    uint32_t p = pixels[8 * kvTestSize + 8 + 16 * i];
                    if (alpha)
                        EXPECT_TRUE(kvNear(p, e.a, e.a, e.a, c.tolerance)) << "alpha of texel " << i;
                    else
                        EXPECT_TRUE(kvNear(p, e.r, e.g, e.b, c.tolerance)) << "texel " << i;
                }
            }
            device->SetTexture(0, nullptr);
            texture->Release();
        }
        // Puts back stage 0's default colour setup, texture times diffuse.
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
};

TEST_F(kvD3D9Texture, EveryFormatDecodesToItsDocumentedColours)
{
    // The 8-bit values 0x80 and 0x40 as fractions.
    const float h = 128.0f / 255, q = 64.0f / 255;
    // Each expected channel is its stored bits over the largest value they can hold: R5G6B5's
    // 0x8410 splits into 16, 32 and 16, giving 16/31, 32/63 and 16/31. Channels a format lacks
    // read as 1, such as alpha in R5G6B5 and blue in G16R16. The X8 cases put other values in the
    // unused byte, so reading it as alpha would fail. The two DXT1 cases swap the end colours,
    // since their order chooses between four opaque colours and three plus transparent black.
    const FormatCase cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, {0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFF808080}, {},
         {{{1, 0, 0, h}, {0, 1, 0, 1}, {0, 0, 1, q}, {h, h, h, 1}}}, 2},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, {0x80FF0000, 0x0000FF00, 0x400000FF, 0x00808080}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {h, h, h, 1}}}, 2},
        {"R5G6B5", D3DFMT_R5G6B5, 2, {0xF800, 0x07E0, 0x001F, 0x8410}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {16.0f / 31, 32.0f / 63, 16.0f / 31, 1}}}, 2},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, 2, {0xFF00, 0x00F0, 0x000F, 0x0842}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {8.0f / 15, 4.0f / 15, 2.0f / 15, 1}}}, 2},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, {0x8F00, 0xF0F0, 0x400F, 0xF842}, {},
         {{{1, 0, 0, 8.0f / 15}, {0, 1, 0, 1}, {0, 0, 1, 4.0f / 15}, {8.0f / 15, 4.0f / 15, 2.0f / 15, 1}}}, 2},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, 2, {0xFC00, 0x03E0, 0x801F, 0xC210}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}, {16.0f / 31, 16.0f / 31, 16.0f / 31, 1}}}, 2},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, 2, {0x80E0, 0xFF1C, 0x4003, 0xFF92}, {},
         {{{1, 0, 0, h}, {0, 1, 0, 1}, {0, 0, 1, q}, {4.0f / 7, 4.0f / 7, 2.0f / 3, 1}}}, 2},
        {"R8G8B8", D3DFMT_R8G8B8, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0x408040}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {q, h, q, 1}}}, 2},
        {"X8B8G8R8", D3DFMT_X8B8G8R8, 4, {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00408040}, {},
         {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {q, h, q, 1}}}, 2},
        {"A8B8G8R8", D3DFMT_A8B8G8R8, 4, {0x800000FF, 0xFF00FF00, 0x40FF0000, 0xFF408040}, {},
         {{{1, 0, 0, h}, {0, 1, 0, 1}, {0, 0, 1, q}, {q, h, q, 1}}}, 2},
        {"G16R16", D3DFMT_G16R16, 4, {0xFFFF0000, 0x0000FFFF, 0x80000000, 0x40004000}, {},
         {{{0, 1, 1, 1}, {1, 0, 1, 1}, {0, 32768.0f / 65535, 1, 1}, {16384.0f / 65535, 16384.0f / 65535, 1, 1}}}, 2},
        {"DXT1", D3DFMT_DXT1, 0, {}, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{{1, 0, 0, 1}, {0, 0, 1, 1}, {2.0f / 3, 0, 1.0f / 3, 1}, {1.0f / 3, 0, 2.0f / 3, 1}}}, 3},
        {"DXT1 with transparency", D3DFMT_DXT1, 0, {}, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {{{0, 0, 1, 1}, {1, 0, 0, 1}, {0.5f, 0, 0.5f, 1}, {0, 0, 0, 0}}}, 3},
        {"DXT3", D3DFMT_DXT3, 0, {}, {0x8F, 0x04, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{{1, 0, 0, 1}, {0, 0, 1, 8.0f / 15}, {2.0f / 3, 0, 1.0f / 3, 4.0f / 15}, {1.0f / 3, 0, 2.0f / 3, 0}}}, 3},
        {"DXT5", D3DFMT_DXT5, 0, {}, {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{{1, 0, 0, 1}, {0, 0, 1, 0}, {2.0f / 3, 0, 1.0f / 3, 6.0f / 7}, {1.0f / 3, 0, 2.0f / 3, 1.0f / 7}}}, 3},
    };
    CheckFormats(cases);
}

// The 10-bit formats DDS files carry: two bits of alpha, ten of each colour.
TEST_F(kvD3D9Texture, TenBitFormatsDecodeToTheirColours)
{
    // Ten bits holding 0x200, just over half of the largest value, 1023.
    const float half = 512.0f / 1023;
    // Alpha is the top two bits, so it can be 0, 1/3, 2/3 or 1: 0xBFF00000 starts with binary 10,
    // giving 2/3. The grey texel is the same number in both formats because its three colour
    // fields are equal; the pure red and blue texels tell the two orders apart.
    const FormatCase cases[] = {
        {"A2R10G10B10", D3DFMT_A2R10G10B10, 4, {0xBFF00000, 0xC00FFC00, 0x400003FF, 0x20080200}, {},
         {{{1, 0, 0, 2.0f / 3}, {0, 1, 0, 1}, {0, 0, 1, 1.0f / 3}, {half, half, half, 0}}}, 2},
        {"A2B10G10R10", D3DFMT_A2B10G10R10, 4, {0x800003FF, 0xC00FFC00, 0x7FF00000, 0x20080200}, {},
         {{{1, 0, 0, 2.0f / 3}, {0, 1, 0, 1}, {0, 0, 1, 1.0f / 3}, {half, half, half, 0}}}, 2},
    };
    CheckFormats(cases);
}
TEST_F(kvD3D9Texture, AddressModesWrapClampMirrorAndBorder)
{
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    IDirect3DTexture9* texture = MakeTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8);
    Fill(texture, 0, texels, 8, 1);
    PlainState();
    Filters(D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE);
    device->SetTexture(0, texture);
    // Blue appears in neither texel, so a border sample cannot pass for a texture sample.
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF0000FF);
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR, D3DTADDRESS_BORDER};
    for (DWORD mode : modes) {
        SCOPED_TRACE(::testing::Message() << "address mode " << mode);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
        ClearAll(0xFF000000);
        // u runs from -1 to 2, which lays three texture widths across the 64 pixels, the middle
        // one inside 0..1.
        DrawTextured(0, 0, 64, 64, -1, 0, 2, 1);
        std::vector<uint32_t> pixels = ReadPixels();
        // Half a texture width is about 10.7 pixels. These columns take one sample from each of
        // the six halves, at least three pixels from a colour change.
        for (int x : {5, 14, 27, 37, 47, 58}) {
            // Column 14 gives u = -0.34: wrap moves it to 0.66 (green), clamp to 0 (red), mirror
            // to 0.34 (red), and border shows blue.
            float u = -1 + 3.0f * float(x) / 64;
            float t = u;
            uint32_t expected;
            if (mode == D3DTADDRESS_WRAP)
                t = u - std::floor(u);
            else if (mode == D3DTADDRESS_CLAMP)
                t = std::fmin(std::fmax(u, 0.0f), 0.999f);
            else if (mode == D3DTADDRESS_MIRROR)
                t = u < 0 ? -u : u > 1 ? 2 - u : u;
            // Within 0..1 border mode samples normally, with t left equal to u.
            if (mode == D3DTADDRESS_BORDER && (u < 0 || u > 1))
                expected = 0x0000FF;
            else
                expected = t < 0.5f ? 0xFF0000 : 0x00FF00;
            EXPECT_EQ(pixels[32 * kvTestSize + x], expected) << "u " << u;
        }
    }
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(kvD3D9Texture, PointAndLinearFiltering)
{
    const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    IDirect3DTexture9* texture = MakeTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8);
    Fill(texture, 0, texels, 8, 1);
    PlainState();
    device->SetTexture(0, texture);
    // Clamping makes the outer quarters blend the edge texel with itself. Wrapping would mix in
    // the opposite texel, turning column 8 grey instead of black.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)}) {
        SCOPED_TRACE(filter == D3DTEXF_POINT ? "point" : "linear");
        Filters(filter, filter, D3DTEXF_NONE);
        ClearAll(0xFF000000);
        DrawTextured(0, 0, 64, 64, 0, 0, 1, 1);
        std::vector<uint32_t> pixels = ReadPixels();
        for (int x : {8, 20, 24, 28, 32, 36, 44, 56}) {
            // Texel centres at u = 0.25 and 0.75; pixel centres at u = x / 64.
            float t = float(x) / 64 * 2 - 0.5f;
            // For linear filtering t is the weight of the white texel: 0 up to column 16, 0.25 at
            // column 24, 0.5 at column 32 and 1 from column 48. Point filtering switches at u =
            // 0.5, which belongs to the right texel.
            float e = filter == D3DTEXF_POINT ? (float(x) / 64 < 0.5f ? 0.0f : 1.0f) : std::fmin(std::fmax(t, 0.0f), 1.0f);
            EXPECT_TRUE(kvNear(pixels[32 * kvTestSize + x], e, e, e)) << "x " << x;
        }
    }
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(kvD3D9Texture, MipLevelsGivenAndGenerated)
{
    PlainState();
    Filters(D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT);
    // Three levels, each one colour: a quad of 4, 2 and 1 pixels shows levels 0, 1 and 2.
    IDirect3DTexture9* chain = MakeTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8);
    // 4x4, 2x2 and 1x1.
    ASSERT_EQ(chain->GetLevelCount(), 3u);
    const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT level = 0; level < 3; ++level) {
        const int size = 4 >> level;
        std::vector<uint32_t> texels(size_t(size * size), colours[level]);
        Fill(chain, level, texels.data(), size * 4, size);
    }
    device->SetTexture(0, chain);
    ClearAll(0xFF000000);
    DrawTextured(0, 0, 4, 4, 0, 0, 1, 1);
    // Four texels across two pixels is a ratio of 2, whose base-2 logarithm selects level 1; the
    // next quad's ratio of 4 selects level 2. The half-pixel corners put pixel centres inside the
    // quad, so this one covers exactly pixels 10 and 11, and the next one just pixel 20.
    DrawTextured(9.5f, 9.5f, 11.5f, 11.5f, 0, 0, 1, 1);
    DrawTextured(19.5f, 19.5f, 20.5f, 20.5f, 0, 0, 1, 1);
    std::vector<uint32_t> pixels = ReadPixels();
    EXPECT_EQ(pixels[1 * kvTestSize + 1], 0xFF0000u);
    EXPECT_EQ(pixels[10 * kvTestSize + 10], 0x00FF00u);
    EXPECT_EQ(pixels[20 * kvTestSize + 20], 0x0000FFu);

    chain->Release();
}

// A generated chain: level 0 as given, the 1x1 level the mean of a red and black checker,
// for a format the filter takes as stored (ARGB and RGBA byte orders: a swapped order shows
// as blue), one decoded to ARGB first, and one GL generates itself.
TEST_F(kvD3D9Texture, GeneratedChainsAverageLevelZero)
{
    // red and black are texels already packed in the case's format, opaque where it has alpha.
    struct ChainCase {
        const char* name;
        D3DFORMAT format;
        int bytes;
        uint32_t red, black;
        bool optional; // a device may not have it (Wine has no A8R3G3B2)
    };
    const ChainCase cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0xFFFF0000, 0xFF000000, false},
        {"A8B8G8R8", D3DFMT_A8B8G8R8, 4, 0xFF0000FF, 0xFF000000, false},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, 2, 0xFFE0, 0xFF00, true},
        {"R5G6B5", D3DFMT_R5G6B5, 2, 0xF800, 0x0000, false},
    };
    PlainState();
    Filters(D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT);
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* generated = nullptr;
        // Calls CreateTexture directly, not MakeTexture, because a refusal is acceptable for an
        // optional format and should skip the case.
        if (FAILED(device->CreateTexture(4, 4, 0, D3DUSAGE_AUTOGENMIPMAP, c.format, D3DPOOL_MANAGED, &generated,
                                         nullptr))) {
            EXPECT_TRUE(c.optional);
            continue;
        }
        // An automatically generated chain reports just its top level, as the application cannot
        // reach the levels below it.
        ASSERT_EQ(generated->GetLevelCount(), 1u);
        uint8_t checker[16 * 4];
        // Texels whose column and row add up to an odd number are black: eight of each colour, so
        // the mean is half red.
        for (int i = 0; i < 16; ++i)
            for (int b = 0; b < c.bytes; ++b)
                checker[i * c.bytes + b] = uint8_t((((i % 4) + (i / 4)) % 2 ? c.black : c.red) >> (8 * b));
        Fill(generated, 0, checker, 4 * c.bytes, 4);
        generated->GenerateMipSubLevels();
        device->SetTexture(0, generated);
        ClearAll(0xFF000000);
        DrawTextured(0, 0, 4, 4, 0, 0, 1, 1);
        // One pixel for four texels selects the 1x1 level, while the quad before it shows level 0
        // at full size.
        DrawTextured(19.5f, 19.5f, 20.5f, 20.5f, 0, 0, 1, 1);
        const std::vector<uint32_t> pixels = ReadPixels();
        EXPECT_EQ(pixels[0], 0xFF0000u);
        EXPECT_EQ(pixels[1], 0x000000u);
        // Half of 255 is not a whole number, so the tolerance absorbs the rounding.
        EXPECT_TRUE(kvNear(pixels[20 * kvTestSize + 20], 0.5f, 0, 0));
        device->SetTexture(0, nullptr);
        generated->Release();
    }
}

TEST_F(kvD3D9Texture, MoreLevelsThanTheChainAreRefused)
{
    // Three levels for 4 x 4, four for 8 x 2.
    IDirect3DTexture9* tooMany = nullptr;
    // A full chain halves the longer side until it reaches 1: 4, 2, 1 here, and 8x2, 4x1, 2x1, 1x1
    // for the next call. Both ask for one level more than that.
    EXPECT_EQ(device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tooMany, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 2, 5, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tooMany, nullptr), D3DERR_INVALIDCALL);
    // A refused call must leave the pointer null, so there is nothing to release.
    ASSERT_EQ(tooMany, nullptr);
    // Exactly the full count is accepted, which pins the limit from the other side.
    IDirect3DTexture9* whole = MakeTexture(8, 2, 4, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetLevelCount(), 4u);
    whole->Release();
}

} // namespace
