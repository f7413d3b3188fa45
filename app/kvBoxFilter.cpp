/*
 * Shrinks an image by averaging square blocks, reading input rows at their pitch and writing
 * output rows tightly packed.
 */
#include "kvBoxFilter.h"

void kvBoxReduce(const uint8_t* in, size_t inPitch, int factor, int width, int height, uint8_t* out)
{
    const uint32_t count = uint32_t(factor * factor);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + size_t(y) * size_t(width) * 4;
        const uint8_t* block = in + size_t(y) * size_t(factor) * inPitch;
        for (int x = 0; x < width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const uint8_t* p = block + size_t(dy) * inPitch + size_t(x) * size_t(factor) * 4;
                for (int dx = 0; dx < factor * 4; dx += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[dx + c];
            }
            // Adding half the count rounds to nearest: at factor 2, channel values summing to 10
            // give (10 + 2) / 4 = 3 for a mean of 2.5.
            for (int c = 0; c < 4; ++c)
                row[size_t(x) * 4 + size_t(c)] = uint8_t((sum[c] + count / 2) / count);
        }
    }
}
