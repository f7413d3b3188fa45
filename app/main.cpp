// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvDemo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: glimmerdrop [--frames N]\n"
                 "  --frames N   run N frames headless and end\n"
                 "  --help       show this text\n");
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

int main(int argc, char** argv)
{
    kvDemoOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && ParseCount(argv[i + 1], options.frames)) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "glimmerdrop: bad argument '%s'\n", argv[i]);
        PrintUsage(stderr);
        return 2;
    }
    // Until the window and keyboard exist the show runs headless for a fixed count.
    if (options.frames < 0)
        options.frames = 1500;

    kvDemo demo;
    if (demo.SetUp() != 0) {
        demo.ShutDown();
        return 1;
    }
    demo.FrameLoop(options);
    demo.ShutDown();
    return 0;
}
