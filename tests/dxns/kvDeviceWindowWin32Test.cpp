// The show's window on Windows, in a window of its own: resizing it keeps the scene's
// viewport and the overlays' rectangle on what the back buffer holds, in the picture's
// shape, and closing it reads as Escape while the window stays for the device. In full
// screen, minimising the window loses the device, and the next frames after it is
// restored reset it.
#include "kvClassTable.h"
#include "kvDesktop.h"
#include "kvDirect3DClasses.h"
#include "kvDxnsDevice.h"
#include "kvcDxnsGfx.h"
#include "kvcScene.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr int kvWidth = 160;
constexpr int kvHeight = 120;

class kvDeviceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegisterClasses(), 0);
        const kvDisplaySettings settings = {0, kvWidth, kvHeight, D3DCREATE_MIXED_VERTEXPROCESSING, nullptr,
                                            "kv window test", 0};
        ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
        scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
        scene->AddRef();
    }
    void TearDown() override
    {
        Gfx()->WaitIdle();
        scene->Release();
        UnregisterDirect3DClasses();
        FreeClassTable();
    }
    kvcDxnsGfx* Gfx() const { return kvDxnsGfx(); }

    // Gives the window a drawable area of width x height and draws one frame in it.
    void ResizeAndDraw(int width, int height)
    {
        RECT outer = {0, 0, width, height};
        AdjustWindowRect(&outer, DWORD(GetWindowLongA(Gfx()->window, GWL_STYLE)), FALSE);
        SetWindowPos(Gfx()->window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        kvEscapePressed(); // the window's messages
        Gfx()->RenderScene(scene, nullptr);
        Gfx()->WaitIdle();
    }

    kvcScene* scene = nullptr;
};

// The part of the back buffer Present stretches over the window takes the window's shape
// (at most the back buffer's size); the scene's viewport keeps the picture's shape inside
// it, centred between black bars.
TEST_F(kvDeviceWindow, TheViewportFollowsTheWindowWithThePicturesShape)
{
    struct Case {
        int width, height; // the window's drawable area
        kvRect drawn;      // the viewport then
    };
    const Case cases[] = {
        {kvWidth, kvHeight, {0, 0, kvWidth, kvHeight}},
        {2 * kvWidth, 2 * kvHeight, {0, 0, kvWidth, kvHeight}}, // larger than the back buffer, same shape
        {2 * kvWidth, 3 * kvHeight, {0, 20, 107, 100}},         // of 107 x 120, bars above and below
        {140, 90, {10, 0, 130, 90}},                            // smaller: drawn 1:1, bars beside
        {140, 2 * kvHeight, {0, 33, 70, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ResizeAndDraw(c.width, c.height);
        D3DVIEWPORT9 viewport = {};
        Gfx()->device->GetViewport(&viewport);
        EXPECT_EQ(float(viewport.X), c.drawn.left);
        EXPECT_EQ(float(viewport.Y), c.drawn.top);
        EXPECT_EQ(float(viewport.X + viewport.Width), c.drawn.right);
        EXPECT_EQ(float(viewport.Y + viewport.Height), c.drawn.bottom);
        EXPECT_EQ(Gfx()->deviceRect.left, c.drawn.left);
        EXPECT_EQ(Gfx()->deviceRect.top, c.drawn.top);
        EXPECT_EQ(Gfx()->deviceRect.right, c.drawn.right);
        EXPECT_EQ(Gfx()->deviceRect.bottom, c.drawn.bottom);
    }
}

TEST_F(kvDeviceWindow, ClosingTheWindowEndsTheShowOnceAndKeepsTheWindow)
{
    kvEscapePressed();
    PostMessageA(Gfx()->window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(kvEscapePressed());
    EXPECT_FALSE(kvEscapePressed());
    EXPECT_TRUE(IsWindow(Gfx()->window));
}

// The desktop's size, so that full screen needs no mode change of the display.
TEST(kvFullScreenDevice, MinimisedIsLostAndRestoredIsResetByTheNextFrames)
{
    ASSERT_EQ(RegisterClasses(), 0);
    const kvDisplaySettings settings = {kvDisplayFullScreen, GetSystemMetrics(SM_CXSCREEN),
                                        GetSystemMetrics(SM_CYSCREEN), D3DCREATE_MIXED_VERTEXPROCESSING, nullptr,
                                        "kv full-screen test", 0};
    ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
    auto* gfx = static_cast<kvcDxnsGfx*>(kvCurrentGfx);
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->AddRef();
    auto frame = [&] {
        kvEscapePressed(); // the window's messages
        gfx->RenderScene(scene, nullptr);
        gfx->WaitIdle();
    };
    // The display is shared with other test programs: one of them may hold the screen when
    // this one starts, and the device is only then lost. Wait until it is ours.
    HRESULT start = D3DERR_DEVICELOST;
    for (int i = 0; i < 100 && start != D3D_OK; ++i) {
        frame();
        start = gfx->device->TestCooperativeLevel();
        if (start != D3D_OK)
            Sleep(10);
    }
    if (start != D3D_OK) {
        scene->Release();
        UnregisterDirect3DClasses();
        FreeClassTable();
        GTEST_SKIP() << "another program holds the screen";
    }

    // Another window takes the screen and the show's is minimised, as when the user
    // switches away.
    HWND other = CreateWindowExA(0, "STATIC", "kv other", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    SetForegroundWindow(other);
    ShowWindow(gfx->window, SW_MINIMIZE);
    HRESULT minimised = D3D_OK;
    for (int i = 0; i < 50 && minimised == D3D_OK; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        minimised = gfx->device->TestCooperativeLevel();
        Sleep(10);
    }
    frame();
    DestroyWindow(other);
    ShowWindow(gfx->window, SW_RESTORE);
    SetForegroundWindow(gfx->window);
    for (int i = 0; i < 50 && gfx->deviceResets == 0; ++i) {
        frame();
        Sleep(10);
    }
    const HRESULT restored = gfx->device->TestCooperativeLevel();
    const int32_t resets = gfx->deviceResets;
    scene->Release();
    UnregisterDirect3DClasses();
    FreeClassTable();
    if (minimised == D3D_OK)
        GTEST_SKIP() << "this Direct3D keeps a minimised full-screen device";
    EXPECT_EQ(minimised, D3DERR_DEVICELOST);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(restored, D3D_OK);
}

} // namespace
