// Vertex blending: 1 to 3 stored weights (the last matrix takes 1 minus their sum), with
// indices from D3DFVF_LASTBETA_UBYTE4 into the 256-matrix palette, or without indices
// from the first world matrices.
#include "kvD3D9TestDevice.h"

namespace {

// Draws single triangles through Direct3D 9 vertex blending and checks where they land. The first
// test loads 256 world matrices, blends each corner in plain arithmetic to predict its screen
// position, then packs the same corners into the byte layout the FVF describes and draws them. The
// second draws a format that carries a weight while blending is off, and reads two pixels to see
// that the weight changed nothing.
struct kvBlendVertex {
    float x, y, z;
    float weights[3];
    uint8_t indices[4];
    D3DCOLOR colour;
};

TEST_F(kvD3D9Device, BlendedPositionsFollowTheirWeightsAndPalette)
{
    struct Case {
        const char* name;
        int weights;     // stored in the vertex
        DWORD blend;     // D3DRS_VERTEXBLEND
        bool indexed;
    };
    const Case cases[] = {
        {"one weight, indexed", 1, D3DVBF_1WEIGHTS, true},
        {"two weights, indexed", 2, D3DVBF_2WEIGHTS, true},
        {"three weights, indexed", 3, D3DVBF_3WEIGHTS, true},
        {"one weight, world matrices 0 and 1", 1, D3DVBF_1WEIGHTS, false},
    };
    // Palette entries far apart, each a different shift and scale.
    D3DMATRIX palette[256];
    // The moduli 7, 5, 11 and 13 share no factor, so no two of the 256 entries are equal and a
    // wrong index picks a different matrix. Entry 200 scales by 0.9 and 0.6 and shifts by -0.15
    // and -0.04.
    for (int i = 0; i < 256; ++i)
        palette[i] = kvMatrixMultiply(kvMatrixScaling(0.5f + float(i % 7) * 0.1f, 0.6f + float(i % 5) * 0.1f, 1),
                                      kvMatrixTranslation(float(i % 11) * 0.05f - 0.25f, float(i % 13) * 0.04f - 0.24f, 0));
    const D3DMATRIX identity = kvMatrixIdentity();
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    for (int i = 0; i < 256; ++i)
        device->SetTransform(D3DTS_WORLDMATRIX(i), &palette[i]);
    PlainState();
    // The palette is a software-processing feature on most hardware: blend as the skinned
    // objects do.
    device->SetSoftwareVertexProcessing(TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t sets[3][4] = {{200, 17, 255, 3}, {9, 128, 64, 31}, {77, 250, 1, 140}};
        const float weightSets[3][3] = {{0.6f, 0.3f, 0.05f}, {0.25f, 0.5f, 0.125f}, {0.9f, 0.05f, 0.02f}};
        const float corners[3][2] = {{-0.8f, -0.7f}, {0.0f, 0.9f}, {0.85f, -0.6f}};
        kvBlendVertex v[3];
        kvScreenPoint screen[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = {corners[k][0], corners[k][1], 0.5f, {0, 0, 0}, {0, 0, 0, 0}, 0xFF00FF00};
            float left = 1;
            float px = 0, py = 0;
            for (int m = 0; m <= c.weights; ++m) {
                // The extra pass at m == c.weights takes what the stored weights leave of 1: for
                // corner 0 with two weights, 0.6 and 0.3 leave about 0.1 for the third matrix.
                // That remainder is not written to the vertex.
                const float w = m < c.weights ? weightSets[k][m] : left;
                const int index = c.indexed ? sets[k][m] : m;
                if (m < c.weights)
                    v[k].weights[m] = w;
                left -= w;
                kvVec4 p = kvTransform(palette[index], v[k].x, v[k].y, v[k].z);
                px += w * p.x;
                py += w * p.y;
            }
            for (int m = 0; m < 4; ++m)
                v[k].indices[m] = sets[k][m];
            // Clip space to a 64 x 64 picture with y pointing down: (0, 0) becomes (32, 32).
            screen[k] = {(px + 1) * 32, (1 - py) * 32};
        }
        // Pack the vertex as its format lays it out: position, the stored weights, the
        // four index bytes (indexed formats only), the colour.
        const int betas = c.indexed ? c.weights + 1 : c.weights;
        // The D3DFVF_XYZB codes step by 2 per beta, and the four index bytes count as one more
        // beta. Three weights with indices make 4 betas, so XYZB4 and a stride of 12 + 16 + 4 =
        // 32; one weight without indices gives XYZB1 and 20.
        const DWORD position = DWORD(D3DFVF_XYZB1 + 2 * (betas - 1));
        const DWORD fvf = position | D3DFVF_DIFFUSE | (c.indexed ? D3DFVF_LASTBETA_UBYTE4 : 0);
        const int stride = 12 + 4 * betas + 4;
        std::vector<uint8_t> bytes(size_t(3 * stride));
        for (int k = 0; k < 3; ++k) {
            uint8_t* out = bytes.data() + k * stride;
            std::memcpy(out, &v[k].x, 12);
            std::memcpy(out + 12, v[k].weights, size_t(4 * c.weights));
            if (c.indexed)
                std::memcpy(out + 12 + 4 * c.weights, v[k].indices, 4);
            std::memcpy(out + 12 + 4 * betas, &v[k].colour, 4);
        }
        ClearAll(0xFF000000);
        device->SetFVF(fvf);
        device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, c.indexed);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, bytes.data(), UINT(stride)), D3D_OK);
        ExpectGreenTriangle(screen);
    }
    // The last case leaves one-weight blending switched on, so it has to be turned off here.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetSoftwareVertexProcessing(FALSE);
}

TEST_F(kvD3D9Device, BlendingOffUsesTheWorldMatrixAlone)
{
    // A blended vertex format with D3DVBF_DISABLE is drawn with D3DTS_WORLD only.
    const D3DMATRIX identity = kvMatrixIdentity(), world = kvMatrixTranslation(0.5f, 0, 0), other = kvMatrixTranslation(-2, 0, 0);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &world);
    // Were the weight of 0.1 applied, x would shift by 0.1 * 0.5 + 0.9 * -2 = -1.75 and the
    // triangle would leave the screen.
    device->SetTransform(D3DTS_WORLD1, &other);
    PlainState();
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    struct Vertex {
        float x, y, z, w0;
        D3DCOLOR colour;
    };
    const Vertex v[3] = {{-0.3f, -0.3f, 0.5f, 0.1f, 0xFF00FF00}, {0, 0.3f, 0.5f, 0.1f, 0xFF00FF00}, {0.3f, -0.3f, 0.5f, 0.1f, 0xFF00FF00}};
    ClearAll(0xFF000000);
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
    // The shift of 0.5 centres the triangle on column (0.5 + 1) * 32 = 48; without it the centre
    // would be column 32.
    EXPECT_EQ(Pixel(48, 34), 0x00FF00u);
    EXPECT_EQ(Pixel(32, 34), 0u);
}

} // namespace
