#include "kvSilentSong.h"

#include "kvByteWriter.h"

std::vector<uint8_t> kvSilentSong()
{
    constexpr uint32_t headerSize = 276, patternHeaderSize = 9, rows = 64;
    std::vector<uint8_t> out;
    kvPutText(out, "Extended Module: ", 17);
    kvPutText(out, "silence", 20);
    out.push_back(0x1A);
    kvPutText(out, "glimmerdrop", 20);
    kvPut16(out, 0x0104);
    kvPut32(out, headerSize);
    kvPut16(out, 1);   // song length
    kvPut16(out, 0);   // restart position
    kvPut16(out, 2);   // channels
    kvPut16(out, 1);   // patterns
    kvPut16(out, 0);   // instruments
    kvPut16(out, 1);   // linear frequency table
    kvPut16(out, 6);   // speed
    kvPut16(out, 125); // BPM
    out.resize(out.size() + 256, 0); // the order table: pattern 0
    kvPut32(out, patternHeaderSize);
    out.push_back(0); // packing type
    kvPut16(out, rows);
    kvPut16(out, 0); // no packed data: every cell empty
    return out;
}
