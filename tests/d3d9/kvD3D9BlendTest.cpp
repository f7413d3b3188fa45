// Blend factors and operations, alpha-test comparisons and texture stage operations.
#include "kvD3D9TestDevice.h"

#include <algorithm>

namespace {

// Channels as fractions of 1, so that a factor and a colour multiply without rescaling.
struct kvRgba {
    float r, g, b, a;
};

// Direct3D's blend factor for source colour s and destination colour d.
kvRgba kvFactor(DWORD factor, kvRgba s, kvRgba d)
{
    switch (factor) {
    case D3DBLEND_ZERO: return {0, 0, 0, 0};
    case D3DBLEND_ONE: return {1, 1, 1, 1};
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
    case D3DBLEND_SRCALPHA: return {s.a, s.a, s.a, s.a};
    case D3DBLEND_INVSRCALPHA: return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
    case D3DBLEND_DESTALPHA: return {d.a, d.a, d.a, d.a};
    case D3DBLEND_INVDESTALPHA: return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
    case D3DBLEND_DESTCOLOR: return d;
    case D3DBLEND_INVDESTCOLOR: return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
    // Takes every value not listed above. The colour factor is the smaller of source alpha and
    // what is left of destination alpha, so an opaque destination gives 0, while the alpha factor
    // is always 1.
    default: {
        float f = std::min(s.a, 1 - d.a); // D3DBLEND_SRCALPHASAT
        return {f, f, f, 1};
    }
    }
}

// s and d come in already multiplied by their factors. The result is not clamped: with both
// factors one, green gives 281/255 for an add and -25/255 for source minus destination. Min and
// max do not come here, because they ignore the factors.
float kvBlendOp(DWORD op, float s, float d)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return s - d;
    case D3DBLENDOP_REVSUBTRACT: return d - s;
    default: return s + d;
    }
}

TEST_F(kvD3D9Device, BlendFactorsAndOperations)
{
    struct Case {
        DWORD src, dst, op;
    };
    std::vector<Case> cases;
    const DWORD factors[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,        D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,
                             D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA,  D3DBLEND_INVDESTALPHA,
                             D3DBLEND_DESTCOLOR,   D3DBLEND_INVDESTCOLOR};
    // Ten source factors with four destination factors under add make 40 cases. The loop below
    // adds four with both factors one, so the operation alone decides the result.
    for (DWORD src : factors)
        for (DWORD dst : {DWORD(D3DBLEND_ZERO), DWORD(D3DBLEND_ONE), DWORD(D3DBLEND_INVSRCALPHA), DWORD(D3DBLEND_SRCCOLOR)})
            cases.push_back({src, dst, D3DBLENDOP_ADD});
    for (DWORD op : {DWORD(D3DBLENDOP_SUBTRACT), DWORD(D3DBLENDOP_REVSUBTRACT), DWORD(D3DBLENDOP_MIN), DWORD(D3DBLENDOP_MAX)})
        cases.push_back({D3DBLEND_ONE, D3DBLEND_ONE, op});
    // The destination is X8R8G8B8: it has no alpha, so destination alpha reads as 1.
    const D3DCOLOR destColor = D3DCOLOR_ARGB(255, 51, 153, 204), srcColor = D3DCOLOR_ARGB(102, 230, 128, 26);
    // These repeat the channels of srcColor and must change with it. The alpha of 102/255 is 0.4,
    // so a mix-up of alpha and its inverse, 0.6, shows in the result.
    const kvRgba s8 = {230.0f / 255, 128.0f / 255, 26.0f / 255, 102.0f / 255};
    PlainState();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "src " << c.src << " dst " << c.dst << " op " << c.op);
        // Blending is on for the draw alone, so a case starts from plain destColor and not from a
        // mix with the case before.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        ClearAll(destColor);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dst);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        DrawRect(16, 16, 48, 48, srcColor);
        kvRgba d8 = {51.0f / 255, 153.0f / 255, 204.0f / 255, 1};
        // With source alpha and inverse source alpha under add, red becomes 230 * 0.4 + 51 * 0.6 =
        // 122.6 of 255.
        kvRgba fs = kvFactor(c.src, s8, d8), fd = kvFactor(c.dst, s8, d8);
        float e[3];
        const float sv[3] = {s8.r, s8.g, s8.b}, dv[3] = {d8.r, d8.g, d8.b};
        const float fsv[3] = {fs.r, fs.g, fs.b}, fdv[3] = {fd.r, fd.g, fd.b};
        for (int i = 0; i < 3; ++i) {
            if (c.op == D3DBLENDOP_MIN)
                e[i] = std::min(sv[i], dv[i]);
            else if (c.op == D3DBLENDOP_MAX)
                e[i] = std::max(sv[i], dv[i]);
            else
                e[i] = kvBlendOp(c.op, sv[i] * fsv[i], dv[i] * fdv[i]);
        }
        EXPECT_TRUE(kvNear(Pixel(32, 32), e[0], e[1], e[2]));
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

TEST_F(kvD3D9Device, AlphaTestComparesWithTheReference)
{
    const DWORD funcs[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                           D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    // References one below, equal and one above tell strict comparisons from inclusive ones: at a
    // reference of 128 less fails and less-equal passes.
    const int alpha = 128;
    PlainState();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (DWORD func : funcs)
        for (int ref : {alpha - 1, alpha, alpha + 1}) {
            SCOPED_TRACE(::testing::Message() << "func " << func << " ref " << ref);
            // D3DCMP_NEVER appears in no term, so it leaves pass false.
            bool pass = func == D3DCMP_ALWAYS || (func == D3DCMP_LESS && alpha < ref) ||
                        (func == D3DCMP_EQUAL && alpha == ref) || (func == D3DCMP_LESSEQUAL && alpha <= ref) ||
                        (func == D3DCMP_GREATER && alpha > ref) || (func == D3DCMP_NOTEQUAL && alpha != ref) ||
                        (func == D3DCMP_GREATEREQUAL && alpha >= ref);
            ClearAll(0xFF000000);
            device->SetRenderState(D3DRS_ALPHAFUNC, func);
            device->SetRenderState(D3DRS_ALPHAREF, DWORD(ref));
            DrawRect(16, 16, 48, 48, D3DCOLOR_ARGB(alpha, 0, 255, 0));
            // A rejected pixel keeps the cleared black. A passing one shows full green in spite of
            // alpha 128, since alpha decides the test here and blends nothing.
            EXPECT_EQ(Pixel(32, 32), pass ? 0x00FF00u : 0u);
        }
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

TEST_F(kvD3D9Device, TextureStageOperations)
{
    struct Case {
        DWORD op, arg1, arg2;
        float r, g, b;
    };
    // Texture (0.8, 0.4, 0.2, alpha 0.5); diffuse (0.5, 0.5, 1.0, alpha 0.25); factor (0.25, 0.5, 0.75).
    const float t[3] = {0.8f, 0.4f, 0.2f}, d[3] = {0.5f, 0.5f, 1.0f};
    // Expected values are left unclamped: add gives 1.3 for red and subtract -0.8 for blue. The
    // texture-alpha blend weights the first argument by alpha and the second by the rest, 0.5 *
    // 0.8 + 0.5 * 0.5 = 0.65 for red; the diffuse one gives 0.25 * 0.8 + 0.75 * 0.5 = 0.575.
    const Case cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, t[0], t[1], t[2]},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, d[0], d[1], d[2]},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, t[0] * d[0], t[1] * d[1], t[2] * d[2]},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 2 * t[0] * d[0], 2 * t[1] * d[1], 2 * t[2] * d[2]},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, t[0] + d[0], t[1] + d[1], t[2] + d[2]},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, t[0] + d[0] - 0.5f, t[1] + d[1] - 0.5f, t[2] + d[2] - 0.5f},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, t[0] - d[0], t[1] - d[1], t[2] - d[2]},
        {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0.5f * t[0] + 0.5f * d[0], 0.5f * t[1] + 0.5f * d[1],
         0.5f * t[2] + 0.5f * d[2]},
        {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0.25f * t[0] + 0.75f * d[0], 0.25f * t[1] + 0.75f * d[1],
         0.25f * t[2] + 0.75f * d[2]},
        {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_TFACTOR, (1 - t[0]) * 0.25f, (1 - t[1]) * 0.5f,
         (1 - t[2]) * 0.75f},
        {D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE, 0.25f, 0.25f, 0.25f},
    };
    // One texel, so filtering and coordinates cannot change the colour sampled.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(locked.pBits) = D3DCOLOR_ARGB(128, 204, 102, 51);
    texture->UnlockRect(0);
    PlainState();
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(255, 64, 128, 191));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " args " << c.arg1 << ", " << c.arg2);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        ClearAll(0xFF000000);
        // All four corners carry the same diffuse colour and texture coordinate, so nothing varies
        // across the 64 by 64 square and one pixel speaks for it.
        const kvRhwTex v[4] = {{0, 0, 0.5f, 1, D3DCOLOR_ARGB(64, 128, 128, 255), 0.5f, 0.5f},
                               {64, 0, 0.5f, 1, D3DCOLOR_ARGB(64, 128, 128, 255), 0.5f, 0.5f},
                               {0, 64, 0.5f, 1, D3DCOLOR_ARGB(64, 128, 128, 255), 0.5f, 0.5f},
                               {64, 64, 0.5f, 1, D3DCOLOR_ARGB(64, 128, 128, 255), 0.5f, 0.5f}};
        device->SetFVF(kvRhwTexFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        // The 8-bit inputs only approach the round numbers: 128/255 stands for 0.5, which makes
        // red 0.803 instead of 0.8 under modulate-2x. An exact comparison would fail.
        EXPECT_TRUE(kvNear(Pixel(32, 32), c.r, c.g, c.b, 3));
    }
    // These are Direct3D's defaults for stage 0.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // The device holds a reference to a bound texture, so it is unbound first and the Release then
    // lets it go.
    device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace
