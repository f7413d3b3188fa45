// Images the show generator paints, and the image files it stores them as. Every encoder
// writes a complete file in memory, in the form the engine's decoders read back.
// Single-threaded build-time code; results are plain values owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct kvRgba {
    uint8_t r, g, b, a;
};

// Rows top to bottom, width x height pixels.
struct kvImage {
    int width = 0, height = 0;
    std::vector<kvRgba> pixels;

    kvImage() = default;
    kvImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), kvRgba{0, 0, 0, 255}) {}
    kvRgba& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const kvRgba& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

using kvFileBytes = std::vector<uint8_t>;

// The next mip level: each pixel the rounded average of a 2 x 2 block (a side of 1 stays 1).
kvImage kvHalveImage(const kvImage& image);

enum class kvDxtKind { Dxt1, Dxt5 };
// A DDS file with the whole mip chain down to 1 x 1, block-compressed.
kvFileBytes kvEncodeDds(const kvImage& image, kvDxtKind kind);
// A DDS file of uncompressed A8R8G8B8 levels, the whole mip chain.
kvFileBytes kvEncodeDdsArgb(const kvImage& image);
// A 32-bit TGA, run-length encoded (image type 10) or plain (type 2), bottom-up rows.
kvFileBytes kvEncodeTga(const kvImage& image, bool runLength);
// A 24-bit BMP (alpha dropped), bottom-up rows padded to 4 bytes.
kvFileBytes kvEncodeBmp(const kvImage& image);
// An 8-bit RGBA PNG; empty on a libpng failure.
kvFileBytes kvEncodePng(const kvImage& image);
// A baseline JPEG of the colour (alpha dropped) at quality 0-100; empty on failure.
kvFileBytes kvEncodeJpeg(const kvImage& image, int quality);
