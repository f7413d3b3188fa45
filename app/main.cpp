// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvDemo.h"
#include "kvEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: glimmerdrop [options]\n"
                 "Shows the Quorvex Glimmerdrop demo in full screen until Escape is pressed.\n"
                 "  --mode N | --mode WxH   display mode by index (0 = smallest, the default) or size\n"
                 "  --list-modes            print the display modes and end\n"
                 "  --window                run in a window of the mode's size\n"
                 "  --no-sound              play the song muted (the timeline keeps its cuts)\n"
                 "  --offscreen             draw without a display (no window, no keyboard)\n"
                 "  --no-dialog             start with the defaults, without the setup dialog\n"
                 "  --frames N              end after N frames\n"
                 "  --stats                 print what the show did (frames, draw calls) at the end\n"
                 "  --help                  show this text\n");
}

static bool ParseCount(const char* text, int32_t& value)
{
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

static bool ParseMode(const char* text, kvDemoOptions& options)
{
    int width = 0, height = 0;
    char tail = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0) {
        options.modeWidth = width;
        options.modeHeight = height;
        return true;
    }
    return ParseCount(text, options.modeIndex);
}

int kvAppMain(int argc, char** argv)
{
    kvDemoOptions options;
    // The setup dialog asks unless the command line chooses the display or the sound.
    options.dialog = true;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argument, "--help") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argument, "--frames") == 0 && value && ParseCount(value, options.frames)) {
            ++i;
        } else if (std::strcmp(argument, "--mode") == 0 && value && ParseMode(value, options)) {
            options.dialog = false;
            ++i;
        } else if (std::strcmp(argument, "--list-modes") == 0) {
            options.listModes = true;
        } else if (std::strcmp(argument, "--window") == 0) {
            options.windowed = true;
            options.dialog = false;
        } else if (std::strcmp(argument, "--no-sound") == 0) {
            options.sound = false;
            options.dialog = false;
        } else if (std::strcmp(argument, "--stats") == 0) {
            options.stats = true;
        } else if (std::strcmp(argument, "--offscreen") == 0) {
            options.offscreen = true;
            options.dialog = false;
        } else if (std::strcmp(argument, "--no-dialog") == 0) {
            options.dialog = false;
        } else {
            std::fprintf(stderr, "glimmerdrop: bad argument '%s'\n", argument);
            PrintUsage(stderr);
            return 2;
        }
    }

    kvDemo demo(options);
    int result = demo.SetUp();
    if (result == 0)
        demo.FrameLoop();
    demo.ShutDown();
    return result == 0 || options.listModes || demo.Cancelled() ? 0 : 1;
}
