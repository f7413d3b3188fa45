// Writes a seed corpus for xm_load_fuzz: small modules that use every effect, volume
// column command, envelope kind and loop mode.
#include "../music/XmWriter.h"
#include "kvPartFile.h"

#include <cstdio>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xm_fuzz_seeds DIR\n");
        return 1;
    }
    // A fixed start value makes the corpus the same on each run; changing the order or number of
    // draws changes the patterns that follow.
    std::mt19937 random(7);
    for (int seed = 0; seed < 24; ++seed) {
        XmTestModule m;
        m.channels = 1 + seed % 4;
        m.flags = seed % 2;
        m.speed = uint16_t(1 + seed % 6);
        m.bpm = uint16_t(60 + 8 * seed);
        m.orders = {0, 1, 0};
        for (int p = 0; p < 2; ++p) {
            m.patterns.emplace_back(16, m.channels);
            for (XmTestCell& cell : m.patterns.back().cells) {
                if (random() % 3 == 0)
                    continue;
                // In XM, 97 is key off and 1 to 96 are notes.
                cell.note = uint8_t(random() % 4 == 0 ? 97 : 1 + random() % 96);
                cell.instrument = uint8_t(random() % 3);
                // Either 0, for no command, or 0x10 to 0xFF.
                cell.volume = uint8_t(random() % 2 ? 0x10 + random() % 0xF0 : 0);
                // Effects 0 to 33, the last being the one trackers write as X.
                cell.effect = uint8_t(random() % 34);
                cell.parameter = uint8_t(random());
            }
        }
        for (int i = 0; i < 2; ++i) {
            XmTestInstrument in;
            XmTestSample sample;
            // Adding i gives each module one sample of either width.
            sample.sixteenBit = (seed + i) % 2;
            for (int f = 0; f < 40; ++f)
                sample.pcm.push_back(int16_t((f * 1500) & 0xFF00));
            sample.loopType = uint8_t((seed + i) % 3);
            // The loop covers frames 5 to 24, inside the 40 frames above.
            sample.loopStart = 5;
            sample.loopLength = 20;
            sample.relativeNote = int8_t(seed - 12);
            // The cast wraps: seed 12 gives 120, seed 13 gives 130, stored as -126, so both signs
            // occur.
            sample.finetune = int8_t(seed * 10);
            in.samples.push_back(sample);
            in.volumeEnvelope.points = {{0, 64}, {8, 20}, {16, 40}, {30, 0}};
            // Three bits, for on, sustain and loop, in all eight combinations; the sustain and
            // loop numbers below index the four points.
            in.volumeEnvelope.type = uint8_t(seed % 8);
            in.volumeEnvelope.sustain = 1;
            in.volumeEnvelope.loopStart = 1;
            in.volumeEnvelope.loopEnd = 2;
            in.panningEnvelope.points = {{0, 0}, {10, 64}};
            in.panningEnvelope.type = uint8_t(seed % 2);
            in.vibratoType = uint8_t(seed % 4);
            in.vibratoDepth = 8;
            in.vibratoRate = 20;
            in.vibratoSweep = uint8_t(seed % 3 * 10);
            in.fadeout = 300;
            m.instruments.push_back(in);
        }
        std::vector<uint8_t> bytes = m.Build();
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(seed) + ".xm";
        if (!kvWriteWholeFile(path, bytes.data(), bytes.size()))
            return 1;
    }
    return 0;
}
