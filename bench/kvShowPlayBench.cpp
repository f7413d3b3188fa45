// Plays the whole embedded show offscreen at 1280 x 720 with a fixed step of 1/60 s (the
// song held at its start, so the 1500 frames of the clock play through without cut or
// fade) and reports the rate the device keeps and the main thread's share of each frame.
//   kv_show_bench [--mode WxH] [--frames N] [--aa N] [--no-post]
// Frame time: from one frame's hand-over to the next. Main thread: advancing the timeline
// and the hand-over itself (PrepareRender), not the wait for the render worker. Drawing:
// the processor time of every other thread (the render worker and the rasteriser's), a
// figure that does not depend on what else the machine is running. --frames N plays the
// same 50 seconds in N larger steps; --aa N draws with N samples a pixel; --no-post leaves
// out the show's post-process passes (glow, trails). Start: setting the show up (device, scene, song) and
// its first frame (hand-over until presented: texture uploads, program builds); wall: the
// whole pass after it; shutdown: the device and the song released; system time and peak memory: the process's, from getrusage.
#include "kvBenchCommandLine.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"
#include "kvcGfx.h"
#include "kvcPostProcess.h"
#include "kvcScene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The value below which the given fraction of the values lie.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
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
    int frames = 3000; // 50 seconds at 60 frames a second: the clock's 1500 frames
    bool post = true;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(argv[i], "--mode") == 0 &&
            std::sscanf(value, "%dx%d", &options.modeWidth, &options.modeHeight) == 2) {
            ++i;
        } else if (std::strcmp(argv[i], "--frames") == 0 && std::atoi(value) > 1) {
            frames = std::atoi(value);
            ++i;
        } else if (std::strcmp(argv[i], "--aa") == 0 && std::sscanf(value, "%d", &options.antiAlias) == 1) {
            ++i;
        } else if (std::strcmp(argv[i], "--no-post") == 0) {
            post = false;
        } else {
            std::fprintf(stderr, "usage: kv_show_bench [--mode WxH] [--frames N] [--aa N] [--no-post]\n");
            return 2;
        }
    }
    const float step = 50.0f / float(frames);
    const Clock::time_point setUpStart = Clock::now();
    kvDemo demo(options, kvEmbeddedShowData());
    if (demo.SetUp() != 0) {
        demo.ShutDown();
        std::fprintf(stderr, "kv_show_bench: the show could not be set up\n");
        return 1;
    }
    if (!post)
        demo.Scene()->postProcesses.PopAll(); // nothing has been drawn: the passes may go
    std::vector<double> frameTimes, mainTimes;
    // The first frame uploads every texture and builds the programs: left out of the figures.
    const Clock::time_point firstStart = Clock::now();
    demo.Timeline().Advance(0, 0);
    kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
    kvCurrentGfx->WaitIdle();
    const Clock::time_point passStart = Clock::now();
    kvD3D9Stats firstStats;
    kvGetD3D9Stats(&firstStats);
    const double processStart = kvCpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainStart = kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    Clock::time_point previous = Clock::now();
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point start = Clock::now();
        demo.Timeline().Advance(0, step);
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
    const Clock::time_point passEnd = Clock::now();
    const double drawing = (kvCpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) -
                           (kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - mainStart);
    kvD3D9Stats stats;
    kvGetD3D9Stats(&stats);
    const Clock::time_point shutDownStart = Clock::now();
    demo.ShutDown();
    const double shutDown = Milliseconds(shutDownStart, Clock::now());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    const double median = Percentile(frameTimes, 0.5);
    const double slow = Percentile(frameTimes, 0.99);
    const double worst = *std::max_element(frameTimes.begin(), frameTimes.end());
    double mainSum = 0;
    for (double t : mainTimes)
        mainSum += t;
    std::printf("show at %dx%d: %d frames, %d samples a pixel, %s\n", options.modeWidth, options.modeHeight, frames,
                options.antiAlias > 0 ? options.antiAlias : 1, post ? "post-processing" : "no post-processing");
    std::printf("frame time: median %.2f ms (%.1f fps), 99th percentile %.2f ms, worst %.2f ms (%.1f fps)\n",
                median, 1000 / median, slow, worst, 1000 / worst);
    std::printf("main thread per frame: median %.3f ms, mean %.3f ms, worst %.3f ms\n", Percentile(mainTimes, 0.5),
                mainSum / double(mainTimes.size()), *std::max_element(mainTimes.begin(), mainTimes.end()));
    std::printf("drawing: %.1f ms of processor time a frame (render worker and rasteriser threads)\n",
                drawing / frames);
    std::printf("start: set-up %.0f ms, first frame %.0f ms; wall %.2f s for the pass; shutdown %.0f ms\n",
                Milliseconds(setUpStart, firstStart), Milliseconds(firstStart, passStart),
                Milliseconds(passStart, passEnd) / 1000, shutDown);
    std::printf("process: system time %.2f s, peak memory %ld MB\n",
                double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6, usage.ru_maxrss / 1024);
    std::printf("draw calls %u (%.0f a frame), programs built %u (%u of them after the first frame)\n",
                stats.drawCalls, double(stats.drawCalls) / frames, stats.programsBuilt,
                stats.programsBuilt - firstStats.programsBuilt);
    std::printf("GL state and uniform calls: %.0f a frame sent, %.0f a frame left out (GL held the value)\n",
                double(stats.glCalls - firstStats.glCalls) / frames,
                double(stats.glCallsLeftOut - firstStats.glCallsLeftOut) / frames);
    return 0;
}
