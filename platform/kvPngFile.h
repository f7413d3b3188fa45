// PNG files through libpng: writing the pictures the tools make for a person to look at,
// the frames of a capture and the show's embedded pictures, and reading them back to
// compare captures. Any thread; each call is independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The widest and tallest picture any PNG reader of ours takes (this one and the engine's
// texture decoder): 16384, the largest texture side Direct3D 9 hardware offers. A header
// that claims more is refused before its pixels are allocated.
constexpr int kvPngMaxSide = 16384;

// Byte order of one 4-byte pixel in memory.
enum class kvPngPixels {
    Rgba, // R, G, B, A: written with its alpha
    Bgrx, // B, G, R, unused (a Direct3D X8R8G8B8 surface): written as RGB
};

struct kvPngImage {
    int width, height;
    const uint8_t* pixels; // height rows, top first
    size_t pitch;          // bytes from one row to the next
    kvPngPixels order;
};

// How hard zlib works. A capture writes thousands of frames, so files favour speed; the
// show's embedded pictures are made once and take zlib's default.
enum class kvPngCompression { Fast, Default };

// The PNG file of the image, in memory; empty on a libpng failure.
std::vector<uint8_t> kvEncodePng(const kvPngImage& image, kvPngCompression compression);

// True when the whole file was written; it is written under its part name (kvPartFile) and
// renamed, so a file of that name is always whole, and on failure errno tells the system's
// reason. Compression is kvPngCompression::Fast.
bool kvWritePng(const char* path, const kvPngImage& image);

// Reads any PNG as R, G, B, A rows, top first. False when it is not a readable PNG or
// either side passes kvPngMaxSide.
bool kvReadPng(const char* path, int& width, int& height, std::vector<uint8_t>& rgba);
