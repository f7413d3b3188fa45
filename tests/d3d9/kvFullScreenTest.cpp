// Full screen on a real X display, looked at as the user sees it: a screenshot of the root
// window. One case per kind of display, each run on an X server of that kind (see
// CMakeLists.txt): one that keeps its single mode (Xvfb at 1920x1080), where the picture
// of a 1024x768 mode is scaled to fill the screen's height with its shape kept and black
// bars beside it; and one that can switch modes (Xorg's dummy driver), which shows the
// mode itself and gets its desktop mode back afterwards.
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvScreenshotX11.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int kvModeWidth = 1024;
constexpr int kvModeHeight = 768;
constexpr D3DCOLOR kvPictureColour = 0xFF2080C0;
constexpr uint32_t kvPictureRgb = kvPictureColour & 0xFFFFFF;
// Marks that show where the picture's corners went: a red block at the top left, a green
// one at the bottom right, and one blue pixel beside the red block's top right corner.
constexpr int kvBlock = 64;
constexpr uint32_t kvRed = 0xFF0000, kvGreen = 0x00FF00, kvBlue = 0x0000FF;

SDL_DisplayMode kvCurrentMode()
{
    SDL_DisplayMode mode = {};
    SDL_GetCurrentDisplayMode(0, &mode);
    return mode;
}

// A full-screen device at the mode, its window placed as the show places it, that shows one
// picture of one colour with its corners marked.
class kvFullScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        window = kvCreateDeviceWindow(kvModeWidth / 2, kvModeHeight / 2, kvModeWidth, kvModeHeight, "kv");
        ASSERT_NE(window, nullptr) << "the test needs an X display";
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = kvModeWidth;
        params.BackBufferHeight = kvModeHeight;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = FALSE;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                         &device),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        kvDestroyDeviceWindow(window);
        if (direct3d)
            direct3d->Release();
    }

    // A few frames, so that the server has shown one by the time it is looked at.
    void ShowPicture()
    {
        for (int frame = 0; frame < 3; ++frame) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, kvPictureColour, 1.0f, 0);
            const D3DRECT red = {0, 0, kvBlock, kvBlock};
            const D3DRECT green = {kvModeWidth - kvBlock, kvModeHeight - kvBlock, kvModeWidth, kvModeHeight};
            const D3DRECT blue = {kvBlock, 0, kvBlock + 1, 1};
            device->Clear(1, &red, D3DCLEAR_TARGET, 0xFF000000 | kvRed, 1.0f, 0);
            device->Clear(1, &green, D3DCLEAR_TARGET, 0xFF000000 | kvGreen, 1.0f, 0);
            device->Clear(1, &blue, D3DCLEAR_TARGET, 0xFF000000 | kvBlue, 1.0f, 0);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            SDL_Delay(50);
        }
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
};

TEST_F(kvFullScreen, ADisplayThatKeepsItsModeShowsThePictureScaledWithBlackBars)
{
    const SDL_DisplayMode desktop = kvCurrentMode();
    ASSERT_EQ(desktop.w, 1920);
    ASSERT_EQ(desktop.h, 1080);
    ShowPicture();
    EXPECT_EQ(kvCurrentMode().w, 1920) << "the display's mode changed";
    const kvScreenshot shot = kvTakeScreenshot(desktop.w, desktop.h);
    ASSERT_EQ(shot.width, desktop.w);
    // 4:3 at the full height of 1080 is 1440 wide: bars of 240 on either side.
    struct Point {
        int x, y;
        uint32_t rgb;
    };
    // The marks are scaled by 1080 / 768 (the red block 90 pixels wide and high).
    const Point points[] = {
        {0, 0, 0},           {239, 540, 0},          {1680, 540, 0},          {1919, 1079, 0},
        {240, 1079, kvPictureRgb}, {960, 540, kvPictureRgb}, {1679, 0, kvPictureRgb},
        {240, 0, kvRed},     {320, 80, kvRed},       {1679, 1079, kvGreen},   {1600, 1000, kvGreen},
    };
    for (const Point& p : points)
        EXPECT_EQ(shot.At(p.x, p.y), p.rgb) << "at " << p.x << ", " << p.y;
}

TEST_F(kvFullScreen, ADisplayThatSwitchesShowsTheModeAndGivesTheDesktopBack)
{
    ShowPicture();
    const SDL_DisplayMode shown = kvCurrentMode();
    EXPECT_EQ(shown.w, kvModeWidth);
    EXPECT_EQ(shown.h, kvModeHeight);
    const kvScreenshot shot = kvTakeScreenshot(kvModeWidth, kvModeHeight);
    ASSERT_EQ(shot.width, kvModeWidth);
    // The mode shows the picture pixel for pixel.
    for (int y : {0, kvModeHeight / 2, kvModeHeight - 1})
        for (int x : {kvBlock + 1, kvModeWidth / 2})
            EXPECT_EQ(shot.At(x, y), kvPictureRgb) << "at " << x << ", " << y;
    for (int at : {0, kvBlock - 1})
        EXPECT_EQ(shot.At(at, at), kvRed) << "at " << at << ", " << at;
    for (int at : {1, kvBlock})
        EXPECT_EQ(shot.At(kvModeWidth - at, kvModeHeight - at), kvGreen) << "at " << at << " from the end";
    EXPECT_EQ(shot.At(kvBlock, 0), kvBlue);
    EXPECT_EQ(shot.At(kvBlock, 1), kvPictureRgb);
    EXPECT_EQ(shot.At(0, kvBlock), kvPictureRgb);
    device->Release();
    device = nullptr;
    kvDestroyDeviceWindow(window);
    window = nullptr;
    EXPECT_EQ(kvCurrentMode().w, 1920) << "the desktop's mode did not come back";
    EXPECT_EQ(kvCurrentMode().h, 1080);
}

} // namespace
