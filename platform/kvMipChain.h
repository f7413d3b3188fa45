// The length of a whole mip chain, counted one way for the Direct3D layer (which allots a
// texture's levels) and for the tools that encode DDS files with their chain. Pure
// arithmetic, any thread.
#pragma once

#include <cstdint>

// Levels from width x height down to 1 x 1, each side halved (a side of 1 stays 1).
constexpr uint32_t kvFullChainLevels(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}
