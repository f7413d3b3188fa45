// The module xmcompose builds: the FastTracker 2 "Extended Module" content in plain
// records, before it is packed into the file's byte layout by XmcWriteModule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One pattern cell as the file stores it: note 0 none, 1-96 C-0..B-7, 97 key-off;
// instrument 0 none; the volume-column byte; effect type 0-35 (0-9, A-Z) and parameter.
struct XmcCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmcPattern {
    int rows = 0;
    std::vector<XmcCell> cells;  // rows x channels, row-major
};

enum XmcLoop : uint8_t { kXmcLoopNone = 0, kXmcLoopForward = 1, kXmcLoopPingPong = 2 };

// A sample in 16-bit PCM; bits says how it is stored. An 8-bit sample holds multiples of
// 256 only (its stored byte is the high byte).
struct XmcSample {
    std::string name;
    std::vector<int16_t> data;
    int loopStart = 0;   // in frames
    int loopLength = 0;  // in frames, 0 without loop
    XmcLoop loop = kXmcLoopNone;
    int bits = 16;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

enum XmcEnvelopeType : uint8_t { kXmcEnvOn = 1, kXmcEnvSustain = 2, kXmcEnvLoop = 4 };

struct XmcEnvelope {
    int points = 0;
    uint16_t x[12] = {};  // ticks
    uint16_t y[12] = {};  // 0-64
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
    uint8_t type = 0;     // XmcEnvelopeType bits
};

struct XmcInstrument {
    std::string name;
    std::vector<XmcSample> samples;  // 0-16
    uint8_t keymap[96] = {};
    XmcEnvelope volume, panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;  // as stored: subtracted twice per tick from 65536 after key-off
};

struct XmcModule {
    std::string name;
    int channels = 0;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    bool linear = true;
    std::vector<uint8_t> orders;
    std::vector<XmcPattern> patterns;
    std::vector<XmcInstrument> instruments;
};
