// Little-endian fields of the file formats we write (WAV, XM, DDS, TGA, BMP, the test
// fixtures' files): into bytes already there, or appended to a growing file. Pure functions,
// any thread; the caller owns the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The low 16 or all 32 bits of value at `at`, lowest byte first.
inline void kvPut16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

inline void kvPut32(uint8_t* at, uint32_t value)
{
    kvPut16(at, value);
    kvPut16(at + 2, value >> 16);
}

// The same, appended to out.
inline void kvPut16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void kvPut32(std::vector<uint8_t>& out, uint32_t value)
{
    kvPut16(out, value);
    kvPut16(out, value >> 16);
}

// A text field of exactly `width` bytes: the text cut to it or padded with zero bytes.
inline void kvPutText(std::vector<uint8_t>& out, std::string_view text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? uint8_t(text[i]) : uint8_t(0));
}
