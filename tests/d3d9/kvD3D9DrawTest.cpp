// Clears, viewports, transforms, pre-transformed pixel centres, primitive types, culling
// and depth, against Direct3D 9's documented pipeline and rasterization rules.
#include "kvD3D9TestDevice.h"

#include <algorithm>

namespace {

// Opaque A8R8G8B8 values. Pixels read back are compared with the alpha byte zero, so kvGreen is
// expected as 0x00FF00.
constexpr D3DCOLOR kvRed = 0xFFFF0000, kvGreen = 0xFF00FF00, kvBlue = 0xFF0000FF, kvBlack = 0xFF000000;

// Each case paints the whole target red, clears part of it to blue and probes pixels on both sides
// of the expected border. A probe that is not blue must still be red, so a clear that reaches too
// far fails as surely as one that falls short.
TEST_F(kvD3D9Device, ClearFillsTheViewportOrItsRectangles)
{
    struct Case {
        const char* name;
        D3DVIEWPORT9 viewport;
        std::vector<D3DRECT> rects;
        struct Probe {
            int x, y;
            bool cleared;
        };
        std::vector<Probe> probes;
    };
    // Right and bottom borders are exclusive. The viewport at 8 with size 16 covers 8 to 23, so 23
    // is cleared and 24 is not; the rectangle 0 to 8 ends at pixel 7. In the last case 16 to 48 is
    // cut by the 32-pixel viewport to 16 to 31, which leaves (40, 40) red.
    const Case cases[] = {
        {"viewport", {8, 8, 16, 16, 0, 1}, {}, {{10, 10, true}, {23, 23, true}, {4, 4, false}, {24, 24, false}}},
        {"rectangles", {0, 0, 64, 64, 0, 1}, {{0, 0, 8, 8}, {32, 32, 40, 40}},
         {{7, 7, true}, {8, 8, false}, {35, 35, true}, {40, 40, false}}},
        {"rectangle clipped to viewport", {0, 0, 32, 32, 0, 1}, {{16, 16, 48, 48}},
         {{20, 20, true}, {31, 31, true}, {40, 40, false}, {10, 10, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The red goes down before the viewport is narrowed, because Clear never reaches outside
        // the current viewport.
        ClearAll(kvRed);
        ASSERT_EQ(device->SetViewport(&c.viewport), D3D_OK);
        // Direct3D 9 wants a null pointer together with a count of 0, which means the whole
        // viewport. An empty vector's data() need not be null, so the pointer is chosen
        // explicitly.
        ASSERT_EQ(device->Clear(DWORD(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(), D3DCLEAR_TARGET,
                                kvBlue, 1.0f, 0),
                  D3D_OK);
        std::vector<uint32_t> pixels = ReadPixels();
        for (const auto& probe : c.probes)
            EXPECT_EQ(pixels[probe.y * kvTestSize + probe.x], probe.cleared ? 0x0000FFu : 0xFF0000u)
                << "at " << probe.x << ", " << probe.y;
    }
}

// The device draws one triangle through its transform states, while the test multiplies the same
// matrices and projects the same vertices on the CPU. The drawn pixels must match those projected
// corners, so both sides have to use the same matrix order and viewport.
TEST_F(kvD3D9Device, TransformsPlaceVerticesWhereDirect3DMapsThem)
{
    struct Case {
        const char* name;
        D3DMATRIX world, view, projection;
        D3DVIEWPORT9 viewport;
    };
    const float pi = 3.14159265f;
    // The vertices have z 0.2, which the camera translations move to 3.2 and 2.7, well between the
    // planes at 0.5 and 10, so nothing is clipped in depth. The last case uses the aspect 32 / 40
    // to match its 32 x 40 viewport.
    const Case cases[] = {
        {"identity", kvMatrixIdentity(), kvMatrixIdentity(), kvMatrixIdentity(), {0, 0, 64, 64, 0, 1}},
        {"world scale and translation", kvMatrixMultiply(kvMatrixScaling(0.5f, 1.5f, 1), kvMatrixTranslation(0.3f, -0.2f, 0)),
         kvMatrixIdentity(), kvMatrixIdentity(), {0, 0, 64, 64, 0, 1}},
        {"rotation, camera and perspective", kvMatrixRotationZ(pi / 6), kvMatrixTranslation(0.2f, 0.1f, 3),
         kvMatrixPerspective(pi / 3, 1, 0.5f, 10), {0, 0, 64, 64, 0, 1}},
        {"perspective in a viewport", kvMatrixRotationZ(-pi / 5), kvMatrixTranslation(-0.1f, 0, 2.5f),
         kvMatrixPerspective(pi / 2, 32.0f / 40.0f, 0.5f, 10), {16, 8, 32, 40, 0, 1}},
    };
    // Bottom left, top, bottom right: clockwise on the screen. The rotations and positive scales
    // of the cases keep that winding, so culling counter-clockwise faces would not remove it.
    const kvXyzColor triangle[3] = {{-0.6f, -0.5f, 0.2f, kvGreen}, {0.1f, 0.7f, 0.2f, kvGreen}, {0.7f, -0.3f, 0.2f, kvGreen}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof triangle, D3DUSAGE_WRITEONLY, kvXyzColorFvf, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, triangle, sizeof triangle);
    vb->Unlock();
    PlainState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAll(kvBlack);
        device->SetTransform(D3DTS_WORLD, &c.world);
        device->SetTransform(D3DTS_VIEW, &c.view);
        device->SetTransform(D3DTS_PROJECTION, &c.projection);
        // Set after the clear, so that in the last case the area around the small viewport is
        // black too.
        device->SetViewport(&c.viewport);
        device->SetFVF(kvXyzColorFvf);
        device->SetStreamSource(0, vb, 0, sizeof triangle[0]);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        // Direct3D treats a vertex as a row vector multiplied from the left, so the product runs
        // world, view, projection. Any other order would project to different corners once the
        // view or projection is not the identity.
        const D3DMATRIX wvp = kvMatrixMultiply(kvMatrixMultiply(c.world, c.view), c.projection);
        kvScreenPoint screen[3];
        for (int i = 0; i < 3; ++i)
            screen[i] = kvProject(wvp, c.viewport, triangle[i].x, triangle[i].y, triangle[i].z);
        ExpectGreenTriangle(screen);
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Draws squares whose corners lie on the diagonal, so that the pixels (i, i) test the horizontal
// and the vertical rule at once.
TEST_F(kvD3D9Device, PretransformedPixelCentresLieOnIntegerCoordinates)
{
    struct Case {
        float x0, x1;
        int firstCovered, lastCovered;
    };
    // A Direct3D 9 pixel is covered when its centre, at integer coordinates, is inside.
    const Case cases[] = {{0.4f, 2.4f, 1, 2}, {0.6f, 1.6f, 1, 1}, {2.6f, 5.4f, 3, 5}, {0.0f, 64.0f, 0, 63}};
    PlainState();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << " .. " << c.x1);
        ClearAll(kvBlack);
        DrawRect(c.x0, c.x0, c.x1, c.x1, kvGreen);
        std::vector<uint32_t> pixels = ReadPixels();
        // Eight diagonal pixels are enough to see both borders of the small squares.
        for (int i = 0; i < 8 && i < kvTestSize; ++i) {
            bool covered = i >= c.firstCovered && i <= c.lastCovered;
            EXPECT_EQ(pixels[i * kvTestSize + i] == 0x00FF00u, covered) << "pixel " << i;
        }
        // The loop ends at pixel 7, so for the square from 0 to 64 this is the check that reaches
        // pixel 63.
        EXPECT_EQ(pixels[c.lastCovered * kvTestSize + c.lastCovered], 0x00FF00u);
    }
}

TEST_F(kvD3D9Device, PrimitiveTypesFromBuffersAndMemory)
{
    PlainState();
    // A line list along row 10 lights that row only (the line passes through the centres).
    ClearAll(kvBlack);
    const kvRhwColor line[2] = {{4, 10, 0.5f, 1, kvGreen}, {60, 10, 0.5f, 1, kvGreen}};
    device->SetFVF(kvRhwColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof line[0]), D3D_OK);
    // Drawing from memory leaves stream 0 unset.
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
    // The pointer started out as 1, so finding null proves that the call wrote it and that the
    // draw had cleared the stream.
    EXPECT_EQ(stream, nullptr);
    std::vector<uint32_t> pixels = ReadPixels();
    EXPECT_EQ(pixels[10 * kvTestSize + 30], 0x00FF00u);
    // The neighbouring rows must stay black: a line shifted by half a pixel or drawn thicker would
    // show here.
    EXPECT_EQ(pixels[9 * kvTestSize + 30], 0u);
    EXPECT_EQ(pixels[11 * kvTestSize + 30], 0u);

    // Indexed quads (4 vertices, indices 0 1 2 2 1 3 each) from an index buffer.
    ClearAll(kvBlack);
    // A red quad over 0 to 16 and a blue one over 32 to 48, with a gap between them that the probe
    // at (24, 24) expects to stay black.
    const kvRhwColor quads[8] = {{0, 0, 0.5f, 1, kvRed},    {16, 0, 0.5f, 1, kvRed},   {0, 16, 0.5f, 1, kvRed},
                                 {16, 16, 0.5f, 1, kvRed},  {32, 32, 0.5f, 1, kvBlue}, {48, 32, 0.5f, 1, kvBlue},
                                 {32, 48, 0.5f, 1, kvBlue}, {48, 48, 0.5f, 1, kvBlue}};
    // Both triangles of a quad wind clockwise on the screen, so the two halves share the same fate
    // under any cull mode.
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quads, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kvRhwColorFvf,
                                         D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Discard is only valid on a dynamic buffer, hence the usage flag at its creation. The old
    // contents are given up, so all eight vertices are written.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, quads, sizeof quads);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetStreamSource(0, vb, 0, sizeof quads[0]);
    device->SetIndices(ib);
    // Base vertex 0, lowest index 0, 8 vertices, start index 0, 4 triangles: all 12 indices, hence
    // both quads.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), D3D_OK);
    pixels = ReadPixels();
    EXPECT_EQ(pixels[8 * kvTestSize + 8], 0xFF0000u);
    EXPECT_EQ(pixels[40 * kvTestSize + 40], 0x0000FFu);
    EXPECT_EQ(pixels[24 * kvTestSize + 24], 0u);
    // A second buffer drawn with the same indices (as text lines share the quad indices).
    IDirect3DVertexBuffer9* second = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quads, D3DUSAGE_WRITEONLY, kvRhwColorFvf, D3DPOOL_DEFAULT, &second, nullptr),
              D3D_OK);
    ASSERT_EQ(second->Lock(0, 0, &data, 0), D3D_OK);
    kvRhwColor* moved = static_cast<kvRhwColor*>(data);
    std::memcpy(moved, quads, sizeof quads);
    for (int i = 0; i < 8; ++i) {
        // Shifts the second quad from 32 to 48 over to 48 to 64, so that its centre becomes (56,
        // 40), clear of the blue quad.
        moved[i].x += 16;
        moved[i].color = kvGreen;
    }
    second->Unlock();
    device->SetStreamSource(0, second, 0, sizeof quads[0]);
    // Starting at index 6, two triangles read 4 5 6 6 5 7, the second quad alone. There is no
    // clear in between, so the blue quad from the first buffer must still be visible.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 6, 2), D3D_OK);
    EXPECT_EQ(Pixel(56, 40), 0x00FF00u);
    EXPECT_EQ(Pixel(40, 40), 0x0000FFu) << "first six indices not drawn again";
    // The refused draws below count against this buffer of 8 vertices: a triangle starting at
    // vertex 6 would need vertex 8, one past the last.
    device->SetStreamSource(0, vb, 0, sizeof quads[0]);
    second->Release();
    // A draw that would read past the vertices is refused, also where the vertex numbers
    // wrap around 32 bits, and so is one of more primitives than the caps allow.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1), D3DERR_INVALIDCALL);
    // 0xFFFFFFFE + 3 wraps to 1 in 32 bits, so an end computed without widening would seem to lie
    // within the 8 vertices.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFEu, 1), D3DERR_INVALIDCALL);
    // 0x55555556 * 3 is 0x100000002, which wraps to 2 in 32 bits and would pass a plain range
    // check.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556u), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    ib->Release();
    vb->Release();
}

// Indexed draws are checked against the stream, from the indices of the drawn range alone
// and from the buffer's current contents (the layer summarises them once per Lock).
TEST_F(kvD3D9Device, IndexedDrawsAreCheckedAgainstTheStream)
{
    PlainState();
    // Only the number of vertices matters here, as the test judges return codes and reads no
    // pixels: valid vertex numbers are 0 to 7.
    const kvRhwColor quad[8] = {{0, 0, 0.5f, 1, kvRed},  {8, 0, 0.5f, 1, kvRed},  {0, 8, 0.5f, 1, kvRed},
                                {8, 8, 0.5f, 1, kvRed},  {8, 8, 0.5f, 1, kvRed},  {16, 8, 0.5f, 1, kvRed},
                                {8, 16, 0.5f, 1, kvRed}, {16, 16, 0.5f, 1, kvRed}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, kvRhwColorFvf, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    device->SetFVF(kvRhwColorFvf);
    device->SetStreamSource(0, vb, 0, sizeof quad[0]);
    // 1000 indices hold 333 whole triangles, which use indices 0 to 998. Position 700 leaves long
    // ranges free of the bad index on either side.
    constexpr UINT kIndices = 1000, kBad = 700;
    for (const D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        SCOPED_TRACE(format == D3DFMT_INDEX16 ? "16-bit indices" : "32-bit indices");
        const UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device->CreateIndexBuffer(kIndices * size, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &ib, nullptr),
                  D3D_OK);
        // Indices 0-7 repeating; index kBad names a vertex far past the stream (beyond
        // 16 bits for 32-bit indices, where it reads as 0 if taken for 16 bits).
        auto fill = [&](uint32_t bad) {
            // A failed ASSERT inside the lambda returns from the lambda only; the test itself
            // carries on.
            ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
            for (UINT i = 0; i < kIndices; ++i) {
                const uint32_t index = i == kBad ? bad : i % 8;
                // Copies the low bytes of the value, which come first on a little-endian machine,
                // so one loop serves both index sizes.
                std::memcpy(static_cast<uint8_t*>(data) + i * size, &index, size);
            }
            ib->Unlock();
        };
        fill(format == D3DFMT_INDEX16 ? 100 : 0x10000);
        device->SetIndices(ib);
        struct Case {
            INT base;
            UINT start, triangles;
            HRESULT expected;
        };
        // The positions read are start to start + 3 * triangles - 1. So 200 triangles from 0 read
        // 0 to 599 and 99 from 702 read 702 to 998, both missing position 700; 10 from 690 read
        // 690 to 719 and hit it. One triangle from 999 would need positions up to 1001.
        const Case cases[] = {
            {0, 0, 200, D3D_OK},              // the bad index lies after the range
            {0, 702, 99, D3D_OK},             // and before it
            {0, 690, 10, D3DERR_INVALIDCALL}, // inside a short range
            {0, 0, 333, D3DERR_INVALIDCALL},  // inside a long one
            {1, 0, 200, D3DERR_INVALIDCALL},  // index 7 + 1 is past the stream
            {-1, 0, 200, D3DERR_INVALIDCALL}, // index 0 - 1 is before it
            {0, 999, 1, D3DERR_INVALIDCALL},  // the range runs past the buffer
        };
        for (const Case& c : cases)
            EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, 0, 8, c.start, c.triangles), c.expected)
                << "base " << c.base << ", from index " << c.start << ", " << c.triangles << " triangles";
        // New contents are checked anew: the bad index moves into the first range, then goes.
        fill(7);
        // Position 700 now holds 7, so the very range refused above must pass. A verdict kept from
        // the earlier contents would fail here.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 333), D3D_OK);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
        // The smallest index that is out of range for 8 vertices, placed below at position 300,
        // inside the 0 to 599 read by 200 triangles.
        const uint32_t bad = 8;
        std::memcpy(static_cast<uint8_t*>(data) + 300 * size, &bad, size);
        ib->Unlock();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 200), D3DERR_INVALIDCALL);
        device->SetIndices(nullptr);
        ib->Release();
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Runs each cull mode against both windings, once through the transforms and once with
// pre-transformed vertices, since the winding has to be judged the same way on both paths.
TEST_F(kvD3D9Device, CullModesRemoveTheirWinding)
{
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    // Winding as seen on the screen, y downwards.
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
                          {D3DCULL_CW, false, true},  {D3DCULL_CCW, true, true},   {D3DCULL_CCW, false, false}};
    const kvXyzColor cw[3] = {{-0.5f, 0.5f, 0.5f, kvGreen}, {0.5f, 0.5f, 0.5f, kvGreen}, {0.0f, -0.5f, 0.5f, kvGreen}};
    // Swapping two corners reverses the winding and leaves the covered area unchanged, so the same
    // probe serves both triangles.
    const kvXyzColor ccw[3] = {cw[0], cw[2], cw[1]};
    PlainState();
    const D3DMATRIX identity = kvMatrixIdentity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    for (bool pretransformed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "cull " << c.cull << (c.clockwise ? " cw" : " ccw")
                                              << (pretransformed ? " pretransformed" : ""));
            ClearAll(kvBlack);
            device->SetRenderState(D3DRS_CULLMODE, c.cull);
            const kvXyzColor* t = c.clockwise ? cw : ccw;
            if (pretransformed) {
                kvRhwColor v[3];
                // Applies by hand what a 64 x 64 viewport does to the identity-transformed
                // corners: (-0.5, 0.5) becomes (16, 16) and (0, -0.5) becomes (32, 48). Flipping y
                // here keeps the winding seen on the screen equal to that of the other path.
                for (int i = 0; i < 3; ++i)
                    v[i] = {(t[i].x + 1) * 32, (1 - t[i].y) * 32, 0.5f, 1, t[i].color};
                device->SetFVF(kvRhwColorFvf);
                ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
            } else {
                device->SetFVF(kvXyzColorFvf);
                ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof t[0]), D3D_OK);
            }
            // (32, 28) lies well inside the triangle, which spans about 22 to 42 in that row, so
            // the result does not depend on edge rules.
            EXPECT_EQ(Pixel(32, 28) == 0x00FF00u, c.drawn);
        }
}

// A red rectangle at depth 0.5 goes down first, then a smaller green one with the function under
// test. The colour at the centre tells whether the second passed.
TEST_F(kvD3D9Device, DepthTestAndWrite)
{
    struct Case {
        const char* name;
        // firstWrites says whether the red rectangle stores its depth; func applies to the green
        // one only.
        DWORD zEnable, firstWrites, func;
        float secondZ;
        bool secondWins;
    };
    // "greater, farther" passes only if 0.5 was really stored, as 0.7 is not greater than a buffer
    // cleared to 1. "first does not write" is the reverse: 0.7 would lose against 0.5, and wins
    // because the cleared depth is still there.
    const Case cases[] = {
        {"less, nearer", D3DZB_TRUE, TRUE, D3DCMP_LESS, 0.3f, true},
        {"less, farther", D3DZB_TRUE, TRUE, D3DCMP_LESS, 0.7f, false},
        {"greater, farther", D3DZB_TRUE, TRUE, D3DCMP_GREATER, 0.7f, true},
        {"equal", D3DZB_TRUE, TRUE, D3DCMP_EQUAL, 0.5f, true},
        {"less-equal, equal", D3DZB_TRUE, TRUE, D3DCMP_LESSEQUAL, 0.5f, true},
        {"never", D3DZB_TRUE, TRUE, D3DCMP_NEVER, 0.1f, false},
        {"always", D3DZB_TRUE, TRUE, D3DCMP_ALWAYS, 0.9f, true},
        {"first does not write", D3DZB_TRUE, FALSE, D3DCMP_LESS, 0.7f, true},
        {"depth off", D3DZB_FALSE, TRUE, D3DCMP_LESS, 0.9f, true},
    };
    PlainState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAll(kvBlack);
        device->SetRenderState(D3DRS_ZENABLE, c.zEnable);
        // The first rectangle is drawn with a fixed function, so that red lands whatever the case
        // tests; under D3DCMP_NEVER or D3DCMP_EQUAL it would be lost.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.firstWrites);
        DrawRect(8, 8, 56, 56, kvRed, 0.5f);
        // Writing is turned back on so that the second draw differs between cases only in its
        // function, its depth and whether depth is enabled.
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, c.func);
        DrawRect(16, 16, 48, 48, kvGreen, c.secondZ);
        EXPECT_EQ(Pixel(32, 32), c.secondWins ? 0x00FF00u : 0xFF0000u);
    }
    // The last case leaves depth testing off, so it is turned on again.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

// Queries the IDirect3D9 object alone and creates no device, so it does not use the fixture.
TEST(kvD3D9Object, ModesFormatsAndCaps)
{
    kvSetOffscreenOutput(1, nullptr, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GT(count, 0u);
    D3DDISPLAYMODE mode;
    for (UINT i = 0; i < count; ++i) {
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_GT(mode.Width, 0u);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    }
    // Valid mode numbers end at count - 1; asking for the one after must fail, which is how
    // callers that enumerate without a count find the end.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
    for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16}) {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth),
                  D3D_OK);
        // A depth format that exists is not enough: it must also be usable together with the
        // X8R8G8B8 render target.
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth), D3D_OK);
    }
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_GE(caps.MaxActiveLights, 8u);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    d3d->Release();
}

} // namespace
