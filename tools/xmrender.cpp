// xmrender: renders an XM module through the player into a WAV file, or plays it.
//
//   xmrender SONG.xm OUT.wav [--seconds S | --loops N] [--mute-check] [--design-rules]
//   xmrender --play SONG.xm [--design-rules]
//
// Rendering runs the player's own path (XmStartRender, then XmRenderBlock block by block,
// the code the output thread runs) and prints the song's facts and the time at which each
// song position is first reached.
#include <XmMixer.h>
#include <XmOutput.h>

#include <kvConsole.h>
#include <kvPlatform.h>
#include <kvWaveOut.h>
#include <kvWavWriter.h>

#include <algorithm>
#include <bitset>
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
    "usage: xmrender SONG.xm OUT.wav [--seconds S | --loops N] [--mute-check] [--design-rules]\n"
    "       xmrender --play SONG.xm [--design-rules]\n"
    "\n"
    "Renders SONG.xm into a 44.1 kHz 16-bit stereo WAV file through the player's block\n"
    "renderer and prints the song's title, channels, patterns, instruments, the time at\n"
    "which each song position is first reached, where the song loops (the first return\n"
    "to a row, position and row, it has already played) and how many samples clipped.\n"
    "\n"
    "  --seconds S     render S seconds\n"
    "  --loops N       render until the song has looped N times (default 1)\n"
    "  --mute-check    render a second time with the mute switch on and check that the song\n"
    "                  advances exactly as with sound while the output ring stays silent\n"
    "  --design-rules  play by the player's own replay rules, the ones the demo's embedded\n"
    "                  song was composed against, in place of the trackers' rules\n"
    "  --play          play the song on the sound device (SDL2 audio) until it loops or\n"
    "                  Ctrl-C; KV_WAVEOUT chooses another back end\n"
    "\n"
    "Replay rules: a module plays as the trackers it is written in play it, unless\n"
    "--design-rules is given. The demo's embedded song always plays by the design rules.\n"
    "Where the trackers' rules differ:\n"
    "  arpeggio      tick t > 0 plays (speed - t) mod 3: the note, +y, +x at speed 6\n"
    "                (design: t mod 3, +x first); held at B-7 at the top\n"
    "  Kxx           key-off at tick xx (design: at once); K00 beside a note replaces it\n"
    "  envelope      a volume envelope of one point holds its level (design: off)\n"
    "  volume column Mx makes a tone portamento row like effect 3; 6x, 7x, Dx, Ex act on\n"
    "                the ticks after the first only, panning held to 0-255\n"
    "  EDx           the row's note waits for tick x and keeps the volume without an\n"
    "                instrument; ED0 plays at once; x >= speed never plays\n"
    "  EC0, E5x      EC0 cuts at tick 0; E5x sets the row's note's finetune to (x-8)*16\n"
    "                (design: stored in the sample from the next note)\n"
    "  EAx, EBx      a memory each (design: one shared)\n"
    "  Gxx, Hxy      the global volume reaches every channel at its tick (design: at the\n"
    "                next row a channel's volume changes)\n"
    "  9xx           an offset at or past the sample's end stops the channel (design:\n"
    "                restarts the sample)\n"
    "  key-off       without a volume envelope it silences the channel volume, not with an\n"
    "                instrument number on the cell; a later note with a volume sounds\n"
    "  Amiga table   vibrato moves the pitch as on the linear table (design: inverted)\n"
    "  tremolo, tremor  tick 0 untouched, the volume stays where the row set it\n"
    "  tempo         frames per tick 44100 * 5 / (2 * BPM) exactly (design: single\n"
    "                precision, one frame short at 63, 126 and 225 BPM)\n"
    "  level         6 dB lower, with a limiter that keeps the peaks from clipping\n";

// A song that never returns to a row it has played is cut here.
constexpr double XmMaxSeconds = 3600.0;

struct XmOptions {
    std::string song, output;
    double seconds = 0;
    int loops = 1;
    bool muteCheck = false;
    bool designRules = false;
    bool play = false;
};

// Prints the error and returns the exit status: 1 for a failure, 2 for bad usage.
int XmFail(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "xmrender: %s\n", message.c_str());
    return status;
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
        } else if (arg == "--design-rules") {
            options->designRules = true;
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
// which a row is reached is the sum of the tick lengths before it. The song has looped when
// it reaches a row (position and row) it has already played, however it got there: the end
// of the order list, a jump back, a jump to the position playing, a one-position song.
// Rows repeated by a pattern loop (E6x) are not a return.
struct XmWatch {
    uint64_t frame = 0;
    std::bitset<XmMaxOrders * XmMaxRows> visited;   // rows played since the last return
    bool positionShown[XmMaxOrders] = {};
    int loops = 0;
    int loopsToShow = 1;
    std::vector<uint64_t> loopFrames; // the frame of each return
    bool print = true;
    bool progress = false;            // a progress line stands on stderr
};
XmWatch XmWatcher;

bool XmInPatternLoop(const XmSong* song)
{
    for (int i = 0; i < song->channelCount && i < XmMaxChannels; ++i)
        if (XmChannels[i].patternLoopCount != 0)
            return true;
    return false;
}

// A line of the song's facts on stdout, in place of the progress line.
void XmPrintLine(const char* line)
{
    if (!XmWatcher.print)
        return;
    if (XmWatcher.progress)
        std::fprintf(stderr, "\r%30s\r", "");
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Notes the row a row tick has reached.
void XmWatchRow(const XmSong* song, bool repeating)
{
    int position = song->position & (XmMaxOrders - 1);
    int row = song->row & (XmMaxRows - 1);
    size_t key = size_t(position) * XmMaxRows + size_t(row);
    double seconds = double(XmWatcher.frame) / XmRate;
    char line[100];
    if (XmWatcher.visited[key] && !repeating) {
        ++XmWatcher.loops;
        XmWatcher.loopFrames.push_back(XmWatcher.frame);
        XmWatcher.visited.reset();
        std::snprintf(line, sizeof line, "loop: back to position %d, row %d at %.3f s\n", position, row, seconds);
        if (XmWatcher.loops <= XmWatcher.loopsToShow)
            XmPrintLine(line);
    }
    if (XmWatcher.loops == 0 && !XmWatcher.positionShown[position]) {
        std::snprintf(line, sizeof line, "position %3d at %8.3f s\n", position, seconds);
        XmPrintLine(line);
        XmWatcher.positionShown[position] = true;
    }
    XmWatcher.visited[key] = true;
}

void XmWatchTick(XmSong* song)
{
    bool rowTick = song->tick == 0;
    bool repeating = XmInPatternLoop(song);
    XmTick(song);
    if (rowTick)
        XmWatchRow(song, repeating);
    XmWatcher.frame += uint64_t(song->tickLength);
}

// What a render produced besides the WAV file.
struct XmRender {
    uint64_t frames = 0;
    bool silent = true;                 // muted: every frame the device would play was 0
    std::vector<XmBlockInfo> records;   // one per block, kept for the mute check only
};

// Renders block by block until the length or the loop count is reached, appending each
// block to `wav` (when given) as soon as it is made. False when the WAV file failed.
bool XmRenderSong(const XmOptions& options, bool progress, kvWavWriter* wav, XmRender* result)
{
    if (!XmStartRender())
        return false;
    XmWatcher = XmWatch{};
    XmWatcher.print = !XmMute.load();
    XmWatcher.progress = progress;
    XmWatcher.loopsToShow = options.seconds > 0 ? 0 : options.loops;
    XmPlayingSong->tickHandler = XmWatchTick;
    uint64_t limit = uint64_t((options.seconds > 0 ? options.seconds : XmMaxSeconds) * XmRate);
    uint64_t frames = 0;
    int lastShown = -1;
    bool written = true;
    while (frames < limit && written) {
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
        if (wav)
            written = wav->Append(data, uint32_t(take * 4));
        if (XmMute.load())
            result->silent = result->silent && std::all_of(data, data + take * 2, [](int16_t v) { return v == 0; });
        if (options.muteCheck)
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
    result->frames = frames;
    return written;
}

int XmMuteCheck(const XmOptions& options, const XmRender& reference)
{
    XmSetMute();
    XmRender muted;
    XmRenderSong(options, false, nullptr, &muted);
    XmSetMute();
    bool same = muted.records.size() == reference.records.size() &&
                std::memcmp(muted.records.data(), reference.records.data(),
                            reference.records.size() * sizeof(XmBlockInfo)) == 0;
    if (!muted.silent || !same)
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

int XmRenderToFile(const XmOptions& options)
{
    kvWavWriter wav;
    if (!wav.Open(options.output, XmRate, 2))
        return XmFail(wav.Error());
    XmRender render;
    bool written = XmRenderSong(options, kvConsoleIsTerminal(stderr), &wav, &render);
    if (!wav.Close() || !written)
        return XmFail(wav.Error());
    if (options.seconds <= 0 && XmWatcher.loops < options.loops)
        std::printf("the song did not loop within %.0f s\n", XmMaxSeconds);
    std::printf("rendered %.3f s (%llu frames) to %s\n", double(render.frames) / XmRate,
                static_cast<unsigned long long>(render.frames), options.output.c_str());
    std::printf("clipped samples: %u\n", XmGetOutputStats().clippedSamples);
    return options.muteCheck ? XmMuteCheck(options, render) : 0;
}

int XmPlay()
{
    if (!XmStart())
        return XmFail(std::string("cannot open the sound device ") + kvWaveOutBackendName(kvWaveOutCurrentBackend()) +
                      " (" + kvWaveOutFailure() + "); KV_WAVEOUT chooses another");
    std::signal(SIGINT, XmOnInterrupt);
    std::printf("playing; Ctrl-C stops\n");
    bool seen[256] = {};
    int last = -1;
    int64_t start = kvPlatformCounter();
    while (!XmInterrupted) {
        int position = XmGetPlayingPosition();
        if (position != last) {
            if (seen[position])
                break; // the song looped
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
        return XmFail(error, 2);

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
    XmSetReplayRules(XmCurrentSong, XmChooseReplayRules(false, options.designRules));
    const XmSong& song = *XmCurrentSong;
    std::printf("title:       %s\n", XmTitle(bytes).c_str());
    std::printf("channels:    %d\n", song.channelCount);
    std::printf("patterns:    %d\n", song.patternSlots);
    std::printf("instruments: %d\n", song.instrumentCount);
    std::printf("positions:   %d (restart at %d), speed %d, %d BPM, %s frequencies\n", song.songLength,
                song.restartPosition, song.defaultSpeed, song.defaultBpm,
                (song.flags & XmLinearFrequencies) ? "linear" : "Amiga");
    std::printf("rules:       %s\n", song.replayRules == XmDesignRules ? "design (--design-rules)" : "trackers'");

    int result = options.play ? XmPlay() : XmRenderToFile(options);
    XmFree(XmCurrentSong);
    return result;
}
