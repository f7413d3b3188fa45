// The helpers that stand beside Direct3D 9: the device window (an SDL2 window on Linux, a
// "STATIC" window on Windows), the desktop rectangle, offscreen output with a frame sink,
// and the layer's counters.
#pragma once

#include <cstdint>

// A visible popup window at (x, y) whose drawable area is width x height, with the given
// title, or, with offscreen output on, a window record of that size that is never shown.
// A framed window has a title bar and a border: the user may resize it, and closing it
// counts as Escape (kvEscapePressed). Null when no display is available.
HWND kvCreateDeviceWindow(int x, int y, int width, int height, const char* title, bool framed = false);
void kvDestroyDeviceWindow(HWND window);
// The window's drawable area in desktop coordinates. 0 on success.
int kvGetDeviceWindowRect(HWND window, RECT* rect);
// The desktop's rectangle (offscreen: 0, 0, 1920, 1080). 0 on success.
int kvGetDesktopRect(RECT* rect);
// True when the window is minimised (iconified); an offscreen record never is.
bool kvDeviceWindowMinimised(HWND window);

// Test hook: makes the device lost, as another program taking the screen does. It then
// reports D3DERR_DEVICELOST from TestCooperativeLevel for `lostChecks` calls (and while
// its full-screen window is minimised), D3DERR_DEVICENOTRESET after that, and draws
// nothing until Reset. False where the platform's own Direct3D runs (there, minimise the
// full-screen window).
bool kvD3D9LoseDevice(IDirect3DDevice9* device, int lostChecks);

// True when a device may draw from any thread (the render worker); false where only the
// thread that created it can (a browser's WebGL context belongs to its canvas's thread).
bool kvDeviceDrawsFromAnyThread();

// Receives each presented frame offscreen: rows top first, pixels 0xAARRGGBB.
using kvFrameSink = void (*)(void* user, const uint32_t* pixels, int width, int height, int pitch);
// With enabled set, windows are offscreen records and devices render without a display
// (EGL surfaceless on Linux); Present hands each frame to sink when it is not null.
void kvSetOffscreenOutput(int enabled, kvFrameSink sink, void* user);

// What the layer has done since the program started (zeros where the platform's own
// Direct3D runs). A steady frame adds no programs.
struct kvD3D9Stats {
    uint32_t programsBuilt;
    uint32_t drawCalls;
    uint32_t textureUploads;
    uint32_t bufferUploads;
    // State and uniform calls sent, and those left out as GL already held the value.
    uint32_t glCalls;
    uint32_t glCallsLeftOut;
};
void kvGetD3D9Stats(kvD3D9Stats* stats);
