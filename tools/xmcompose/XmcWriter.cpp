/*
 * Serialises a module into one growing byte vector: header and order table first, then the
 * patterns, then the instruments with their samples. The entry point checks the module-wide limits
 * before it appends anything, while the pattern and instrument writers check their own and return
 * -1. On such a failure the vector is cut back to its starting length, so the caller's earlier
 * bytes survive and no partial module remains.
 */
#include "XmcWriter.h"

#include "kvByteWriter.h"

#include <cstring>

namespace {

void Put8(std::vector<uint8_t>& out, unsigned v) { out.push_back(uint8_t(v)); }

void PutZeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

// A cell with all five fields takes 5 raw bytes; any other cell a mask byte (marked by
// kPackedCell, bit i for field i) followed by the fields present.
constexpr unsigned kPackedCell = 0x80;
constexpr unsigned kAllFields = 0x1F;

// A zero field counts as absent. Note 49 with instrument 1 gives mask 0x03 and the bytes 0x83, 49,
// 1; an empty cell is the single byte 0x80. The raw form needs a note below 0x80, since a set top
// bit in the first byte announces a mask.
void PackCell(std::vector<uint8_t>& out, const XmcCell& c)
{
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    unsigned mask = 0;
    for (int i = 0; i < 5; ++i)
        if (fields[i])
            mask |= 1u << i;
    if (mask == kAllFields) {
        out.insert(out.end(), fields, fields + 5);
        return;
    }
    Put8(out, kPackedCell | mask);
    for (int i = 0; i < 5; ++i)
        if (fields[i])
            Put8(out, fields[i]);
}

int WritePattern(std::vector<uint8_t>& out, const XmcPattern& p, int channels)
{
    if (p.rows < 1 || p.rows > 256 || p.cells.size() != size_t(p.rows) * size_t(channels))
        return -1;
    // Packed apart because the size goes out before the data. A cell takes at most 5 bytes, so 256
    // rows of 32 channels reach 40960, within the 16-bit size field.
    std::vector<uint8_t> packed;
    for (const XmcCell& c : p.cells)
        PackCell(packed, c);
    if (packed.size() > 0xFFFF)
        return -1;
    // The header length counts itself: 4 + 1 + 2 + 2 = 9.
    kvPut32(out, 9);
    Put8(out, 0);
    kvPut16(out, unsigned(p.rows));
    kvPut16(out, unsigned(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return 0;
}

void WriteEnvelopePoints(std::vector<uint8_t>& out, const XmcEnvelope& e)
{
    for (int i = 0; i < 12; ++i) {
        kvPut16(out, e.x[i]);
        kvPut16(out, e.y[i]);
    }
}

// A loop of zero length is written as no loop, whatever the loop field says.
uint8_t SampleType(const XmcSample& s)
{
    uint8_t type = s.loopLength > 0 ? uint8_t(s.loop) : 0;
    return s.bits == 16 ? uint8_t(type | 0x10) : type;
}

// Sample data is stored as differences from the previous value (the first from 0),
// wrapping at the stored width.
void WriteSampleData(std::vector<uint8_t>& out, const XmcSample& s)
{
    int previous = 0;
    for (int16_t v : s.data) {
        if (s.bits == 16) {
            kvPut16(out, uint16_t(v - previous));
            previous = v;
        } else {
            const int byte = v >> 8;
            // The cast wraps the difference: from 127 to -128 it is -255, stored as 1, and 127 + 1
            // wraps back to -128 on reading.
            Put8(out, uint8_t(byte - previous));
            previous = byte;
        }
    }
}

int WriteInstrument(std::vector<uint8_t>& out, const XmcInstrument& in)
{
    if (in.samples.size() > 16)
        return -1;
    const bool hasSamples = !in.samples.empty();
    // 29 is 4 + 22 + 1 + 2, where an instrument without samples ends. The rest adds 4 + 96 + 2 *
    // 48 + 14 + 2 + 22 = 234, giving 263.
    kvPut32(out, hasSamples ? 263 : 29);
    kvPutText(out, in.name, 22);
    Put8(out, 0);
    kvPut16(out, unsigned(in.samples.size()));
    if (!hasSamples)
        return 0;
    // Size of each sample header below: three 4-byte fields, six single bytes and a 22-byte name.
    kvPut32(out, 40);
    out.insert(out.end(), in.keymap, in.keymap + 96);
    WriteEnvelopePoints(out, in.volume);
    WriteEnvelopePoints(out, in.panning);
    const uint8_t tail[14] = {uint8_t(in.volume.points), uint8_t(in.panning.points),
        in.volume.sustain, in.volume.loopStart, in.volume.loopEnd,
        in.panning.sustain, in.panning.loopStart, in.panning.loopEnd,
        in.volume.type, in.panning.type,
        in.vibratoType, in.vibratoSweep, in.vibratoDepth, in.vibratoRate};
    out.insert(out.end(), tail, tail + 14);
    kvPut16(out, in.fadeout);
    PutZeros(out, 22);

    const uint32_t bytesPerFrame[2] = {1, 2};
    for (const XmcSample& s : in.samples) {
        const uint32_t unit = bytesPerFrame[s.bits == 16];
        const bool looped = s.loopLength > 0 && s.loop != kXmcLoopNone;
        // Length and loop bounds are held in frames but stored in bytes: 1000 frames at 16 bits
        // give 2000.
        kvPut32(out, uint32_t(s.data.size()) * unit);
        kvPut32(out, looped ? uint32_t(s.loopStart) * unit : 0);
        kvPut32(out, looped ? uint32_t(s.loopLength) * unit : 0);
        Put8(out, s.volume);
        Put8(out, uint8_t(s.finetune));
        Put8(out, SampleType(s));
        Put8(out, s.panning);
        Put8(out, uint8_t(s.relativeNote));
        Put8(out, 0);
        kvPutText(out, s.name, 22);
    }
    // The data follows only after the last sample header, in header order.
    for (const XmcSample& s : in.samples)
        WriteSampleData(out, s);
    return 0;
}

} // namespace

int XmcWriteModule(const XmcModule& m, std::vector<uint8_t>& out)
{
    if (m.channels < 1 || m.channels > 32 || m.orders.empty() || m.orders.size() > 256
        || m.patterns.size() > 256 || m.instruments.size() > 128
        || m.restart < 0 || size_t(m.restart) >= m.orders.size())
        return -1;
    // As the order list is not empty, this also rejects a module without patterns.
    for (uint8_t order : m.orders)
        if (order >= m.patterns.size())
            return -1;

    const size_t start = out.size();
    kvPutText(out, "Extended Module: ", 17);
    kvPutText(out, m.name, 20);
    Put8(out, 0x1A);
    kvPutText(out, "xmcompose", 20);
    kvPut16(out, 0x0104);
    // Counted from this field on: 4 + 8 * 2 + 256 order bytes, so the table below is filled up to
    // 256 with zeros.
    kvPut32(out, 276);
    kvPut16(out, unsigned(m.orders.size()));
    kvPut16(out, unsigned(m.restart));
    kvPut16(out, unsigned(m.channels));
    kvPut16(out, unsigned(m.patterns.size()));
    kvPut16(out, unsigned(m.instruments.size()));
    kvPut16(out, m.linear ? 1 : 0);
    kvPut16(out, unsigned(m.speed));
    kvPut16(out, unsigned(m.bpm));
    for (size_t i = 0; i < 256; ++i)
        Put8(out, i < m.orders.size() ? m.orders[i] : 0);

    for (const XmcPattern& p : m.patterns)
        if (WritePattern(out, p, m.channels) != 0) {
            out.resize(start);
            return -1;
        }
    for (const XmcInstrument& in : m.instruments)
        if (WriteInstrument(out, in) != 0) {
            out.resize(start);
            return -1;
        }
    return 0;
}
