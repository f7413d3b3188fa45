// The device window on the web is the page's canvas (#canvas): creating the window sizes
// its drawing buffer to the back buffer; the page scales it to fit, or to the screen in
// full screen. The display is the browser's screen, whose modes are the fixed list of
// sizes.
#include "kvD3D9.h"
#include "kvGlContext.h"

#include <emscripten/html5.h>

#include <new>

struct HWND__ {
    RECT rect;
};

static const char kvCanvas[] = "#canvas";

HWND kvCreateDeviceWindow(int x, int y, int width, int height, const char*, bool)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* window = new (std::nothrow) HWND__{{x, y, x + width, y + height}};
    if (window && !kvOffscreenEnabled())
        emscripten_set_canvas_element_size(kvCanvas, width, height);
    return window;
}

void kvDestroyDeviceWindow(HWND window)
{
    delete window;
}

int kvGetDeviceWindowRect(HWND window, RECT* rect)
{
    if (!window || !rect)
        return -1;
    *rect = window->rect;
    return 0;
}

bool kvDeviceWindowMinimised(HWND)
{
    return false;
}

int kvGetDesktopRect(RECT* rect)
{
    if (!rect)
        return -1;
    D3DDISPLAYMODE mode;
    kvGetDesktopMode(&mode);
    *rect = {0, 0, LONG(mode.Width), LONG(mode.Height)};
    return 0;
}

void kvPlaceFullScreen(HWND, int, int)
{
}

void kvListDisplayModes(std::vector<D3DDISPLAYMODE>&)
{
}

// The screen in device pixels.
bool kvGetDesktopMode(D3DDISPLAYMODE* mode)
{
    const int width = EM_ASM_INT({ return Math.round(screen.width * (window.devicePixelRatio || 1)); });
    const int height = EM_ASM_INT({ return Math.round(screen.height * (window.devicePixelRatio || 1)); });
    *mode = {UINT(width > 0 ? width : 1920), UINT(height > 0 ? height : 1080), 60, D3DFMT_X8R8G8B8};
    return width > 0 && height > 0;
}

bool kvDeviceDrawsFromAnyThread()
{
    return false;
}
