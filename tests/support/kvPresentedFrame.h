// A test's copy of the frame the offscreen device last presented, kept through the layer's
// frame sink (kvSetOffscreenOutput(1, kvKeepPresented, &frame)). The sink runs on the
// drawing thread; read the copy once the device is idle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The last presented frame, as 0xAARRGGBB pixels, rows top first.
struct kvPresented {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

inline void kvKeepPresented(void* user, const uint32_t* pixels, int width, int height, int pitch)
{
    auto* frame = static_cast<kvPresented*>(user);
    frame->width = width;
    frame->height = height;
    frame->pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->pixels[size_t(y) * size_t(width) + size_t(x)] = pixels[size_t(y) * size_t(pitch / 4) + size_t(x)];
}
