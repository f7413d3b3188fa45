#include "kvSilentSong.h"

#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < size; ++i)
        out.push_back(i < length ? uint8_t(text[i]) : uint8_t(0));
}

} // namespace

std::vector<uint8_t> kvSilentSong()
{
    constexpr uint32_t headerSize = 276, patternHeaderSize = 9, rows = 64;
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, "silence", 20);
    out.push_back(0x1A);
    PutText(out, "glimmerdrop", 20);
    Put16(out, 0x0104);
    Put32(out, headerSize);
    Put16(out, 1);   // song length
    Put16(out, 0);   // restart position
    Put16(out, 2);   // channels
    Put16(out, 1);   // patterns
    Put16(out, 0);   // instruments
    Put16(out, 1);   // linear frequency table
    Put16(out, 6);   // speed
    Put16(out, 125); // BPM
    out.resize(out.size() + 256, 0); // the order table: pattern 0
    Put32(out, patternHeaderSize);
    out.push_back(0); // packing type
    Put16(out, rows);
    Put16(out, 0); // no packed data: every cell empty
    return out;
}
