// OpenGL contexts behind the Direct3D 9 layer: an SDL2 window's context or an EGL
// surfaceless context on Mesa for offscreen output (Linux), a WebGL2 context on the page's
// canvas (web). A context is current on at most one thread; the layer makes it current
// lazily on the thread that draws.
#pragma once

#include "kvD3D9Types.h"

#include <cstdint>
#include <vector>

// The window system beside the contexts (SDL2 on Linux, the page's canvas on the web).
// Full screen at width x height: the display switches to that mode where it can, otherwise
// the window covers the display at the desktop's size (Present then scales the picture).
void kvPlaceFullScreen(HWND window, int width, int height);
// The display's modes (none when it cannot tell: a display that cannot switch modes
// offers the usual sizes that fit on it, and its own), and its current mode (false when it
// cannot tell).
void kvListDisplayModes(std::vector<D3DDISPLAYMODE>& modes);
bool kvGetDesktopMode(D3DDISPLAYMODE* mode);

// Offscreen output state shared by the window and device code. Present reads a frame back
// only when a sink wants it.
bool kvOffscreenEnabled();
bool kvOffscreenHasSink();
void kvOffscreenDeliver(const uint32_t* pixels, int width, int height, int pitch);

struct kvGlContext;

// A GL 3.3 core context for the window (offscreen record or null: EGL surfaceless), or a
// WebGL2 context on the canvas. Null on failure. Leaves the context current on the calling thread.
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
