// Direct3D's packed colours (0xAARRGGBB) as the four floats GL takes. Any thread.
#pragma once

#include "kvD3D9Types.h"

inline void kvUnpackColor(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}
