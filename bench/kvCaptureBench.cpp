// Capture throughput: frames of the show per second captured offscreen at 1280x720, to an
// H.264/AAC video through ffmpeg and, to see what drawing and reading back cost alone, to
// a still (every frame read back, none encoded). Real time at 60 fps is 60.
#include "kvDemo.h"
#include "kvProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kvSeconds = 5;
constexpr int32_t kvFps = 60;

void Capture(benchmark::State& state, const char* name)
{
    const std::string output = std::string("kv_capture_bench.") + name;
    for (auto _ : state) {
        kvDemoOptions options;
        options.capturePath = output.c_str();
        options.captureFps = kvFps;
        options.captureSeconds = kvSeconds;
        if (kvDemo::Run(options, kvEmbeddedShowData()) != 0) {
            state.SkipWithError("the capture failed");
            break;
        }
    }
    std::remove(output.c_str());
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kvSeconds * kvFps, benchmark::Counter::kIsRate);
}

void CaptureVideo(benchmark::State& state)
{
    if (!kvProcessFindProgram("ffmpeg")) {
        state.SkipWithError("no ffmpeg here");
        for (auto _ : state) {
        }
        return;
    }
    Capture(state, "mp4");
}

void CaptureFramesOnly(benchmark::State& state)
{
    Capture(state, "png");
}

} // namespace

BENCHMARK(CaptureVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(CaptureFramesOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();
