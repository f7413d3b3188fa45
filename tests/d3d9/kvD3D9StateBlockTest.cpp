// State blocks: a recorded block restores exactly the calls made while recording, and
// leaves everything else alone; a D3DSBT_ALL block restores the whole state.
#include "kvD3D9TestDevice.h"

namespace {

// Changes device state around state blocks, then reads it back through the getters or draws with
// it to see what a block brought back. Blocks come about in two ways: recorded between
// BeginStateBlock and EndStateBlock, or taken from the current state by CreateStateBlock. In the
// first two tests a setting is given a different value before Apply, so that a restored value can
// be told from one that was never touched. Getters that return an object add a reference, which
// the tests release again.
TEST_F(kvD3D9Device, RecordedBlockRestoresExactlyWhatWasRecorded)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The recording below uses another cull mode and leaves depth writing out, so this pair shows
    // both what Apply changes and what it must not.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    // From here to EndStateBlock the setters go into the block instead of taking effect on the
    // device.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetFVF(0x112);
    device->SetStreamSource(0, vb, 0, 32);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // the last value of a slot counts
    device->SetRenderState(D3DRS_ALPHAREF, 63);
    device->SetTexture(0, texture);
    D3DMATERIAL9 material = {{0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, 10};
    device->SetMaterial(&material);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // The device itself kept its settings while recording.
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    // The block holds its own references: the application's may go.
    vb->Release();
    texture->Release();

    // Depth writing is not in the block and must stay FALSE; the alpha reference and the vertex
    // format are, and must be overwritten.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    device->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 63u);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, DWORD(FALSE)) << "not recorded, so not restored";
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x112u);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 1, stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    // The application has already released the buffer, so the pointer is only compared, not used
    // to reach the object.
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(stride, 32u);
    // GetStreamSource added a reference. One left over could keep the device alive past TearDown,
    // which expects its last Release to return 0.
    if (stream)
        stream->Release();
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(texture));
    if (bound)
        bound->Release();
    D3DMATERIAL9 back = {};
    device->GetMaterial(&back);
    EXPECT_EQ(std::memcmp(&back, &material, sizeof material), 0);

    // Apply bound the buffer and the texture to the device, which holds them apart from the block.
    // Both holders must let go for the objects to be freed.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetTexture(0, nullptr);
    block->Release();
}

TEST_F(kvD3D9Device, WholeStateBlockRestoresEverything)
{
    // Two different matrices, neither the identity, so a swapped or skipped transform shows up
    // below.
    const D3DMATRIX world = kvMatrixTranslation(1, 2, 3), view = kvMatrixScaling(2, 2, 2);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Range = 5;
    light.Attenuation0 = 1;
    device->SetLight(2, &light);
    device->LightEnable(2, TRUE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    device->SetStreamSource(0, vb, 0, 24);
    IDirect3DStateBlock9* all = nullptr;
    // The state is taken at this call, so everything to be restored has to be set before it.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    // The block holds what was bound: the application's reference and the binding may go.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();

    // What a line object changes before drawing, and more.
    const D3DMATRIX other = kvMatrixIdentity();
    device->SetTransform(D3DTS_WORLD, &other);
    device->SetTransform(D3DTS_VIEW, &other);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->LightEnable(2, FALSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Besides the settings changed above, this has to bind the vertex buffer again, which by now
    // only the block keeps alive.
    ASSERT_EQ(all->Apply(), D3D_OK);

    D3DMATRIX m;
    device->GetTransform(D3DTS_WORLD, &m);
    // Compared byte for byte: the matrix must come back as it was set, not recomputed.
    EXPECT_EQ(std::memcmp(&m, &world, sizeof m), 0);
    device->GetTransform(D3DTS_VIEW, &m);
    EXPECT_EQ(std::memcmp(&m, &view, sizeof m), 0);
    DWORD value = 0;
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &value);
    EXPECT_EQ(value, DWORD(D3DTA_CURRENT));
    BOOL on = FALSE;
    device->GetLightEnable(2, &on);
    // Any nonzero value counts as enabled, so the test does not ask for exactly TRUE.
    EXPECT_TRUE(on);
    device->GetFVF(&value);
    EXPECT_EQ(value, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 1, stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(stride, 24u);
    if (stream)
        stream->Release();

    // Capture takes the current state in place of the old: the buffer is no longer held.
    device->SetStreamSource(0, nullptr, 0, 0);
    // The first capture held TRUE, and TRUE is set again after Capture. FALSE at the end can
    // therefore only come from the second capture.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(all->Capture(), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    ASSERT_EQ(all->Apply(), D3D_OK);
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(FALSE));
    device->GetStreamSource(0, &stream, &offset, &stride);
    // stream still held the old buffer's address from the earlier query, so null shows that the
    // getter wrote it and that Apply left the stream unbound.
    EXPECT_EQ(stream, nullptr);
    all->Release();
}

TEST_F(kvD3D9Device, AppliedBlocksDrawLikeDirectSettings)
{
    // Two blocks recorded like the back end's subsets, applied in turn before each draw.
    const kvXyzColor left[3] = {{-0.9f, 0.5f, 0.5f, 0xFFFF0000}, {-0.1f, 0.5f, 0.5f, 0xFFFF0000}, {-0.5f, -0.5f, 0.5f, 0xFFFF0000}};
    const kvXyzColor right[3] = {{0.1f, 0.5f, 0.5f, 0xFF0000FF}, {0.9f, 0.5f, 0.5f, 0xFF0000FF}, {0.5f, -0.5f, 0.5f, 0xFF0000FF}};
    IDirect3DVertexBuffer9* buffers[2] = {};
    IDirect3DStateBlock9* blocks[2] = {};
    const kvXyzColor* data[2] = {left, right};
    const D3DMATRIX identity = kvMatrixIdentity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(device->CreateVertexBuffer(sizeof left, D3DUSAGE_WRITEONLY, kvXyzColorFvf, D3DPOOL_DEFAULT, &buffers[i],
                                             nullptr),
                  D3D_OK);
        void* bytes = nullptr;
        // Offset and size of 0 lock the whole buffer, which is exactly as long as the three
        // vertices copied into it.
        buffers[i]->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, data[i], sizeof left);
        buffers[i]->Unlock();
        // Both blocks record the same slots, so applying one replaces everything the other set and
        // the order of drawing leaves nothing behind.
        device->BeginStateBlock();
        device->SetFVF(kvXyzColorFvf);
        device->SetStreamSource(0, buffers[i], 0, sizeof left[0]);
        // Lighting is on by default and these vertices have no normals; without this their own
        // colours would not be what is drawn.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, i == 0 ? D3DCULL_NONE : D3DCULL_CW); // the right one is culled
        device->EndStateBlock(&blocks[i]);
    }
    ClearAll(0xFF000000);
    for (int i = 0; i < 2; ++i) {
        // The draw below takes its vertex format, stream, lighting and cull mode from the block
        // alone; none of them is set directly in this test.
        blocks[i]->Apply();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    }
    std::vector<uint32_t> pixels = ReadPixels();
    // Column 16, row 24 is (-0.5, 0.25) in clip space, inside the left triangle. Column 48 mirrors
    // it at (0.5, 0.25) inside the right one, where blue would mean that the stream was applied
    // without its cull mode.
    EXPECT_EQ(pixels[24 * kvTestSize + 16], 0xFF0000u);
    EXPECT_EQ(pixels[24 * kvTestSize + 48], 0u);
    // The second buffer is still bound from the last Apply, so the device has to drop it before
    // the releases below can free it.
    device->SetStreamSource(0, nullptr, 0, 0);
    for (int i = 0; i < 2; ++i) {
        blocks[i]->Release();
        buffers[i]->Release();
    }
}

} // namespace
