// kvsnapshot: runs the show offscreen for a number of frames at a fixed time step and
// writes the last frame as a PNG, so that a person can look at what the renderer draws.
//   kvsnapshot [--frames N] [--step SECONDS] [--mode WxH] OUT.png
#include "kvD3D9.h"
#include "kvDemo.h"
#include "kvPngWriter.h"
#include "kvcGfx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Capture {
    int wanted = 0; // index of the presented frame to keep
    int seen = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// On the render side, at each Present: keeps the wanted frame as R, G, B, A rows.
void Sink(void* user, const uint32_t* pixels, int width, int height, int pitch)
{
    auto* capture = static_cast<Capture*>(user);
    if (capture->seen++ != capture->wanted)
        return;
    capture->width = width;
    capture->height = height;
    capture->rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(pitch / 4) + size_t(x)];
            uint8_t* out = &capture->rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            out[3] = 255;
        }
}

int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "usage: kvsnapshot [--frames N] [--step SECONDS] [--mode WxH] OUT.png\n"
                      "Runs the show offscreen for N frames (default 60) of SECONDS each (default\n"
                      "1/30) and writes the last one as a PNG. --mode picks the output size\n"
                      "(default 640x480).\n");
    return code;
}

bool ParseInt(const char* text, long low, long high, int32_t& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = int32_t(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int32_t frames = 60;
    float step = 1.0f / 30;
    kvDemoOptions options;
    options.sound = false;
    options.windowed = true;
    options.modeWidth = 640;
    options.modeHeight = 480;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argument, "--help") == 0)
            return Usage(stdout, 0);
        if (std::strcmp(argument, "--frames") == 0 && value && ParseInt(value, 1, 1000000, frames)) {
            ++i;
        } else if (std::strcmp(argument, "--step") == 0 && value) {
            char* end = nullptr;
            step = std::strtof(value, &end);
            if (end == value || *end != '\0' || !(step >= 0 && step <= 10)) {
                std::fprintf(stderr, "kvsnapshot: bad time step '%s'\n", value);
                return 2;
            }
            ++i;
        } else if (std::strcmp(argument, "--mode") == 0 && value) {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(value, "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "kvsnapshot: bad mode '%s' (WxH)\n", value);
                return 2;
            }
            options.modeWidth = w;
            options.modeHeight = h;
            ++i;
        } else if (argument[0] != '-' && !output) {
            output = argument;
        } else {
            std::fprintf(stderr, "kvsnapshot: bad argument '%s'\n", argument);
            return Usage(stderr, 2);
        }
    }
    if (!output)
        return Usage(stderr, 2);

    Capture capture;
    capture.wanted = frames - 1;
    kvSetOffscreenOutput(1, Sink, &capture);
    kvDemo demo(options);
    int result = demo.SetUp();
    if (result == 0) {
        // A fixed step and a still song position: the same frame on every run.
        for (int32_t frame = 0; frame < frames; ++frame) {
            demo.AdvanceTimeline(0, step);
            kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
        }
        kvCurrentGfx->WaitIdle();
    }
    demo.ShutDown();
    kvSetOffscreenOutput(0, nullptr, nullptr);
    if (result != 0) {
        std::fprintf(stderr, "kvsnapshot: the show could not be set up\n");
        return 1;
    }
    if (capture.rgba.empty()) {
        std::fprintf(stderr, "kvsnapshot: no frame was presented\n");
        return 1;
    }
    if (!kvWritePng(output, capture.width, capture.height, capture.rgba.data())) {
        std::fprintf(stderr, "kvsnapshot: cannot write '%s'\n", output);
        return 1;
    }
    return 0;
}
