// xmcompose: builds the song's XM module from its readable description (song.txt, the
// instrument patches and the pattern pages in one folder). The same description gives
// the same bytes on every run and machine.
//   xmcompose [--timeline] SONG_FOLDER OUT.xm
#include "kvPartFile.h"
#include "XmcSongText.h"
#include "XmcSynth.h"
#include "XmcTimeline.h"
#include "XmcWriter.h"

#include <cstdio>
#include <cstring>

namespace {

// A position that play never reaches is printed as -1.000 s.
void PrintTimeline(const XmcModule& module)
{
    const XmcTimeline t = XmcComputeTimeline(module);
    for (size_t i = 0; i < t.entered.size(); ++i)
        std::printf("position %2zu  pattern %2u  %7.3f s\n", i, module.orders[i], t.entered[i]);
    if (t.wrapPosition >= 0)
        std::printf("back to %d    %7.3f s\n", t.wrapPosition, t.wrapped);
}

} // namespace

int main(int argc, char** argv)
{
    const bool timeline = argc == 4 && std::strcmp(argv[1], "--timeline") == 0;
    if (argc - timeline != 3 || std::strcmp(argv[1], "--help") == 0) {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
            "usage: xmcompose [--timeline] SONG_FOLDER OUT.xm\n"
            "Synthesises the instruments and writes the XM module described by SONG_FOLDER/song.txt.\n"
            "  --timeline  also print when each song position is reached\n");
        return help ? 0 : 2;
    }
    const char* folder = argv[1 + timeline];
    const char* outPath = argv[2 + timeline];
    XmcModule module;
    std::vector<XmcInstrumentText> instruments;
    std::string error;
    if (XmcReadSong(folder, module, instruments, error) != 0) {
        std::fprintf(stderr, "xmcompose: %s\n", error.c_str());
        return 1;
    }
    for (XmcInstrumentText& t : instruments) {
        if (XmcSynthesize(t.patch, t.instrument.samples[0], &error) != 0) {
            std::fprintf(stderr, "xmcompose: instrument %s: %s\n", t.instrument.name.c_str(), error.c_str());
            return 1;
        }
        module.instruments.push_back(t.instrument);
    }
    std::vector<uint8_t> bytes;
    if (XmcWriteModule(module, bytes) != 0) {
        std::fprintf(stderr, "xmcompose: the song does not fit the XM format\n");
        return 1;
    }
    // Written under its part name: a half-written song must not pass for a whole one.
    if (!kvWriteWholeFile(outPath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "xmcompose: write to %s failed\n", outPath);
        return 1;
    }
    if (timeline)
        PrintTimeline(module);
    return 0;
}
