// The layer's own helpers for textures, apart from any device.
#include "kvTextureFormats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The filter's edges: rounding half up, an odd last column left out, sides of one pixel.
TEST(kvHalveArgb, AveragesTwoByTwoAndSidesOfOne)
{
    struct HalveCase {
        const char* name;
        int width, height;
        std::vector<uint32_t> source, expected;
    };
    const HalveCase cases[] = {
        {"2x2 rounds half up", 2, 2, {0x00000001, 0x00000002, 0x00000001, 0x00000002}, {0x00000002}},
        {"every component apart", 2, 2, {0xFF102030, 0x00000000, 0xFF102030, 0x00000000}, {0x80081018}},
        {"3x2 leaves the odd column out", 3, 2, {10, 20, 99, 10, 20, 99}, {15}},
        {"4x1", 4, 1, {0, 2, 4, 8}, {1, 6}},
        {"1x2", 1, 2, {0x00FF0000, 0x00000000}, {0x00800000}},
    };
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out(c.expected.size());
        kvHalveArgb(c.source.data(), c.width, c.height, out.data());
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
