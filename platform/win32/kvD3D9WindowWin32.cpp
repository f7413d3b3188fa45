// The helpers beside Direct3D 9 on Windows, where the system's own Direct3D draws: the
// device window is a "STATIC" window, and offscreen output keeps it hidden (Direct3D still
// renders into its back buffer, which GetRenderTargetData reads). Frames are not handed to
// a frame sink here: Present is the system's.
#include "kvD3D9.h"
#include "kvDeviceWindowWin32.h"

namespace {

bool kvOffscreen = false;
WNDPROC kvStaticProc = nullptr; // the "STATIC" class's own window procedure

// The device window is a "STATIC" window, whose own handling of WM_CLOSE would destroy it
// under the device: the request is kept instead, and the show ends at its next frame.
LRESULT CALLBACK kvDeviceWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_CLOSE) {
        kvNoteDeviceWindowClose();
        return 0;
    }
    return CallWindowProcA(kvStaticProc, window, message, w, l);
}

} // namespace


void kvSetOffscreenOutput(int enabled, kvFrameSink, void*)
{
    kvOffscreen = enabled != 0;
}

HWND kvCreateDeviceWindow(int x, int y, int width, int height, const char* title, bool framed)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const DWORD style = (framed ? WS_OVERLAPPEDWINDOW : WS_POPUP) | (kvOffscreen ? 0 : WS_VISIBLE);
    // The frame goes around the drawable area.
    RECT outer = {x, y, x + width, y + height};
    AdjustWindowRect(&outer, style, FALSE);
    HWND window = CreateWindowExA(0, "STATIC", title ? title : "", style, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window) {
        kvStaticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kvDeviceWindowProc)));
    }
    return window;
}

void kvDestroyDeviceWindow(HWND window)
{
    if (window)
        DestroyWindow(window);
}

int kvGetDeviceWindowRect(HWND window, RECT* rect)
{
    POINT origin = {0, 0};
    if (!window || !GetClientRect(window, rect) || !ClientToScreen(window, &origin))
        return -1;
    OffsetRect(rect, origin.x, origin.y);
    return 0;
}

int kvGetDesktopRect(RECT* rect)
{
    if (kvOffscreen) {
        *rect = {0, 0, 1920, 1080};
        return 0;
    }
    return GetWindowRect(GetDesktopWindow(), rect) ? 0 : -1;
}

bool kvDeviceWindowMinimised(HWND window)
{
    return window && IsIconic(window);
}

bool kvD3D9LoseDevice(IDirect3DDevice9*, int)
{
    return false;
}

void kvGetD3D9Stats(kvD3D9Stats* stats)
{
    *stats = {};
}

bool kvDeviceDrawsFromAnyThread()
{
    return true; // the device is created multithreaded
}
