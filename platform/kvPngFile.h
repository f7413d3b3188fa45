// PNG files through libpng: writing the pictures the tools make for a person to look at
// and the frames of a capture, and reading them back to compare captures. Any thread; each
// call is independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// True when the whole file was written. Compression favours speed: a capture writes
// thousands of frames.
bool kvWritePng(const char* path, const kvPngImage& image);

// Reads any PNG as R, G, B, A rows, top first. False when it is not a readable PNG.
bool kvReadPng(const char* path, int& width, int& height, std::vector<uint8_t>& rgba);
