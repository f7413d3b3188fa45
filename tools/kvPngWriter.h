// Writing RGBA pixels as a PNG file, for the tools that let a person look at images.
#pragma once

#include <cstdint>

// rgba: height rows of width pixels, 4 bytes each (R, G, B, A). True when written.
bool kvWritePng(const char* path, int width, int height, const uint8_t* rgba);
