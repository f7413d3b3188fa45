// kvmkoverlay: paints the show's full-screen overlay picture and writes it as a DDS file
// (A8R8G8B8 with its whole mip chain): a dark vignette that frames the scene, thin
// letterbox bars, and a scatter of faint sparkles along the bars.
//   kvmkoverlay OUTPUT.dds
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kvOverlaySize = 256;
constexpr int kvBarHeight = 20; // letterbox bars, in pixels of the 256-pixel picture

struct Pixel {
    uint8_t b, g, r, a;
};

// Deterministic on every machine: integer arithmetic only.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

uint8_t Clamp255(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

std::vector<Pixel> PaintOverlay()
{
    std::vector<Pixel> pixels(kvOverlaySize * kvOverlaySize);
    const int half = kvOverlaySize / 2;
    for (int y = 0; y < kvOverlaySize; ++y) {
        for (int x = 0; x < kvOverlaySize; ++x) {
            // Vignette: transparent in the middle, darkening with the square of the
            // distance from the centre (in 1/256 units of the half size).
            int dx = (x - half) * 256 / half, dy = (y - half) * 256 / half;
            int d2 = (dx * dx + dy * dy) / 256;
            int alpha = d2 > 96 ? (d2 - 96) * 200 / 416 : 0;
            bool bar = y < kvBarHeight || y >= kvOverlaySize - kvBarHeight;
            pixels[y * kvOverlaySize + x] = bar ? Pixel{4, 2, 6, 255} : Pixel{10, 4, 8, Clamp255(alpha)};
        }
    }
    // A thin warm line where each bar meets the picture.
    for (int x = 0; x < kvOverlaySize; ++x) {
        int glow = 90 + 60 * (half - (x > half ? x - half : half - x)) / half;
        pixels[kvBarHeight * kvOverlaySize + x] = Pixel{40, 150, 230, Clamp255(glow)};
        pixels[(kvOverlaySize - kvBarHeight - 1) * kvOverlaySize + x] = Pixel{40, 150, 230, Clamp255(glow)};
    }
    // Sparkles scattered over the bars.
    uint32_t seed = 0x51A7E;
    for (int i = 0; i < 90; ++i) {
        int x = int(NextRandom(seed) % kvOverlaySize);
        int y = int(NextRandom(seed) % (2 * kvBarHeight - 4)) + 2;
        if (y >= kvBarHeight)
            y += kvOverlaySize - 2 * kvBarHeight;
        uint8_t level = uint8_t(120 + NextRandom(seed) % 136);
        pixels[y * kvOverlaySize + x] = Pixel{level, level, 255, 255};
    }
    return pixels;
}

// The next mip level: each pixel the average of a 2 x 2 block.
std::vector<Pixel> HalveLevel(const std::vector<Pixel>& level, int size)
{
    int half = size / 2;
    std::vector<Pixel> out(half * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
            const Pixel* p[4] = {&level[(2 * y) * size + 2 * x], &level[(2 * y) * size + 2 * x + 1],
                                 &level[(2 * y + 1) * size + 2 * x], &level[(2 * y + 1) * size + 2 * x + 1]};
            auto average = [&](uint8_t Pixel::*channel) {
                return uint8_t((p[0]->*channel + p[1]->*channel + p[2]->*channel + p[3]->*channel + 2) / 4);
            };
            out[y * half + x] = Pixel{average(&Pixel::b), average(&Pixel::g), average(&Pixel::r), average(&Pixel::a)};
        }
    return out;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// "DDS " and the 124-byte header of an uncompressed 32-bit image with alpha and mipmaps.
void PutDdsHeader(std::vector<uint8_t>& out, int size, int levels)
{
    const uint32_t caps = 0x1, height = 0x2, width = 0x4, pitch = 0x8, pixelFormat = 0x1000, mipCount = 0x20000;
    const uint32_t alphaPixels = 0x1, rgb = 0x40;
    const uint32_t capsComplex = 0x8, capsTexture = 0x1000, capsMipmap = 0x400000;
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    PutU32(out, 124);
    PutU32(out, caps | height | width | pitch | pixelFormat | mipCount);
    PutU32(out, uint32_t(size));
    PutU32(out, uint32_t(size));
    PutU32(out, uint32_t(size * 4));
    PutU32(out, 0);
    PutU32(out, uint32_t(levels));
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);
    PutU32(out, rgb | alphaPixels);
    PutU32(out, 0);
    PutU32(out, 32);
    PutU32(out, 0x00FF0000);
    PutU32(out, 0x0000FF00);
    PutU32(out, 0x000000FF);
    PutU32(out, 0xFF000000);
    PutU32(out, capsComplex | capsTexture | capsMipmap);
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: kvmkoverlay OUTPUT.dds\n");
        return argc == 2 ? 0 : 2;
    }
    int levels = 0;
    for (int size = kvOverlaySize; size >= 1; size /= 2)
        ++levels;
    std::vector<uint8_t> file;
    PutDdsHeader(file, kvOverlaySize, levels);
    std::vector<Pixel> level = PaintOverlay();
    for (int size = kvOverlaySize; size >= 1; size /= 2) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(level.data());
        file.insert(file.end(), bytes, bytes + level.size() * sizeof(Pixel));
        if (size > 1)
            level = HalveLevel(level, size);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "kvmkoverlay: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
