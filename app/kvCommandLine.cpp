/*
 * Turns a program's arguments into kvDemoOptions by way of tables. Each table row pairs an
 * option's name with a store function that checks the value and writes it, and kvParseCommandLine
 * walks the words, finds the row and calls it. Two programs share the parser and some of the store
 * functions; they differ in their tables, in whether a bare word is taken as the output, and in
 * which options need a capture. A store function returns false for a bad value, which the parser
 * turns into an error line and the usage exit code.
 */
#include "kvCommandLine.h"

#include "kvPathName.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// 64-bit parsing: `long` is 32 bits on Windows, where strtol would clamp a value out of
// its range to the bound and let it pass.
bool ParseInt(const char* text, long long low, long long high, int32_t& value)
{
    // The whole text must be a number: "12x" and "" are refused. A number too large for 64 bits is
    // clamped by strtoll and then fails the range test. On failure value is left as it was. The
    // caller's bounds must fit in 32 bits, as the result is narrowed.
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = int32_t(parsed);
    return true;
}

// "WxH" followed by exactly `tail` (empty, or "x32" as --list-modes prints it).
bool ParseSize(const char* text, const char* tail, int32_t& width, int32_t& height)
{
    // "640x480x32" stops after 480 with "x32" left over, which matches the tail "x32" but not the
    // empty one. Both sides must be 1 to 16384, which also turns away values that strtol has
    // clamped.
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || std::strcmp(end, tail) != 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// At least one frame: a show of none would end before it began.
bool StoreFrames(kvDemoOptions& options, const char* value)
{
    return ParseInt(value, 1, INT32_MAX, options.frames);
}

bool StoreListModes(kvDemoOptions& options, const char*)
{
    options.listModes = true;
    return true;
}

bool StoreWindow(kvDemoOptions& options, const char*)
{
    options.windowed = true;
    // Choosing how the show runs on the command line replaces the setup dialog. Options such as
    // --stats leave the dialog flag alone.
    options.dialog = false;
    return true;
}

bool StoreNoSound(kvDemoOptions& options, const char*)
{
    options.sound = false;
    options.dialog = false;
    return true;
}

bool StoreOffscreen(kvDemoOptions& options, const char*)
{
    options.offscreen = true;
    options.dialog = false;
    return true;
}

bool StoreStats(kvDemoOptions& options, const char*)
{
    options.stats = true;
    return true;
}

bool StoreVerbose(kvDemoOptions& options, const char*)
{
    options.verbose = true;
    return true;
}

bool StoreModeOption(kvDemoOptions& options, const char* value)
{
    options.dialog = false;
    return kvParseMode(value, options);
}

bool StoreNoDialog(kvDemoOptions& options, const char*)
{
    options.dialog = false;
    return true;
}

// A name with an extension is a file of that kind: one the capture does not write (say
// .avi) is refused rather than made into a folder of that name.
bool StoreCapture(kvDemoOptions& options, const char* value)
{
    if (!*value)
        return false;
    // The extension is compared without its dot, and a name with none means a folder. The pointer
    // itself is stored, not a copy of the text, so the argument strings must outlive the options.
    const std::string_view extension = kvPathExtension(value);
    if (!extension.empty() && extension != "mp4" && extension != "mkv" && extension != "png")
        return false;
    options.capturePath = value;
    options.dialog = false;
    return true;
}

bool StoreFps(kvDemoOptions& options, const char* value)
{
    return ParseInt(value, 1, 1000, options.captureFps);
}

bool StoreSeconds(kvDemoOptions& options, const char* value)
{
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    // Written as a negated range so that "nan", which strtod accepts, is refused as well: each
    // comparison with it is false. The upper bound is one day.
    if (end == value || *end != '\0' || !(seconds > 0 && seconds <= 24 * 3600))
        return false;
    options.captureSeconds = seconds;
    return true;
}

bool StoreAntiAlias(kvDemoOptions& options, const char* value)
{
    // A power of two shares no bit with the number below it: 4 & 3 is 0, while 6 & 5 is 4 and is
    // refused. The test lets 0 and 1 through too; 0 is wanted, so 1 is excluded by name.
    return ParseInt(value, 0, 8, options.antiAlias) && (options.antiAlias & (options.antiAlias - 1)) == 0 &&
           options.antiAlias != 1;
}

bool StoreSupersample(kvDemoOptions& options, const char* value)
{
    return ParseInt(value, 1, 4, options.supersample);
}

// The number (0-255) before `separator`, or the whole text without one; `rest` is the text
// after the separator, or null.
bool ParseHead(const char* text, char separator, int32_t& value, const char*& rest)
{
    // "12:5" split at ':' gives the value 12 and the rest "5"; "12" alone gives a null rest. An
    // empty head, as in ":5", is refused, and so is one of eight characters or more, which would
    // leave no room for the closing zero.
    char head[8] = {};
    const char* at = std::strchr(text, separator);
    const size_t digits = at ? size_t(at - text) : std::strlen(text);
    if (digits == 0 || digits >= sizeof head)
        return false;
    std::memcpy(head, text, digits);
    rest = at ? at + 1 : nullptr;
    return ParseInt(head, 0, 255, value);
}

// "POS" or "POS:ROW" (song position and row, 0-255), or seconds: "12.5" or "12s".
bool ParseSongPoint(const char* text, kvSongPoint& point)
{
    const size_t length = std::strlen(text);
    if (length == 0)
        return false;
    // A dot or a final "s" marks a time, so "12" is song position 12 while "12s" and "12.0" are
    // twelve seconds. After the number just the end or a single "s" may follow.
    if (std::strchr(text, '.') || text[length - 1] == 's') {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end == text || !(seconds >= 0 && seconds <= 24 * 3600) || (*end != '\0' && std::strcmp(end, "s") != 0))
            return false;
        // Position -1 says that the point is a time, held in seconds.
        point = {-1, 0, seconds};
        return true;
    }
    // Parsed into a local first, so a bad row, as in "12:300", does not leave point half changed.
    // "12:30" gives position 12 and row 30.
    kvSongPoint parsed;
    const char* row = nullptr;
    if (!ParseHead(text, ':', parsed.position, row) || (row && !ParseInt(row, 0, 255, parsed.row)))
        return false;
    point = parsed;
    return true;
}

bool StoreStart(kvDemoOptions& options, const char* value)
{
    return ParseSongPoint(value, options.start);
}

bool StoreFrom(kvDemoOptions& options, const char* value)
{
    return ParseSongPoint(value, options.from);
}

// "A-B" or "A": song positions.
bool StoreLoop(kvDemoOptions& options, const char* value)
{
    // "3-7" loops positions 3 to 7, and "5" loops 5 alone because b starts as a. "7-3" is refused,
    // so loopFirst is at most loopLast.
    int32_t a = 0;
    const char* last = nullptr;
    if (!ParseHead(value, '-', a, last))
        return false;
    int32_t b = a;
    if ((last && !ParseInt(last, 0, 255, b)) || b < a)
        return false;
    options.loopFirst = a;
    options.loopLast = b;
    return true;
}

bool StoreWatch(kvDemoOptions& options, const char*)
{
    options.watch = true;
    return true;
}

// A file the show is read from: any name that is not empty.
bool StoreFile(const char* value, const char*& path)
{
    // Whether the file exists is not checked here. The path points into the argument text, as in
    // StoreCapture.
    if (!*value)
        return false;
    path = value;
    return true;
}

bool StoreShow(kvDemoOptions& options, const char* value)
{
    return StoreFile(value, options.showPath);
}

bool StoreSong(kvDemoOptions& options, const char* value)
{
    return StoreFile(value, options.songPath);
}

bool StoreOverlay(kvDemoOptions& options, const char* value)
{
    return StoreFile(value, options.overlayPath);
}

bool StoreSnapshotOutput(kvDemoOptions& options, const char* word)
{
    // A second bare word is refused because capturePath is already set; the parser then reports it
    // as an unknown argument.
    if (options.capturePath || !std::string_view(word).ends_with(".png"))
        return false;
    options.capturePath = word;
    return true;
}

// Kept apart from the tables because both programs take this option; the same goes for
// kvStatsOption.
const kvOption kvModeOption = {"--mode", "N|WxH|WxHx32",
                               "display mode by index into --list-modes (0 = smallest), by size or as listed",
                               StoreModeOption};
const kvOption kvStatsOption = {"--stats", nullptr,
                                "print what the show did at the end (frames, draw calls, state blocks, uploads)",
                                StoreStats};

// A row without a value form is a plain flag: the parser passes its store function a null value
// and leaves the next word alone. --help lists the rows in this order.
const kvOption kvDemoOptionTable[] = {
    kvModeOption,
    {"--list-modes", nullptr, "print the display modes and end", StoreListModes},
    {"--window", nullptr, "run in a window of the mode's size", StoreWindow},
    {"--no-sound", nullptr, "play the song muted (the timeline keeps its cuts)", StoreNoSound},
    {"--offscreen", nullptr, "draw without a display (no window, no keyboard)", StoreOffscreen},
    {"--no-dialog", nullptr, "start with the defaults, without the setup dialog", StoreNoDialog},
    {"--frames", "N", "end after N frames", StoreFrames},
    {"--start", "POS[:ROW]|SECONDS", "start at a song position (and row) or a time (12.5 or 12s)", StoreStart},
    {"--loop", "A-B", "play song positions A to B as a loop (keys: see the README)", StoreLoop},
    {"--watch", nullptr, "reload the show when its scene or song file changes, keeping the time", StoreWatch},
    {"--capture", "OUT.mp4|.mkv|.png|FOLDER",
     "capture offscreen: video through ffmpeg, the last frame, or a folder (no extension) of PNGs and a WAV",
     StoreCapture},
    {"--fps", "N", "frames per second of a capture (default 60)", StoreFps},
    {"--seconds", "S", "length of a capture (default: one pass of the song)", StoreSeconds},
    {"--from", "POS[:ROW]|SECONDS", "capture a part from there: the same frames as in the whole capture", StoreFrom},
    {"--show", "FILE", "play this show: a .kv container, or a .gltf/.glb scene imported on load", StoreShow},
    {"--song", "FILE.xm", "the song that drives the show (a show of its own without one runs on its clock)",
     StoreSong},
    {"--overlay", "IMAGE", "an image (DDS, TGA, BMP, PNG, JPEG) laid over the whole picture", StoreOverlay},
    {"--aa", "N", "multisampled anti-aliasing, 0, 2, 4 or 8 samples (default 4 for a capture and the web page)",
     StoreAntiAlias},
    {"--supersample", "K", "a capture draws at K times its size (1-4) and filters down", StoreSupersample},
    kvStatsOption,
    {"--verbose", nullptr, "say the details behind a message (such as why there is no sound)", StoreVerbose},
};

// The closing null ends the list for IsCaptureOnly, so a new name goes before it.
const char* const kvDemoCaptureOnly[] = {"--fps", "--seconds", "--supersample", "--from", nullptr};

const kvOption kvSnapshotOptionTable[] = {
    {"--frames", "N", "draw N frames (default 60) and keep the last", StoreFrames},
    {"--fps", "N", "frames per second of the show's time (default 60)", StoreFps},
    kvModeOption,
    kvStatsOption,
};

void PrintHelp(const kvProgramCommandLine& line, std::FILE* out)
{
    std::fprintf(out, "usage: %s %s\n%s\n", line.program, line.synopsis, line.description);
    for (int i = 0; i < line.optionCount; ++i) {
        const kvOption& option = line.options[i];
        // Names and value forms are padded to 22 columns. A longer one, such as --capture's,
        // pushes its help text to the right, and anything past 63 characters is cut.
        char left[64];
        std::snprintf(left, sizeof left, "%s%s%s", option.name, option.valueForm ? " " : "",
                      option.valueForm ? option.valueForm : "");
        std::fprintf(out, "  %-22s %s\n", left, option.help);
    }
    std::fprintf(out, "  %-22s %s\n", "--help", "show this text");
}

int UsageError(const kvProgramCommandLine& line, std::FILE* err)
{
    std::fprintf(err, "usage: %s %s (see --help)\n", line.program, line.synopsis);
    return kvExitUsage;
}

bool IsCaptureOnly(const kvProgramCommandLine& line, const char* name)
{
    // A null list, as kvsnapshot has, means that no option is tied to a capture.
    for (const char* const* only = line.captureOnly; only && *only; ++only)
        if (std::strcmp(*only, name) == 0)
            return true;
    return false;
}

const kvOption* FindOption(const kvProgramCommandLine& line, const char* name)
{
    for (int i = 0; i < line.optionCount; ++i)
        if (std::strcmp(line.options[i].name, name) == 0)
            return &line.options[i];
    return nullptr;
}

} // namespace

bool kvParseMode(const char* text, kvDemoOptions& options)
{
    int32_t width = 0, height = 0;
    // Sizes are tried before the index, since "640x480" is not a whole number and "3" is not a
    // size. Each form cancels the other: a size clears modeIndexGiven and an index zeroes the
    // width and height, so the last --mode given wins.
    if (ParseSize(text, "", width, height) || ParseSize(text, "x32", width, height)) {
        options.modeIndexGiven = false;
        options.modeWidth = width;
        options.modeHeight = height;
        return true;
    }
    if (!ParseInt(text, 0, INT32_MAX, options.modeIndex))
        return false;
    options.modeWidth = options.modeHeight = 0;
    options.modeIndexGiven = true;
    return true;
}

const kvProgramCommandLine& kvDemoCommandLine()
{
    // The null before the capture-only list is storeOperand: this program takes no bare words, so
    // each one is an unknown argument.
    static const kvProgramCommandLine line = {
        "glimmerdrop", "[options]",
        "Shows the Quorvex Glimmerdrop demo in full screen until Escape is pressed, or captures it to a file.",
        kvDemoOptionTable, int(sizeof kvDemoOptionTable / sizeof kvDemoOptionTable[0]), nullptr,
        kvDemoCaptureOnly};
    return line;
}

const kvProgramCommandLine& kvSnapshotCommandLine()
{
    // StoreSnapshotOutput takes the output name as a bare word. The last field is null because
    // --fps here needs no --capture.
    static const kvProgramCommandLine line = {
        "kvsnapshot", "[options] OUT.png",
        "Draws the show offscreen at a fixed frame rate, the song advancing with it, and writes the last frame "
        "as a PNG (default size 640x480).",
        kvSnapshotOptionTable, int(sizeof kvSnapshotOptionTable / sizeof kvSnapshotOptionTable[0]),
        StoreSnapshotOutput, nullptr};
    return line;
}

int kvParseCommandLine(const kvProgramCommandLine& line, int argc, const char* const* argv,
                       kvDemoOptions& options, std::FILE* out, std::FILE* err)
{
    const char* captureOnlyWord = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // Only the first such word is kept, for the error line. The check itself waits until the
        // loop has ended, so "--fps 30 --capture out.mp4" works in either order.
        if (!captureOnlyWord && IsCaptureOnly(line, word))
            captureOnlyWord = word;
        // Help ends the parse at once, so words after it are not checked, while an error before it
        // is reported first.
        if (std::strcmp(word, "--help") == 0) {
            PrintHelp(line, out);
            return kvExitSuccess;
        }
        const kvOption* option = FindOption(line, word);
        if (!option) {
            // A word that starts with '-' is not offered as an output name, so a mistyped option
            // is reported as unknown.
            if (word[0] != '-' && line.storeOperand && line.storeOperand(options, word))
                continue;
            std::fprintf(err, "%s: unknown argument '%s'\n", line.program, word);
            return UsageError(line, err);
        }
        const char* value = nullptr;
        if (option->valueForm) {
            if (i + 1 >= argc) {
                std::fprintf(err, "%s: %s needs a value (%s)\n", line.program, word, option->valueForm);
                return UsageError(line, err);
            }
            // The next word is taken whatever it looks like: "--frames --stats" reports '--stats'
            // as a bad value. Stepping i over it also keeps a value from being read as an option.
            value = argv[++i];
        }
        if (!option->store(options, value)) {
            // value and valueForm are not null here, because the store functions of the plain
            // flags in both tables return true.
            std::fprintf(err, "%s: bad value '%s' for %s (%s)\n", line.program, value, word, option->valueForm);
            return UsageError(line, err);
        }
    }
    if (captureOnlyWord && !options.capturePath) {
        std::fprintf(err, "%s: %s is for a capture only: give --capture OUT too\n", line.program, captureOnlyWord);
        return UsageError(line, err);
    }
    // A program that takes a bare word as its output cannot run without one.
    if (line.storeOperand && !options.capturePath) {
        std::fprintf(err, "%s: no output named\n", line.program);
        return UsageError(line, err);
    }
    // -1 tells the caller to go on and run with the options; the other returns are exit codes to
    // end with.
    return -1;
}
