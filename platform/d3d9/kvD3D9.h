// Direct3D 9 for the back end: the real <d3d9.h> on Windows, our own declarations and
// layer over OpenGL elsewhere; plus the window and output helpers of kvD3D9Platform.h.
// This header switch is the one place outside platform code that chooses by platform.
#pragma once

#ifdef _WIN32
#include <d3d9.h>
#else
#include "kvD3D9Types.h"
#endif

#include "kvD3D9Platform.h"
