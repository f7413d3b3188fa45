// The Direct3D graphics device: initialisation with its defaults and quad index buffer,
// the frame hand-over to the render worker (and inline on one processor), registration,
// and a missing display reported as 3.
#include "kvClassTable.h"
#include "kvD3D9TestDevice.h"
#include "kvDirect3DClasses.h"
#include "kvDxnsDevice.h"
#include "kvSdlWindow.h"
#include "kvcDxnsGfx.h"
#include "kvcScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

std::atomic<int> kvFramesSeen{0};
std::atomic<uint32_t> kvLastCentre{0};
// The last frame's pixels (0xRRGGBB), rows top first: written by the render side, read
// once it is idle.
std::vector<uint32_t> kvLastFrame;
int kvLastFrameWidth = 0;

void kvSink(void*, const uint32_t* pixels, int width, int height, int pitch)
{
    kvLastCentre = pixels[(height / 2) * (pitch / 4) + width / 2] & 0xFFFFFF;
    kvLastFrame.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            kvLastFrame[size_t(y * width + x)] = pixels[y * (pitch / 4) + x] & 0xFFFFFF;
    kvLastFrameWidth = width;
    ++kvFramesSeen;
}

// A scene that clears the viewport with a colour of its own: what DrawScene draws here is
// the test's; the hand-over around it is the device's.
class kvClearScene : public kvcScene {
public:
    void PrepareRender() override
    {
        kvcScene::PrepareRender();
        ++prepared;
        drawnColour = colour; // the render copy
    }
    void DrawScene() override
    {
        kvcDxnsGfx* gfx = kvDxnsGfx();
        gfx->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, drawnColour, 1.0f, 0);
        ++drawn;
    }
    D3DCOLOR colour = 0xFF000000, drawnColour = 0;
    int prepared = 0;
    std::atomic<int> drawn{0};
};

class kvDxnsGfxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvQuietRasterizerThreads();
        kvSetOffscreenOutput(1, kvSink, nullptr);
        ASSERT_EQ(RegisterClasses(), 0);
    }
    void TearDown() override
    {
        UnregisterDirect3DClasses();
        FreeClassTable();
        kvSetOffscreenOutput(0, nullptr, nullptr);
    }
    kvcDxnsGfx* Gfx() { return kvDxnsGfx(); }

    kvDisplaySettings settings = {0, 64, 48, kvDeviceBehaviour, nullptr, "Quorvex Glimmerdrop"};
};

TEST_F(kvDxnsGfxTest, InitialisesTheDeviceWithItsDefaults)
{
    ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
    kvcDxnsGfx* gfx = Gfx();
    ASSERT_NE(gfx, nullptr);
    EXPECT_STREQ(gfx->GetClass()->name, "DxnsGfx");
    kvcReference* another = CreateObject(kvClassGfx);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->GetClass()->id, uint32_t(kvClassDxnsGfx));
    another->AddRef();
    another->Release();
    ASSERT_NE(gfx->device, nullptr);
    IDirect3DDevice9* d = gfx->device;
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const State defaults[] = {{D3DRS_FOGENABLE, FALSE},          {D3DRS_ZWRITEENABLE, TRUE},
                              {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_LIGHTING, TRUE},
                              {D3DRS_CULLMODE, D3DCULL_CW},       {D3DRS_SPECULARENABLE, TRUE},
                              {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE}, {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
                              {D3DRS_ALPHAREF, 0},                {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                              {D3DRS_ALPHABLENDENABLE, FALSE},    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                              {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                              {D3DRS_ALPHATESTENABLE, FALSE}};
    for (const State& s : defaults) {
        DWORD value = 0xDEAD;
        d->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << "render state " << s.state;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        DWORD value = 0;
        d->GetSamplerState(stage, D3DSAMP_MIPFILTER, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
        d->GetSamplerState(stage, D3DSAMP_ADDRESSV, &value);
        EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
        BOOL on = TRUE;
        d->GetLightEnable(stage, &on);
        EXPECT_FALSE(on);
    }
    DWORD alphaOp = 0;
    d->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    EXPECT_EQ(alphaOp, DWORD(D3DTOP_MODULATE));

    // Quad k: 4k, 4k+1, 4k+2, 4k+2, 4k+1, 4k+3, for all 16383 quads.
    void* data = nullptr;
    ASSERT_EQ(gfx->quadIndexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* indices = static_cast<const uint16_t*>(data);
    for (int k : {0, 1, 5000, kvQuadCount - 1}) {
        const uint16_t v = uint16_t(4 * k);
        const uint16_t expected[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(indices[6 * k + i], expected[i]) << "quad " << k;
    }
    gfx->quadIndexBuffer->Unlock();
    // In a window the device draws into the window's rectangle.
    EXPECT_EQ(gfx->deviceRect.right - gfx->deviceRect.left, 64.0f);
    EXPECT_EQ(gfx->deviceRect.bottom - gfx->deviceRect.top, 48.0f);
}

TEST_F(kvDxnsGfxTest, HandsFramesToTheWorkerAndPresentsThem)
{
    ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
    kvcDxnsGfx* gfx = Gfx();
    auto* scene = new kvClearScene();
    scene->AddRef();
    gfx->multiprocessor = 1;
    const int before = kvFramesSeen;
    for (int frame = 0; frame < 5; ++frame) {
        scene->colour = D3DCOLOR_ARGB(255, 10 * frame, 100, 200);
        float delta = -1;
        gfx->RenderScene(scene, &delta);
        EXPECT_GE(delta, 0.0f);
        // The main thread may change the live state at once: the worker draws the copy.
        scene->colour = 0xFFFFFFFF;
    }
    gfx->WaitIdle();
    EXPECT_EQ(scene->prepared, 5);
    EXPECT_EQ(scene->drawn, 5);
    EXPECT_EQ(gfx->frameCount, 5);
    EXPECT_EQ(kvFramesSeen - before, 5);
    EXPECT_EQ(kvLastCentre.load(), 0x2864C8u);
    EXPECT_EQ(gfx->heldScene, scene);
    // The viewport follows the window's client size before each frame.
    EXPECT_EQ(gfx->viewport.right, 64.0f);
    EXPECT_EQ(gfx->viewport.bottom, 48.0f);
    UnregisterDirect3DClasses(); // the device lets go of the held scene
    EXPECT_EQ(scene->RefCount(), 1);
    scene->Release();
}

TEST_F(kvDxnsGfxTest, OnOneProcessorRenderSceneReturnsAfterPresent)
{
    ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
    kvcDxnsGfx* gfx = Gfx();
    gfx->multiprocessor = 0;
    auto* scene = new kvClearScene();
    scene->AddRef();
    scene->colour = 0xFF336699;
    const int before = kvFramesSeen;
    gfx->RenderScene(scene, nullptr);
    EXPECT_FALSE(gfx->IsBusy());
    EXPECT_EQ(kvFramesSeen - before, 1);
    EXPECT_EQ(kvLastCentre.load(), 0x336699u);
    UnregisterDirect3DClasses();
    scene->Release();
}

// In a window of another shape than the picture's, the picture keeps its shape: the part of
// the back buffer that Present stretches over the window takes the window's shape, and the
// scene draws into the largest area of its own shape inside it, black bars around.
TEST_F(kvDxnsGfxTest, AWindowOfAnotherShapeKeepsThePicturesShape)
{
    struct Case {
        int width, height; // the window's drawable area
        kvRect drawn;      // the scene's rectangle in the back buffer then
        int barX, barY;    // a pixel of a bar, or -1
    };
    const Case cases[] = {
        {64, 48, {0, 0, 64, 48}, -1, -1},
        {128, 96, {0, 0, 64, 48}, -1, -1},   // the same shape, larger than the back buffer
        {96, 48, {10, 0, 53, 32}, 5, 16},    // wider: 64 x 32 of the back buffer, bars left and right
        {32, 48, {0, 12, 32, 36}, 16, 6},    // taller: bars above and below
    };
    ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
    kvcDxnsGfx* gfx = Gfx();
    auto* scene = new kvClearScene();
    scene->AddRef();
    scene->colour = 0xFF336699;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        gfx->window->rect = {0, 0, c.width, c.height};
        gfx->RenderScene(scene, nullptr);
        gfx->WaitIdle();
        EXPECT_EQ(gfx->deviceRect.left, c.drawn.left);
        EXPECT_EQ(gfx->deviceRect.top, c.drawn.top);
        EXPECT_EQ(gfx->deviceRect.right, c.drawn.right);
        EXPECT_EQ(gfx->deviceRect.bottom, c.drawn.bottom);
        const auto pixel = [](float x, float y) { return kvLastFrame[size_t(int(y) * kvLastFrameWidth + int(x))]; };
        EXPECT_EQ(pixel((c.drawn.left + c.drawn.right) / 2, (c.drawn.top + c.drawn.bottom) / 2), 0x336699u);
        if (c.barX >= 0) {
            EXPECT_EQ(pixel(float(c.barX), float(c.barY)), 0u);
        }
    }
    UnregisterDirect3DClasses();
    scene->Release();
}

TEST_F(kvDxnsGfxTest, WithoutADisplayInitialisationFailsWithThree)
{
    kvSetOffscreenOutput(0, nullptr, nullptr);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        unsetenv(name);
    EXPECT_EQ(RegisterDirect3DClasses(settings), 3);
    kvcDxnsGfx* gfx = Gfx();
    ASSERT_NE(gfx, nullptr);
    EXPECT_EQ(gfx->window, nullptr);
    EXPECT_EQ(gfx->device, nullptr);
    EXPECT_EQ(gfx->direct3d, nullptr);
}

TEST_F(kvDxnsGfxTest, RegistrationNeedsTheClassTable)
{
    FreeClassTable();
    EXPECT_EQ(RegisterDirect3DClasses(settings), -1);
    EXPECT_EQ(kvCurrentGfx, nullptr);
    ASSERT_EQ(RegisterClasses(), 0);
}

} // namespace
