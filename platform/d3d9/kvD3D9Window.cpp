#include "kvD3D9.h"
#include "kvGlContext.h"
#include "kvSdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <new>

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
    auto* window = new (std::nothrow) HWND__{nullptr, {x, y, x + width, y + height}};
    if (!window || kvOffscreenEnabled())
        return window;
    if (!kvStartVideo()) {
        delete window;
        return nullptr;
    }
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
    if (!kvOffscreenEnabled())
        return -1;
    *rect = {0, 0, 1920, 1080};
    return 0;
}

void kvPlaceFullScreen(HWND window, int width, int height)
{
    if (!window || !window->sdl)
        return;
    SDL_Rect bounds = {0, 0, width, height};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_SetWindowPosition(window->sdl, bounds.x, bounds.y);
    SDL_SetWindowSize(window->sdl, width, height);
}

void kvListDisplayModes(std::vector<D3DDISPLAYMODE>& modes)
{
    if (kvOffscreenEnabled() || !kvStartVideo())
        return;
    for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0 && SDL_BITSPERPIXEL(m.format) >= 24)
            modes.push_back({UINT(m.w), UINT(m.h), UINT(m.refresh_rate), D3DFMT_X8R8G8B8});
    }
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
