// A screenshot of the X display named by DISPLAY, for tests that look at the screen as the
// user sees it. Apart from the tests so that Xlib's macros stay out of them. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct kvScreenshot {
    int width = 0, height = 0; // 0 when the display could not be read
    std::vector<uint32_t> pixels; // 0xRRGGBB, rows top first
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The top left width x height of the root window, once the server has done what it was
// asked so far.
kvScreenshot kvTakeScreenshot(int width, int height);
