// OpenGL contexts behind the Direct3D 9 layer: an SDL2 window's context, or an EGL
// surfaceless context on Mesa for offscreen output. A context is current on at most one
// thread; the layer makes it current lazily on the thread that draws.
#pragma once

#include "kvD3D9Types.h"

#include <cstdint>

struct SDL_Window;

// A device window on Linux: an SDL2 window, or an offscreen record of the same size.
struct HWND__ {
    SDL_Window* sdl;
    RECT rect;
};

// Starts SDL video on a real display (never its silent offscreen fallback).
bool kvStartVideo();

// Full screen without exclusive modes: the window covers the display from its origin at
// the back buffer's size (borderless, so it works without a window manager too).
void kvPlaceFullScreen(HWND window, int width, int height);

// Offscreen output state shared by the window and device code. Present reads a frame back
// only when a sink wants it.
bool kvOffscreenEnabled();
bool kvOffscreenHasSink();
void kvOffscreenDeliver(const uint32_t* pixels, int width, int height, int pitch);

struct kvGlContext;

// A GL 3.3 core context for the window (offscreen record or null: EGL surfaceless).
// Null on failure. Leaves the context current on the calling thread.
kvGlContext* kvGlCreateContext(HWND window);
void kvGlDestroyContext(kvGlContext* context);
// Makes the context current on this thread unless it is already. False on failure.
bool kvGlAcquire(kvGlContext* context);
// Leaves this thread without a current context (only if it is this context).
void kvGlRelease(kvGlContext* context);
// True when the context draws into a window's default framebuffer.
bool kvGlHasWindow(const kvGlContext* context);
// The window's drawable size in pixels.
void kvGlDrawableSize(const kvGlContext* context, int* width, int* height);
// Shows the default framebuffer of a window context; sets the swap interval first.
void kvGlSwap(kvGlContext* context, int interval);
