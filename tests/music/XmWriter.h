// Builds small XM modules in memory for the player's tests.
#pragma once

#include "kvByteWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Plain structs describe a song, and Build turns them into XM bytes: the header with its order
// table, then the patterns, then each instrument followed by its samples. The static writers
// append to one shared vector and measure padding from where their own block began, so they must
// run in file order. Nothing is validated. The override and header size fields let a test store a
// number that disagrees with the data around it.
struct XmTestCell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

struct XmTestPattern {
    uint16_t rows = 64;
    int channels = 1;
    std::vector<XmTestCell> cells;
    bool unpacked = false;      // store every cell as five plain bytes
    bool empty = false;         // packed size 0 (no cell data)
    uint32_t headerLength = 9;  // as stored; the header is padded with zeros to it

    // The grid is sized only here. Changing rows or channels later leaves cells as it was, so At
    // would then index by the wrong stride.
    XmTestPattern(uint16_t rowCount, int channelCount)
        : rows(rowCount), channels(channelCount), cells(size_t(rowCount) * channelCount) {}
    // Cells lie row by row: with 4 channels, row 2 channel 3 is cell 11. There is no range check.
    XmTestCell& At(int row, int channel) { return cells[size_t(row) * channels + channel]; }
};

struct XmTestEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;
    uint8_t pointCount = 0xFF;  // 0xFF: points.size()
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0, type = 0;
};

struct XmTestSample {
    std::vector<int16_t> pcm;   // frame values; 8-bit samples keep the high byte
    bool sixteenBit = true;
    uint8_t loopType = 0;       // 0 none, 1 forward, 2 ping-pong (raw type bits)
    uint32_t loopStart = 0, loopLength = 0;   // in frames
    // Changes only the stored length; all of pcm is still written.
    uint32_t byteLengthOverride = 0;          // nonzero: stored length in bytes as given
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

struct XmTestInstrument {
    std::vector<XmTestSample> samples;
    // One sample index per note; left at zero, every note plays the first sample.
    uint8_t keyMap[96] = {};
    XmTestEnvelope volumeEnvelope, panningEnvelope;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;       // as stored
    uint32_t headerSize = 0;    // 0: the usual 263 (29 without samples)
    uint16_t sampleCountOverride = 0xFFFF;
    uint32_t sampleHeaderSize = 40;   // as stored; each sample header is padded with zeros to it
};

struct XmTestModule {
    int channels = 1;
    std::vector<uint8_t> orders = {0};
    // 0xFFFF here and in the other 16-bit overrides means "take the real count", so a test can
    // still store 0.
    uint16_t songLengthOverride = 0xFFFF;
    uint16_t restart = 0;
    uint16_t flags = 1;         // linear frequencies
    uint16_t speed = 6, bpm = 125;
    std::vector<XmTestPattern> patterns;
    std::vector<XmTestInstrument> instruments;
    uint16_t instrumentCountOverride = 0xFFFF;
    uint16_t channelCountOverride = 0xFFFF;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out;
        Bytes(out, "Extended Module: ", 17);
        Fill(out, 20, 'm');
        out.push_back(0x1A);
        Fill(out, 20, 't');
        kvPut16(out, 0x0104);
        // The header size counts from this field itself: 4 bytes, eight 16-bit fields and the
        // 256-byte order table make 276.
        kvPut32(out, 276);
        kvPut16(out, songLengthOverride != 0xFFFF ? songLengthOverride : uint16_t(orders.size()));
        kvPut16(out, restart);
        kvPut16(out, channelCountOverride != 0xFFFF ? channelCountOverride : uint16_t(channels));
        kvPut16(out, uint16_t(patterns.size()));
        kvPut16(out, instrumentCountOverride != 0xFFFF ? instrumentCountOverride : uint16_t(instruments.size()));
        kvPut16(out, flags);
        kvPut16(out, speed);
        kvPut16(out, bpm);
        // The table has a fixed size: short lists are filled with zeros, and entries past 256 are
        // not written.
        for (int i = 0; i < 256; ++i)
            out.push_back(i < int(orders.size()) ? orders[i] : 0);
        for (const XmTestPattern& p : patterns)
            WritePattern(out, p);
        for (const XmTestInstrument& in : instruments)
            WriteInstrument(out, in);
        return out;
    }

    static void Bytes(std::vector<uint8_t>& o, const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            o.push_back(uint8_t(s[i]));
    }
    static void Fill(std::vector<uint8_t>& o, size_t n, uint8_t b) { o.insert(o.end(), n, b); }

    static void WritePattern(std::vector<uint8_t>& out, const XmTestPattern& p)
    {
        std::vector<uint8_t> data;
        if (!p.empty) {
            for (const XmTestCell& c : p.cells) {
                // A reader tells the two forms apart by the first byte's high bit, so a note
                // stored this way must stay below 0x80.
                if (p.unpacked) {
                    data.insert(data.end(), {c.note, c.instrument, c.volume, c.effect, c.parameter});
                    continue;
                }
                // Note 49, instrument 1, volume 0x40 gives 0x87 and three value bytes; an empty
                // cell is the single byte 0x80.
                uint8_t mask = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) |
                               (c.effect ? 8 : 0) | (c.parameter ? 16 : 0);
                data.push_back(mask);
                // The values must follow in the order of the mask's bits, lowest first, with zeros
                // left out just as their bits are.
                for (uint8_t v : {c.note, c.instrument, c.volume, c.effect, c.parameter})
                    if (v)
                        data.push_back(v);
            }
        }
        size_t start = out.size();
        kvPut32(out, p.headerLength);
        out.push_back(0);
        kvPut16(out, p.rows);
        kvPut16(out, uint16_t(data.size()));
        // Padding only ever grows the header: a headerLength below 9 is stored as given, but all 9
        // bytes stay.
        out.resize(std::max(out.size(), start + p.headerLength), 0);
        out.insert(out.end(), data.begin(), data.end());
    }

    static void WriteEnvelope(std::vector<uint8_t>& out, const XmTestEnvelope& e)
    {
        // All 12 point slots are written whatever the count says, because the fields after them
        // sit at fixed offsets.
        for (size_t i = 0; i < 12; ++i) {
            kvPut16(out, i < e.points.size() ? e.points[i].first : 0);
            kvPut16(out, i < e.points.size() ? e.points[i].second : 0);
        }
    }

    static uint8_t Count(const XmTestEnvelope& e)
    {
        return e.pointCount != 0xFF ? e.pointCount : uint8_t(e.points.size());
    }

    static void WriteInstrument(std::vector<uint8_t>& out, const XmTestInstrument& in)
    {
        size_t start = out.size();
        bool hasSamples = !in.samples.empty();
        // Without samples the fields end at byte 29. With them they end at 241, and 22 zeros fill
        // the header up to 263.
        uint32_t size = in.headerSize ? in.headerSize : hasSamples ? 263 : 29;
        kvPut32(out, size);
        Fill(out, 22, 'i');
        out.push_back(0);
        kvPut16(out, in.sampleCountOverride != 0xFFFF ? in.sampleCountOverride : uint16_t(in.samples.size()));
        if (hasSamples) {
            kvPut32(out, in.sampleHeaderSize);
            out.insert(out.end(), in.keyMap, in.keyMap + 96);
            WriteEnvelope(out, in.volumeEnvelope);
            WriteEnvelope(out, in.panningEnvelope);
            out.insert(out.end(), {Count(in.volumeEnvelope), Count(in.panningEnvelope), in.volumeEnvelope.sustain,
                                   in.volumeEnvelope.loopStart, in.volumeEnvelope.loopEnd, in.panningEnvelope.sustain,
                                   in.panningEnvelope.loopStart, in.panningEnvelope.loopEnd, in.volumeEnvelope.type,
                                   in.panningEnvelope.type, in.vibratoType, in.vibratoSweep, in.vibratoDepth,
                                   in.vibratoRate});
            kvPut16(out, in.fadeout);
        }
        // Pad (or cut) the header to its stated size, as a tracker would.
        out.resize(start + size, 0);
        // Sample headers and data depend on the samples vector alone, even when
        // sampleCountOverride claims some.
        if (!hasSamples)
            return;
        // The format puts all of an instrument's sample headers before the first sample's data,
        // hence two loops.
        for (const XmTestSample& s : in.samples) {
            size_t header = out.size();
            // Lengths and loops are stored in bytes: a 16-bit loop start of frame 750 becomes
            // 1500.
            uint32_t scale = s.sixteenBit ? 2 : 1;
            kvPut32(out, s.byteLengthOverride ? s.byteLengthOverride : uint32_t(s.pcm.size()) * scale);
            kvPut32(out, s.loopStart * scale);
            kvPut32(out, s.loopLength * scale);
            out.push_back(s.volume);
            out.push_back(uint8_t(s.finetune));
            out.push_back(uint8_t(s.loopType | (s.sixteenBit ? 16 : 0)));
            out.push_back(s.panning);
            out.push_back(uint8_t(s.relativeNote));
            Fill(out, 23, 0);
            out.resize(std::max(out.size(), header + in.sampleHeaderSize), 0);
        }
        for (const XmTestSample& s : in.samples) {
            // Samples are stored as differences, and each sample starts again from 0.
            int16_t previous = 0;
            for (int16_t v : s.pcm) {
                if (s.sixteenBit) {
                    // The difference wraps at 16 bits: 30000 to -30000 stores 5536, and a reader
                    // adding with the same wrap gets -30000 back.
                    kvPut16(out, uint16_t(v - previous));
                    previous = v;
                } else {
                    // Differences are taken between high bytes, so previous holds an 8-bit value
                    // here: a constant 8000 stores 31, then zeros.
                    int8_t b = int8_t(v >> 8);
                    out.push_back(uint8_t(b - int8_t(previous)));
                    previous = b;
                }
            }
        }
    }
};

// One instrument with one sample of `frames` frames of a constant value.
inline XmTestInstrument XmTestFlatInstrument(uint32_t frames, int16_t value = 8000, uint8_t loopType = 1)
{
    // The loop covers the whole sample, so by default the value holds for as long as the note
    // sounds; loopType 0 stores no loop length.
    XmTestInstrument in;
    XmTestSample s;
    s.pcm.assign(frames, value);
    s.loopType = loopType;
    s.loopStart = 0;
    s.loopLength = loopType ? frames : 0;
    in.samples.push_back(s);
    return in;
}
