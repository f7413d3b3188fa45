// The helpers beside Direct3D 9 on Windows, where the system's own Direct3D draws: the
// device window is a "STATIC" window, and offscreen output keeps it hidden (Direct3D still
// renders into its back buffer, which GetRenderTargetData reads). Frames are not handed to
// a frame sink here: Present is the system's.
#include "kvD3D9.h"

static bool kvOffscreen = false;

void kvSetOffscreenOutput(int enabled, kvFrameSink, void*)
{
    kvOffscreen = enabled != 0;
}

HWND kvCreateDeviceWindow(int x, int y, int width, int height, const char* title)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const DWORD style = WS_POPUP | (kvOffscreen ? 0 : WS_VISIBLE);
    return CreateWindowExA(0, "STATIC", title ? title : "", style, x, y, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void kvDestroyDeviceWindow(HWND window)
{
    if (window)
        DestroyWindow(window);
}

int kvGetDeviceWindowRect(HWND window, RECT* rect)
{
    return window && GetWindowRect(window, rect) ? 0 : -1;
}

int kvGetDesktopRect(RECT* rect)
{
    if (kvOffscreen) {
        *rect = {0, 0, 1920, 1080};
        return 0;
    }
    return GetWindowRect(GetDesktopWindow(), rect) ? 0 : -1;
}

void kvGetD3D9Stats(kvD3D9Stats* stats)
{
    *stats = {};
}

bool kvDeviceDrawsFromAnyThread()
{
    return true; // the device is created multithreaded
}
