// Capture throughput: frames of the show per second captured offscreen at 1280x720, to an
// H.264/AAC video through ffmpeg, and its two stages alone: drawing and reading back (a
// still: every frame read back, none encoded) and encoding (frames that change like the
// show's, written into ffmpeg with nothing drawn). The capture draws frame n + 1 while
// frame n is encoded, so at best it keeps the slower stage's rate. Real time at 60 fps is 60.
#include "kvCaptureWriter.h"
#include "kvDemo.h"
#include "kvProcess.h"
#include "kvWavWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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

// A frame of soft bands that move each frame, so the encoder has motion to follow.
void PaintFrame(std::vector<uint32_t>& pixels, int width, int height, int frame)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = uint32_t((x + 3 * frame) ^ (y + frame)) & 0xFFu;
            pixels[size_t(y) * size_t(width) + size_t(x)] = (v << 16) | ((255 - v) << 8) | ((v * 7) & 0xFFu);
        }
}

void EncodingOnly(benchmark::State& state)
{
    if (!kvProcessFindProgram("ffmpeg")) {
        state.SkipWithError("no ffmpeg here");
        for (auto _ : state) {
        }
        return;
    }
    constexpr int width = 1280, height = 720;
    const int frames = int(kvSeconds * kvFps);
    std::vector<std::vector<uint32_t>> painted(8, std::vector<uint32_t>(size_t(width) * height));
    for (size_t i = 0; i < painted.size(); ++i)
        PaintFrame(painted[i], width, height, int(i));
    const char* output = "kv_capture_bench_encoding.mp4";
    for (auto _ : state) {
        kvCaptureWriter writer;
        kvWavWriter sound;
        const std::vector<int16_t> silence(size_t(44100 / kvFps) * 2 * size_t(frames), 0);
        if (!writer.Open("capture_bench", output, width, height, kvFps) ||
            !sound.Open(writer.SoundPath(), 44100, 2) ||
            !sound.Append(silence.data(), uint32_t(silence.size() * 2)) || !sound.Close()) {
            state.SkipWithError("the encoder could not be started");
            break;
        }
        for (int frame = 0; frame < frames; ++frame)
            writer.WriteFrame(reinterpret_cast<const uint8_t*>(painted[size_t(frame) % painted.size()].data()),
                              size_t(width) * 4);
        if (!writer.Close()) {
            state.SkipWithError("the encoding failed");
            break;
        }
    }
    std::remove(output);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kvSeconds * kvFps, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(CaptureVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(CaptureFramesOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(EncodingOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();
