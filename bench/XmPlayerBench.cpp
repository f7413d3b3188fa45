// The player's speed: seconds of audio rendered per second of CPU for 4, 12 and 32
// sounding voices (XmRenderBlock, the output thread's work), the allocations made while
// rendering, the output thread's share of one processor while a song plays in real
// time, and the time a seek to the last row of a ten-minute module takes.
#include "../tests/music/XmWriter.h"

#include <XmMixer.h>
#include <XmOutput.h>
#include <XmSeek.h>

#include <kvPlatform.h>
#include <kvWaveOut.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>

// Counts every allocation of the process (glibc's allocator stays underneath).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
static std::atomic<long> XmAllocations;
extern "C" void* malloc(size_t size)
{
    XmAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    XmAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size)
{
    XmAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace {

// `channels` channels, each sounding its own note of a looped 16-bit wave from the first
// row on, with vibrato, volume slides and retriggers on later rows (so that ramps,
// partner voices and pitch updates are part of the cost).
std::vector<uint8_t> XmBenchSong(int channels, int positions = 1)
{
    XmTestModule m;
    m.channels = channels;
    m.orders.assign(size_t(positions), 0);
    m.speed = 6;
    m.bpm = 140;
    m.patterns.emplace_back(64, channels);
    for (int c = 0; c < channels; ++c) {
        m.patterns[0].At(0, c) = {uint8_t(30 + c), 1, 0, 0, 0};
        m.patterns[0].At(16, c) = {0, 0, 0, 0x04, 0x46};
        m.patterns[0].At(32, c) = {uint8_t(40 + c), 1, 0, 0x0A, 0x01};
        m.patterns[0].At(48, c) = {0, 0, 0, 0x0E, 0x93};
    }
    XmTestInstrument in;
    XmTestSample wave;
    for (int i = 0; i < 4096; ++i)
        wave.pcm.push_back(int16_t(6000 * std::sin(i * 0.05) + 2000 * std::sin(i * 0.31)));
    wave.loopType = 1;
    wave.loopStart = 1000;
    wave.loopLength = 3096;
    in.samples.push_back(wave);
    m.instruments.push_back(in);
    return m.Build();
}

// Each iteration plays the song's one pattern from its start (64 rows x 6 ticks x 787
// frames = 342 blocks), so every iteration costs the same.
void XmRenderSpeed(benchmark::State& state)
{
    int channels = int(state.range(0));
    std::vector<uint8_t> bytes = XmBenchSong(channels);
    XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
    XmCurrentSong = XmLoad();
    const int blocks = 342;
    int64_t frames = 0;
    long allocations = 0;
    int sounding = 0;
    for (auto _ : state) {
        state.PauseTiming();
        XmStartRender();
        long allocationsBefore = XmAllocations.load();
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b)
            XmRenderBlock();
        frames += int64_t(blocks) * XmBlockFrames;
        allocations += XmAllocations.load() - allocationsBefore;
    }
    for (const XmVoice& voice : XmVoices)
        sounding += voice.sample != nullptr;
    XmFree(XmCurrentSong);
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(double(frames) / XmRate, benchmark::Counter::kIsRate);
    state.counters["voices_at_end"] = sounding;
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(XmRenderSpeed)->Arg(4)->Arg(12)->Arg(32)->Unit(benchmark::kMillisecond);

// A seek to the last row of a module of 89 positions of its 6.8 s pattern (ten minutes) with
// `channels` sounding channels: the whole song is replayed without mixing.
void XmSeekTime(benchmark::State& state)
{
    int channels = int(state.range(0));
    std::vector<uint8_t> bytes = XmBenchSong(channels, 89);
    XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
    XmCurrentSong = XmLoad();
    XmStartRender();
    long allocations = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        long allocationsBefore = XmAllocations.load();
        frame = XmSeekRow(XmCurrentSong, 88, 63);
        allocations += XmAllocations.load() - allocationsBefore;
    }
    state.counters["song_minutes"] = double(frame) / XmRate / 60;
    state.counters["allocations"] = double(allocations);
    XmFree(XmCurrentSong);
}
BENCHMARK(XmSeekTime)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

double XmProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Plays 12 voices in real time on the SDL dummy device (paced like a sound card) while
// the main thread sleeps: the process's CPU time is the output thread's (plus the small
// device thread).
void XmOutputThreadShare(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    kvWaveOutSelect(kvWaveOutBackend::Sdl, nullptr);
    std::vector<uint8_t> bytes = XmBenchSong(12);
    XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
    XmCurrentSong = XmLoad();
    for (auto _ : state) {
        if (!XmStart()) {
            state.SkipWithError("no sound device");
            break;
        }
        long allocationsBefore = XmAllocations.load();
        double cpu = XmProcessCpuSeconds();
        int64_t start = kvPlatformCounter();
        kvPlatformSleep(3000);
        double wall = double(kvPlatformCounter() - start) / double(kvPlatformCounterFrequency());
        cpu = XmProcessCpuSeconds() - cpu;
        long allocations = XmAllocations.load() - allocationsBefore; // before the counters' own
        state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
        state.counters["allocations"] = double(allocations);
        XmStop();
    }
    XmFree(XmCurrentSong);
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
}
BENCHMARK(XmOutputThreadShare)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
