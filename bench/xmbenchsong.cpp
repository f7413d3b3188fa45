// xmbenchsong: writes a busy XM module of N channels for measuring the player, made with
// xmcompose's synthesiser and writer. Every channel plays all the time: short and long
// notes of looped tones (forward and ping-pong), one-shot drums, volume-column changes,
// vibrato, slides, portamento, arpeggio and panning, so that steady passes, ramps,
// loops, retriggers on partner voices and stopped voices all carry their share.
//   xmbenchsong CHANNELS OUT.xm
// The same channel count always gives the same bytes.
#include "XmcSynth.h"
#include "XmcWriter.h"
#include "kvPartFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A small generator of our own, so that the module is the same on every machine.
struct XmbRandom {
    uint32_t state;
    uint32_t Next(uint32_t range)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    }
};

XmcPatch Tone(XmcWave wave, int period, int harmonics, XmcLoop loop)
{
    XmcPatch p;
    p.wave = wave;
    p.period = period;
    p.harmonics = harmonics;
    p.loop = loop;
    if (loop == kXmcLoopForward) {
        p.attackMs = 40;
        p.loopPeriods = 4;
    } else {
        p.lengthMs = 700;
        p.loopStartMs = 300;
        p.decayMs = 600;
    }
    return p;
}

XmcPatch Drum(int lengthMs, int sweepLevel, int noiseLevel, int highpassHz)
{
    XmcPatch p;
    p.drum = true;
    p.lengthMs = lengthMs;
    p.sweep = {sweepLevel, 220, 50, 25, 140};
    p.noise.level = noiseLevel;
    p.noise.decayMs = lengthMs / 3;
    p.noise.highpassHz = highpassHz;
    return p;
}

bool AddInstrument(XmcModule& module, const char* name, const XmcPatch& patch, uint16_t fadeout)
{
    XmcInstrument in;
    in.name = name;
    in.samples.emplace_back();
    std::string error;
    if (XmcSynthesize(patch, in.samples[0], &error) != 0) {
        std::fprintf(stderr, "xmbenchsong: %s: %s\n", name, error.c_str());
        return false;
    }
    if (fadeout) {
        in.volume.points = 3;
        in.volume.x[1] = 4;
        in.volume.x[2] = 40;
        in.volume.y[0] = 64;
        in.volume.y[1] = 52;
        in.volume.y[2] = 40;
        in.volume.sustain = 2;
        in.volume.type = kXmcEnvOn | kXmcEnvSustain;
        in.fadeout = fadeout;
    }
    module.instruments.push_back(in);
    return true;
}

bool AddInstruments(XmcModule& module)
{
    XmcPatch pad = Tone(kXmcSaw, 128, 24, kXmcLoopForward);
    pad.detune = {-4000, 0, 5000};
    XmcPatch bell = Tone(kXmcSine, 64, 1, kXmcLoopPingPong);
    bell.partials = {{2760000, 40, 300}, {5400000, 20, 150}};
    return AddInstrument(module, "Bass", Tone(kXmcSaw, 128, 40, kXmcLoopForward), 1200) &&
           AddInstrument(module, "Pad", pad, 600) &&
           AddInstrument(module, "Lead", Tone(kXmcSquare, 64, 15, kXmcLoopForward), 2000) &&
           AddInstrument(module, "Bell", bell, 0) &&
           AddInstrument(module, "String", Tone(kXmcTriangle, 256, 9, kXmcLoopPingPong), 900) &&
           AddInstrument(module, "Kick", Drum(400, 100, 30, 1500), 0) &&
           AddInstrument(module, "Snare", Drum(260, 50, 100, 1200), 0) &&
           AddInstrument(module, "Hat", Drum(90, 0, 100, 8000), 0);
}

constexpr int kRows = 64;
constexpr int kPatterns = 8;

// Channel c plays instrument c % 8 in its own rhythm; each pattern moves the harmony.
XmcPattern MakePattern(int pattern, int channels)
{
    XmcPattern p;
    p.rows = kRows;
    p.cells.resize(size_t(kRows) * channels);
    static const int chord[kPatterns] = {0, 5, 7, 3, 8, 5, 10, 7};
    for (int c = 0; c < channels; ++c) {
        XmbRandom random{uint32_t(pattern * 977 + c * 131 + 7)};
        int instrument = c % 8;
        bool drum = instrument >= 5;
        int every = drum ? (instrument == 7 ? 1 : 4) : 2 + 2 * int(random.Next(3));
        int octave = instrument == 0 ? 2 : instrument == 3 ? 5 : 4;
        for (int r = 0; r < kRows; ++r) {
            XmcCell& cell = p.cells[size_t(r) * channels + c];
            if (r == 0)
                cell = {0, 0, 0, 0x08, uint8_t(16 + (c * 223) % 224)}; // spread across the field
            if (r % every == (c / 8) % every) {
                int degree = int(random.Next(5)) * 2 + (c / 8);
                int note = drum ? 49 : 1 + octave * 12 + chord[pattern] + degree % 12;
                cell.note = uint8_t(note);
                cell.instrument = uint8_t(instrument + 1);
                // Set volume, 24-64 scaled down for many channels, so that the mix seldom clips.
                cell.volume = uint8_t(0x10 + (24 + random.Next(41)) * std::min(channels, 12) / channels);
            } else if (!drum && random.Next(8) == 0) {
                cell.note = 97; // key-off: envelope release and fadeout
            }
            if (cell.effect == 0 && !drum) {
                switch (random.Next(10)) {
                case 0: cell.effect = 0x04; cell.param = 0x36; break;  // vibrato
                case 1: cell.effect = 0x0A; cell.param = 0x02; break;  // volume slide down
                case 2: cell.effect = 0x00; cell.param = 0x37; break;  // arpeggio
                case 3: cell.effect = 0x01; cell.param = 0x04; break;  // slide up
                case 4:
                    if (cell.note && cell.note != 97) {
                        cell.effect = 0x03; // tone portamento to the new note
                        cell.param = 0x20;
                    }
                    break;
                default: break;
                }
            }
        }
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    int channels = argc == 3 ? std::atoi(argv[1]) : 0;
    if (channels < 1 || channels > 32) {
        std::fprintf(stderr, "usage: xmbenchsong CHANNELS OUT.xm   (CHANNELS 1-32)\n");
        return 2;
    }
    XmcModule module;
    module.name = "bench " + std::to_string(channels) + " channels";
    module.channels = channels;
    module.speed = 6;
    module.bpm = 125;
    if (!AddInstruments(module))
        return 1;
    for (int i = 0; i < kPatterns; ++i)
        module.patterns.push_back(MakePattern(i, channels));
    // 16 positions of 7.68 s each: about two minutes.
    for (int i = 0; i < 16; ++i)
        module.orders.push_back(uint8_t(i % kPatterns));
    std::vector<uint8_t> bytes;
    if (XmcWriteModule(module, bytes) != 0) {
        std::fprintf(stderr, "xmbenchsong: the module does not fit the XM format\n");
        return 1;
    }
    if (!kvWriteWholeFile(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "xmbenchsong: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
