// xmrender: renders an XM module through the player into a WAV file, or plays it.
//
//   xmrender SONG.xm OUT.wav [--seconds S | --loops N] [--mute-check]
//   xmrender --play SONG.xm
//
// Rendering runs the player's own path (XmStartRender, then XmRenderBlock block by block,
// the code the output thread runs) and prints the song's facts and the time at which each
// song position is first reached.
#include <XmMixer.h>
#include <XmOutput.h>

#include <kvConsole.h>
#include <kvPlatform.h>
#include <kvWaveOut.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const XmUsage =
    "usage: xmrender SONG.xm OUT.wav [--seconds S | --loops N] [--mute-check]\n"
    "       xmrender --play SONG.xm\n"
    "\n"
    "Renders SONG.xm into a 44.1 kHz 16-bit stereo WAV file through the player's block\n"
    "renderer and prints the song's title, channels, patterns, instruments and the time at\n"
    "which each song position is first reached.\n"
    "\n"
    "  --seconds S   render S seconds\n"
    "  --loops N     render until the song has looped N times (default 1)\n"
    "  --mute-check  render a second time with the mute switch on and check that the song\n"
    "                advances exactly as with sound while the output ring stays silent\n"
    "  --play        play the song on the sound device (SDL2 audio) until it loops or\n"
    "                Ctrl-C; KV_WAVEOUT chooses another back end\n";

// A song that never returns to a position it has played is cut here.
constexpr double XmMaxSeconds = 3600.0;

struct XmOptions {
    std::string song, output;
    double seconds = 0;
    int loops = 1;
    bool muteCheck = false;
    bool play = false;
};

int XmFail(const std::string& message)
{
    std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    return 1;
}

bool XmParseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == 0 && *value > 0 && *value <= XmMaxSeconds;
}

// Returns an empty string on success, else the error.
std::string XmParseOptions(int argc, char** argv, XmOptions* options)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        double value = 0;
        if (arg == "--seconds" || arg == "--loops") {
            if (i + 1 >= argc || !XmParseNumber(argv[i + 1], &value))
                return arg + " needs a positive number, at most 3600";
            if (arg == "--seconds") {
                options->seconds = value;
            } else {
                options->loops = int(value);
                options->seconds = 0;
                if (options->loops < 1 || options->loops != value)
                    return "--loops needs a positive whole number";
            }
            ++i;
        } else if (arg == "--mute-check") {
            options->muteCheck = true;
        } else if (arg == "--play") {
            options->play = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "' (see --help)";
        } else {
            files.push_back(arg);
        }
    }
    size_t wanted = options->play ? 1 : 2;
    if (files.size() != wanted)
        return options->play ? "--play takes one SONG.xm (see --help)" : "needs SONG.xm and OUT.wav (see --help)";
    options->song = files[0];
    if (!options->play)
        options->output = files[1];
    return "";
}

std::string XmTitle(const std::vector<uint8_t>& bytes)
{
    std::string title;
    for (size_t i = 17; i < 37 && i < bytes.size() && bytes[i]; ++i)
        title += char(bytes[i] >= 32 && bytes[i] < 127 ? bytes[i] : '?');
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

// Watches the song through its tick handler: ticks fall at exact frames, so the frame at
// which a position is first reached is the sum of the tick lengths before it.
struct XmWatch {
    uint64_t frame = 0;
    bool seen[256] = {};
    int lastPosition = -1;
    int loops = 0;
    std::vector<uint64_t> loopFrames; // the frame of each return
    bool print = true;
    bool progress = false;            // a progress line stands on stderr
};
XmWatch XmWatcher;

void XmWatchTick(XmSong* song)
{
    bool rowTick = song->tick == 0;
    XmTick(song);
    int position = song->position;
    if (rowTick && position != XmWatcher.lastPosition) {
        if (XmWatcher.seen[position]) {
            // Back at a position already played: the song has looped.
            ++XmWatcher.loops;
            XmWatcher.loopFrames.push_back(XmWatcher.frame);
            std::memset(XmWatcher.seen, 0, sizeof XmWatcher.seen);
        }
        if (XmWatcher.print && XmWatcher.loops == 0) {
            if (XmWatcher.progress)
                std::fprintf(stderr, "\r%30s\r", "");
            std::printf("position %3d at %8.3f s\n", position, double(XmWatcher.frame) / XmRate);
            std::fflush(stdout);
        }
        XmWatcher.seen[position] = true;
        XmWatcher.lastPosition = position;
    }
    XmWatcher.frame += uint64_t(song->tickLength);
}

void XmPut32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool XmWriteWav(const std::string& path, const std::vector<int16_t>& pcm)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    uint32_t dataBytes = uint32_t(pcm.size() * 2);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                     1,   0,   2,   0,   0, 0, 0, 0, 0,   0,   0,   0,   4,   0,   16,  0,   'd', 'a', 't', 'a'};
    XmPut32(h + 4, 36 + dataBytes);
    XmPut32(h + 24, XmRate);
    XmPut32(h + 28, XmRate * 4);
    XmPut32(h + 40, dataBytes);
    bool ok = std::fwrite(h, 1, sizeof h, file) == sizeof h &&
              std::fwrite(pcm.data(), 2, pcm.size(), file) == pcm.size();
    return std::fclose(file) == 0 && ok;
}

struct XmRender {
    std::vector<int16_t> pcm;
    std::vector<XmBlockInfo> records;
};

// Renders block by block until the length or the loop count is reached.
bool XmRenderSong(const XmOptions& options, bool progress, XmRender* result)
{
    if (!XmStartRender())
        return false;
    XmWatcher = XmWatch{};
    XmWatcher.print = !XmMute.load();
    XmWatcher.progress = progress;
    XmPlayingSong->tickHandler = XmWatchTick;
    uint64_t limit = uint64_t((options.seconds > 0 ? options.seconds : XmMaxSeconds) * XmRate);
    uint64_t frames = 0;
    int lastShown = -1;
    while (frames < limit) {
        int32_t block = XmNextBlock.load();
        XmRenderBlock();
        // What the device would play: silence while muted.
        const int16_t* data = XmOutputRing + size_t(block) * XmBlockFrames * 2;
        uint64_t take = std::min<uint64_t>(uint64_t(XmBlockFrames), limit - frames);
        if (options.seconds <= 0 && XmWatcher.loops >= options.loops) {
            // Keep the frames up to the tick that returned to a played position.
            uint64_t end = XmWatcher.loopFrames[size_t(options.loops) - 1];
            take = end > frames ? std::min(take, end - frames) : 0;
            limit = frames + take;
        }
        result->pcm.insert(result->pcm.end(), data, data + take * 2);
        result->records.push_back(XmBlockInfos[block]);
        frames += take;
        int shown = int(frames / (XmRate / 10));
        if (progress && shown != lastShown) {
            std::fprintf(stderr, "\rrendering %7.1f s", double(frames) / XmRate);
            lastShown = shown;
        }
    }
    if (progress)
        std::fprintf(stderr, "\r%30s\r", "");
    XmStop();
    return true;
}

int XmMuteCheck(const XmOptions& options, const XmRender& reference)
{
    XmSetMute();
    XmRender muted;
    XmRenderSong(options, false, &muted);
    XmSetMute();
    bool silent = std::all_of(muted.pcm.begin(), muted.pcm.end(), [](int16_t v) { return v == 0; });
    bool same = muted.records.size() == reference.records.size() &&
                std::memcmp(muted.records.data(), reference.records.data(),
                            reference.records.size() * sizeof(XmBlockInfo)) == 0;
    if (!silent || !same)
        return XmFail(std::string("mute check failed: ") + (same ? "the output ring was not silent"
                                                                  : "the song advanced differently while muted"));
    std::printf("mute check: ok (%zu blocks, the same positions, silent output)\n", reference.records.size());
    return 0;
}

volatile std::sig_atomic_t XmInterrupted;

void XmOnInterrupt(int)
{
    XmInterrupted = 1;
}

int XmPlay()
{
    if (!XmStart())
        return XmFail(std::string("cannot open the sound device: ") + kvWaveOutFailure());
    std::signal(SIGINT, XmOnInterrupt);
    std::printf("playing; Ctrl-C stops\n");
    bool seen[256] = {};
    int last = -1;
    int64_t start = kvPlatformCounter();
    while (!XmInterrupted) {
        int position = XmGetPlayingPosition();
        if (position != last) {
            if (seen[position])
                break;
            double seconds = double(kvPlatformCounter() - start) / double(kvPlatformCounterFrequency());
            std::printf("position %3d heard at %8.3f s\n", position, seconds);
            std::fflush(stdout);
            seen[position] = true;
            last = position;
        }
        kvPlatformSleep(10);
    }
    XmStop();
    std::printf(XmInterrupted ? "stopped\n" : "the song looped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(XmUsage, stdout);
            return 0;
        }
    }
    XmOptions options;
    std::string error = XmParseOptions(argc, argv, &options);
    if (!error.empty())
        return XmFail(error);

    std::ifstream file(options.song, std::ios::binary);
    if (!file)
        return XmFail("cannot read " + options.song);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0x7FFFFFFF)
        return XmFail(options.song + ": too large for an XM module");
    XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
    XmCurrentSong = XmLoad();
    if (!XmCurrentSong)
        return XmFail(options.song + ": not an XM module, or damaged");
    const XmSong& song = *XmCurrentSong;
    std::printf("title:       %s\n", XmTitle(bytes).c_str());
    std::printf("channels:    %d\n", song.channelCount);
    std::printf("patterns:    %d\n", song.patternSlots);
    std::printf("instruments: %d\n", song.instrumentCount);
    std::printf("positions:   %d (restart at %d), speed %d, %d BPM, %s frequencies\n", song.songLength,
                song.restartPosition, song.defaultSpeed, song.defaultBpm,
                (song.flags & XmLinearFrequencies) ? "linear" : "Amiga");

    int result = 0;
    if (options.play) {
        result = XmPlay();
    } else {
        XmRender render;
        XmRenderSong(options, kvConsoleIsTerminal(stderr), &render);
        double seconds = double(render.pcm.size() / 2) / XmRate;
        if (options.seconds <= 0 && XmWatcher.loops < options.loops)
            std::printf("the song did not loop within %.0f s\n", XmMaxSeconds);
        if (!XmWriteWav(options.output, render.pcm)) {
            result = XmFail("cannot write " + options.output);
        } else {
            std::printf("rendered %.3f s (%zu frames) to %s\n", seconds, render.pcm.size() / 2,
                        options.output.c_str());
            if (options.muteCheck)
                result = XmMuteCheck(options, render);
        }
    }
    XmFree(XmCurrentSong);
    return result;
}
