// Plays the whole embedded show offscreen at 1280 x 720 with a fixed step of 1/60 s (the
// song held at its start, so the 1500 frames of the clock play through without cut or
// fade) and reports the rate the device keeps and the main thread's share of each frame.
//   kv_show_bench [--mode WxH]
// Frame time: from one frame's hand-over to the next. Main thread: advancing the timeline
// and the hand-over itself (PrepareRender), not the wait for the render worker.
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"
#include "kvcGfx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    kvDemoOptions options;
    options.sound = false;
    options.windowed = true;
    options.offscreen = true;
    options.modeWidth = 1280;
    options.modeHeight = 720;
    if (argc == 3 && std::strcmp(argv[1], "--mode") == 0 &&
        std::sscanf(argv[2], "%dx%d", &options.modeWidth, &options.modeHeight) == 2) {
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: kv_show_bench [--mode WxH]\n");
        return 2;
    }
    constexpr float step = 1.0f / 60;
    constexpr int frames = 3000; // 50 seconds: the clock's 1500 frames at 30 per second
    kvDemo demo(options);
    if (demo.SetUp() != 0) {
        demo.ShutDown();
        std::fprintf(stderr, "kv_show_bench: the show could not be set up\n");
        return 1;
    }
    std::vector<double> frameTimes, mainTimes;
    Clock::time_point previous = Clock::now();
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point start = Clock::now();
        demo.AdvanceTimeline(0, step);
        const Clock::time_point advanced = Clock::now();
        kvCurrentGfx->WaitIdle();
        const Clock::time_point idle = Clock::now();
        kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
        const Clock::time_point handed = Clock::now();
        mainTimes.push_back(Milliseconds(start, advanced) + Milliseconds(idle, handed));
        if (i > 0)
            frameTimes.push_back(Milliseconds(previous, handed));
        previous = handed;
    }
    kvCurrentGfx->WaitIdle();
    kvD3D9Stats stats;
    kvGetD3D9Stats(&stats);
    demo.ShutDown();

    const double median = Median(frameTimes);
    const double worst = *std::max_element(frameTimes.begin(), frameTimes.end());
    double mainSum = 0;
    for (double t : mainTimes)
        mainSum += t;
    std::printf("show at %dx%d: %d frames\n", options.modeWidth, options.modeHeight, frames);
    std::printf("frame time: median %.2f ms (%.1f fps), worst %.2f ms (%.1f fps)\n", median, 1000 / median, worst,
                1000 / worst);
    std::printf("main thread per frame: median %.3f ms, mean %.3f ms, worst %.3f ms\n", Median(mainTimes),
                mainSum / double(mainTimes.size()), *std::max_element(mainTimes.begin(), mainTimes.end()));
    std::printf("draw calls %u (%.0f a frame), programs built %u\n", stats.drawCalls,
                double(stats.drawCalls) / frames, stats.programsBuilt);
    return 0;
}
