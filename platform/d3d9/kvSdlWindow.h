// The device window on Linux: an SDL2 window, or an offscreen record of the same size.
// Shared by the window and context code of the desktop layer.
#pragma once

#include "kvD3D9Types.h"

struct SDL_Window;

struct HWND__ {
    SDL_Window* sdl;
    RECT rect;
};

// Starts SDL video on a real display (never its silent offscreen fallback).
bool kvStartVideo();
