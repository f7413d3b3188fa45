// Small image files made in memory for the decoder tests, benchmarks and fuzz seeds.
// Pixels are given as bytes blue, green, red, alpha, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace kvFixture {

using Bytes = std::vector<uint8_t>;

// A test pattern of width x height BGRA pixels; with alpha false every alpha is 255.
Bytes Pattern(int width, int height, bool alpha);

struct DdsLayout {
    uint32_t fourCC = 0; // non-zero: compressed or four-character format
    uint32_t bits = 32;
    uint32_t alpha = 0xFF000000, red = 0xFF0000, green = 0xFF00, blue = 0xFF;
};
// A DDS header for the layout followed by payload bytes; mipCount 0 leaves the mip-count
// flag clear.
Bytes Dds(int width, int height, int mipCount, const DdsLayout& layout, const Bytes& payload);

// TGA of 16, 24 or 32 bits from BGRA pixels; rle packs runs of equal pixels.
Bytes Tga(int width, int height, int depth, bool rle, bool topOrigin, const Bytes& pixels);

// BMP with a 40-byte header of 24 or 32 bits, bottom-up; negative height stores top-down.
Bytes Bmp(int width, int height, int bits, const Bytes& pixels);

// PNG through libpng: colour type 6 (RGBA), 2 (RGB), 0 (grey) or 3 (palette of the
// pattern's distinct colours, at most 256).
Bytes Png(int width, int height, int colorType, const Bytes& pixels);

// JPEG through libjpeg at quality 95, optionally progressive; grey stores the green
// channel as a one-component image.
Bytes Jpeg(int width, int height, bool progressive, const Bytes& pixels, bool grey = false);

} // namespace kvFixture
