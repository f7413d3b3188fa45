// Decoding a 1024 x 1024 image with each decoder; the ms_per_Mpx counter is the time per
// megapixel in milliseconds.
#include "kvImageDecoders.h"
#include "kvImageFixtures.h"
#include "kvPixelFormat.h"
#include "kvcBitmap.h"
#include "kvcFileMem.h"

#include <benchmark/benchmark.h>

namespace {

// Encodes one picture per format in advance and times how long the matching decoder takes to turn
// it back into a bitmap. Each benchmark keeps its encoded file in a static, built on the first
// call, and passes it with a decoder to Decode, which holds the timed loop and works out the
// counters. The DDS case fills its file with a constant byte instead of the picture from Image.
constexpr int kvSide = 1024;

// A photo-like pattern: smooth gradients with some detail, so that the codecs work as on
// real textures rather than on flat colour.
kvFixture::Bytes Image()
{
    kvFixture::Bytes pixels(size_t(kvSide) * kvSide * 4);
    for (int y = 0; y < kvSide; ++y)
        for (int x = 0; x < kvSide; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kvSide + x) * 4];
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 4);
            // The shifted product reaches 1023 * 1023 >> 10 = 1021, so the cast to a byte wraps it
            // round and gives this channel edges that the two gradients lack.
            p[2] = uint8_t((x * y) >> 10);
            p[3] = uint8_t(255 - ((x ^ y) & 63));
        }
    return pixels;
}

void Decode(benchmark::State& state, kvImageDecoder decoder, const kvFixture::Bytes& file)
{
    for (auto _ : state) {
        // Setting up and freeing the reader and the bitmap count in the time.
        kvcFileMem memory;
        memory.AddRef();
        memory.Open(file.data(), int32_t(file.size()));
        auto* bitmap = new kvcBitmap();
        bitmap->AddRef();
        if (decoder(bitmap, &memory) != 0 || bitmap->width != kvSide)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap->bytes.data);
        bitmap->Release();
        memory.DropReference();
    }
    double megapixels = double(kvSide) * kvSide / 1e6;
    // kIsRate divides by the elapsed seconds and kInvert turns the quotient over: 100 passes in 1
    // s give 0.1048576, whose inverse is 9.54 ms per megapixel.
    state.counters["ms_per_Mpx"] = benchmark::Counter(double(state.iterations()) * megapixels * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_KiB"] = double(file.size()) / 1024;
}

void BM_DecodePng(benchmark::State& state)
{
    static const kvFixture::Bytes file = kvFixture::Png(kvSide, kvSide, 6, Image());
    Decode(state, DecodePng, file);
}

void BM_DecodeJpeg(benchmark::State& state)
{
    static const kvFixture::Bytes file = kvFixture::Jpeg(kvSide, kvSide, false, Image());
    Decode(state, DecodeJpeg, file);
}

void BM_DecodeJpegProgressive(benchmark::State& state)
{
    static const kvFixture::Bytes file = kvFixture::Jpeg(kvSide, kvSide, true, Image());
    Decode(state, DecodeJpeg, file);
}

void BM_DecodeTga(benchmark::State& state)
{
    static const kvFixture::Bytes file = kvFixture::Tga(kvSide, kvSide, 32, false, false, Image());
    Decode(state, DecodeTga, file);
}

void BM_DecodeTgaRle(benchmark::State& state)
{
    static const kvFixture::Bytes file = kvFixture::Tga(kvSide, kvSide, 32, true, false, Image());
    Decode(state, DecodeTga, file);
}

// The payload takes 16 bytes per 4 x 4 block: 1048576 for the top level, 262144 for the next, and
// so on down to 16 each for 4 x 4, 2 x 2 and 1 x 1, together 1398128. ms_per_Mpx still counts the
// top level alone.
void BM_DecodeDdsDxt5(benchmark::State& state)
{
    kvFixture::DdsLayout layout;
    layout.fourCC = kvFourCC('D', 'X', 'T', '5');
    // The full chain of a 1024 x 1024 DXT5 texture: 11 levels.
    static const kvFixture::Bytes file = kvFixture::Dds(kvSide, kvSide, 11, layout, kvFixture::Bytes(1398128, 0x3C));
    Decode(state, DecodeDds, file);
}

} // namespace

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDdsDxt5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
