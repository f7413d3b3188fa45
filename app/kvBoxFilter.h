// The down-filter of a supersampled capture: each output pixel is the mean of a factor x
// factor block of input pixels (0xAARRGGBB, rows top first), rounded to nearest. Plain
// memory: any thread; no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// Reduces width * factor x height * factor pixels, rows inPitch bytes apart, into width x
// height pixels at out, rows width * 4 bytes apart.
void kvBoxReduce(const uint8_t* in, size_t inPitch, int factor, int width, int height, uint8_t* out);
