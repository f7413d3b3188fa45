#include "kvD3D9.h"
#include "kvGlContext.h"
#include "kvSdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

// SDL falls back to its offscreen driver silently when there is no display: choose the
// driver from the environment so that "no display" stays a failure.
bool kvStartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (std::getenv("WAYLAND_DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
        else if (std::getenv("DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else
            return false;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

HWND kvCreateDeviceWindow(int x, int y, int width, int height, const char* title, bool framed)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The rectangle holds edges, not sizes: x 100 with width 640 gives right 740.
    auto* window = new (std::nothrow) HWND__{nullptr, {x, y, x + width, y + height}};
    if (!window || kvOffscreenEnabled())
        return window;
    if (!kvStartVideo()) {
        delete window;
        return nullptr;
    }
    // SDL reads these attributes when it creates the window, so they must be set before
    // SDL_CreateWindow and after video has started.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Unframed, a borderless window at the mode's size: full screen without a window
    // manager too.
    const Uint32 frame = framed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
    window->sdl = SDL_CreateWindow(title ? title : "", x, y, width, height, SDL_WINDOW_OPENGL | frame | SDL_WINDOW_SHOWN);
    if (!window->sdl) {
        delete window;
        return nullptr;
    }
    return window;
}

void kvDestroyDeviceWindow(HWND window)
{
    if (!window)
        return;
    if (window->sdl)
        SDL_DestroyWindow(window->sdl);
    delete window;
}

bool kvDeviceWindowMinimised(HWND window)
{
    return window && window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

int kvGetDeviceWindowRect(HWND window, RECT* rect)
{
    if (!window || !rect)
        return -1;
    // A real window can be moved or resized, so the stored rectangle is refreshed from SDL on each
    // call. Offscreen, the one from creation stands.
    if (window->sdl) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        SDL_GetWindowSize(window->sdl, &w, &h);
        window->rect = {x, y, x + w, y + h};
    }
    *rect = window->rect;
    return 0;
}

int kvGetDesktopRect(RECT* rect)
{
    if (!rect)
        return -1;
    SDL_Rect bounds;
    if (!kvOffscreenEnabled() && kvStartVideo() && SDL_GetDisplayBounds(0, &bounds) == 0) {
        *rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return 0;
    }
    // A missing display is a failure; just offscreen mode gets the made-up desktop below.
    if (!kvOffscreenEnabled())
        return -1;
    *rect = {0, 0, 1920, 1080};
    return 0;
}

namespace {

// The sizes offered on a display that cannot switch modes, where they fit on it: each is
// drawn at its size and scaled to the screen.
constexpr int kvUsualSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                   {1280, 1024}, {1600, 900},  {1600, 1200}, {1920, 1080}};

// The display's own modes of at least 24 bits, each size once.
std::vector<SDL_DisplayMode> kvSwitchableModes(int display)
{
    std::vector<SDL_DisplayMode> modes;
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0 || SDL_BITSPERPIXEL(m.format) < 24)
            continue;
        const bool known = std::any_of(modes.begin(), modes.end(),
                                       [&](const SDL_DisplayMode& k) { return k.w == m.w && k.h == m.h; });
        if (!known)
            modes.push_back(m);
    }
    // One size is the desktop's own: such a display (Wayland, a one-mode X server) keeps it.
    if (modes.size() < 2)
        modes.clear();
    return modes;
}

} // namespace

// Full screen on the display that holds the window: the display switches to the mode where
// it can; otherwise the window covers the whole display at the desktop's size and Present
// scales the picture to it (aspect kept). Leaving full screen, or closing the window,
// gives the display its desktop mode back (SDL does).
void kvPlaceFullScreen(HWND window, int width, int height)
{
    if (!window || !window->sdl)
        return;
    const int display = std::max(SDL_GetWindowDisplayIndex(window->sdl), 0);
    SDL_Rect bounds = {0, 0, width, height};
    SDL_GetDisplayBounds(display, &bounds);
    // Placed (and sized) by hand first: without a window manager nobody else would, and the
    // full-screen request then changes nothing that can go wrong.
    SDL_SetWindowPosition(window->sdl, bounds.x, bounds.y);
    for (const SDL_DisplayMode& mode : kvSwitchableModes(display)) {
        if (mode.w != width || mode.h != height)
            continue;
        SDL_DisplayMode wanted = mode;
        if (SDL_SetWindowDisplayMode(window->sdl, &wanted) == 0 &&
            SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) == 0)
            return;
        break;
    }
    SDL_SetWindowSize(window->sdl, bounds.w, bounds.h);
    SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void kvListDisplayModes(std::vector<D3DDISPLAYMODE>& modes)
{
    if (kvOffscreenEnabled() || !kvStartVideo())
        return;
    for (const SDL_DisplayMode& m : kvSwitchableModes(0))
        modes.push_back({UINT(m.w), UINT(m.h), UINT(m.refresh_rate), D3DFMT_X8R8G8B8});
    if (!modes.empty())
        return;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return;
    for (const auto& size : kvUsualSizes) {
        if (size[0] <= desktop.w && size[1] <= desktop.h && !(size[0] == desktop.w && size[1] == desktop.h))
            modes.push_back({UINT(size[0]), UINT(size[1]), UINT(desktop.refresh_rate), D3DFMT_X8R8G8B8});
    }
    modes.push_back({UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate), D3DFMT_X8R8G8B8});
}

bool kvGetDesktopMode(D3DDISPLAYMODE* mode)
{
    SDL_DisplayMode desktop;
    if (kvOffscreenEnabled() || !kvStartVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return false;
    *mode = {UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate), D3DFMT_X8R8G8B8};
    return true;
}

bool kvDeviceDrawsFromAnyThread()
{
    return true;
}
