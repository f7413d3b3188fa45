/*
 * Paints textures pixel by pixel from seeded value noise and simple distance formulas. Hash feeds
 * Random, Random supplies the lattice values of Noise, and Clouds stacks four layers of Noise; the
 * painters mix these with shapes of their own and send the result through byte conversion. No
 * state is kept between calls, so a picture depends on its arguments alone. Cell counts come from
 * integer division of the size, so the size has to be at least 16 for the floor and 8 for the
 * grating, panels and ice, or a remainder by zero follows.
 */
#include "kvShowPaint.h"

#include "kvShowMath.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned products wrap by definition, so overflow here is harmless and gives the same bits
    // on any machine. The shifts fold high bits downwards, which matters because Random reads only
    // the low 16.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// 0..1 from the hash.
float Random(uint32_t x, uint32_t y, uint32_t seed)
{
    return float(Hash(x, y, seed) & 0xFFFF) / 65535.0f;
}

// Value noise that wraps every `period` cells, so textures tile.
float Noise(float x, float y, int period, uint32_t seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The double remainder brings negative cells into range too: with period 4, cell -1
        // becomes 3 and cell 4 becomes 0.
        return Random(uint32_t(((i % period) + period) % period), uint32_t(((j % period) + period) % period), seed);
    };
    // The smoothstep weights have zero slope at both ends of a cell, so neighbouring cells join
    // without a visible crease.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Four octaves, 0..1.
float Clouds(float x, float y, int period, uint32_t seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += Noise(x, y, period, seed + uint32_t(octave)) * weight;
        total += weight;
        // Coordinates and period double together, so the finer octaves still wrap at the same
        // place in the picture as the first.
        x *= 2, y *= 2, period *= 2, weight *= 0.5f;
    }
    // The four weights add up to 0.9375, so the division stretches the sum back to the full range.
    return sum / total;
}

uint8_t Byte(float v)
{
    // Several painters add terms that pass 1, as the blue of the floor's seam does, so the clamp
    // has to come before the conversion. 0.5 becomes 128.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint8_t(v * 255 + 0.5f);
}

kvRgba Colour(float r, float g, float b, float a = 1)
{
    return {Byte(r), Byte(g), Byte(b), Byte(a)};
}

float Clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

} // namespace

kvImage kvPaintFloor(int size)
{
    kvImage image(size, size);
    const int tile = size / 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            // Distance in pixels to the nearest border of the tile. At size 256 a tile is 64 wide
            // and columns 0 and 63 both give 0, so two neighbouring tiles together draw a
            // full-strength seam two pixels wide.
            const int ex = std::min(x % tile, tile - 1 - x % tile), ey = std::min(y % tile, tile - 1 - y % tile);
            const int edge = std::min(ex, ey);
            const float grain = Clouds(float(x) / 16, float(y) / 16, size / 16, 11);
            const float shade = 0.10f + 0.07f * Random(uint32_t(tx), uint32_t(ty), 3) + 0.08f * grain;
            // Adds 0.15, 0.10 and 0.05 on the three outermost pixels and nothing further in.
            const float bevel = edge < 3 ? 0.05f * float(3 - edge) : 0;
            const float seam = edge == 0 ? 1.0f : edge == 1 ? 0.45f : 0;
            image.At(x, y) = Colour(shade + bevel + 0.15f * seam, shade + bevel + 0.55f * seam,
                                    shade * 1.3f + bevel + 0.9f * seam);
        }
    return image;
}

kvImage kvPaintGlass(int size)
{
    kvImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Four cells across u against 32 down v draw the noise out into streaks along u. The
            // cube darkens the middle values so that only the peaks stand out.
            const float streak = std::pow(Clouds(u * 4, v * 32, 4, 21), 3.0f) * 1.6f;
            // The sixth power keeps the rim narrow: 1 at u = 0, but already under 0.02 at u =
            // 0.25.
            const float rim = std::pow(std::fabs(2 * u - 1), 6.0f);
            const float body = 0.3f + 0.2f * v + 0.5f * streak + rim;
            image.At(x, y) = Colour(0.55f + 0.4f * streak + rim, 0.8f + 0.2f * streak, 1.0f, Clamp01(0.28f + 0.5f * body));
        }
    return image;
}

kvImage kvPaintGlow(int size)
{
    kvImage image(size, size);
    const float half = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measured from pixel centres, so that the glow is symmetrical in the picture.
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float core = std::exp(-r * r * 9.0f);
            const float halo = std::exp(-r * 3.2f) * 0.45f;
            const float spikes = (std::exp(-std::fabs(dx) * 40) + std::exp(-std::fabs(dy) * 40)) * std::exp(-r * 3) * 0.6f;
            // The last factor falls from 1 at r = 0.75 to 0 at r = 1, so the corners and the edge
            // of the square stay transparent and a card shows no outline.
            float level = Clamp01(core + halo + spikes) * Clamp01((1 - r) * 4);
            // Quantised, so that the transparent margin and the rings run-length encode.
            level = std::floor(level * 48) / 48;
            image.At(x, y) = Colour(1, 1, 1, level);
        }
    return image;
}

kvImage kvPaintGrating(int size)
{
    kvImage image(size, size);
    const float cells = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance to the nearest hexagon centre on a lattice that tiles the square.
            const float px = float(x) / float(size) * cells, py = float(y) / float(size) * cells * 0.8660254f * 2 / 2;
            float best = 1e9f;
            for (int j = -1; j <= 5; ++j)
                for (int i = -1; i <= 5; ++i) {
                    // Odd rows are shifted by half a cell. Four rows and four columns fill the
                    // square, an even number of rows, so the shift matches up when the texture
                    // repeats; the extra rows and columns outside supply the neighbours of border
                    // pixels.
                    const float cx = float(i) + (j & 1 ? 0.5f : 0), cy = float(j) * 0.8660254f;
                    const float dx = std::fabs(px - cx), dy = std::fabs(py - cy);
                    const float hex = std::fmax(dx * 0.8660254f + dy * 0.5f, dy);
                    best = std::fmin(best, hex);
                }
            // A hole's centre gives 0. Halfway between two centres of a row dx is 0.5 and the
            // distance 0.433, which is metal and also passes the 0.42 that brightens the ridge.
            const bool bar = best > 0.36f;
            const float metal = 0.35f + 0.3f * Clouds(float(x) / 8, float(y) / 8, size / 8, 5) + (best > 0.42f ? 0.15f : 0);
            image.At(x, y) = bar ? Colour(metal * 0.9f, metal * 0.85f, metal * 1.1f, 1) : Colour(0, 0, 0, 0);
        }
    return image;
}

kvImage kvPaintSky(int height)
{
    const int width = 2 * height;
    kvImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float c = Clouds(u * 8, v * 4, 8, 31);
            // The offset moves the window, but u still spans exactly one period of 8, so the left
            // and right edges of the sky meet. The sine in the band closes for the same reason.
            const float d = Clouds(u * 8 + 3.7f, v * 4 + 1.3f, 8, 47);
            const float band = std::exp(-std::pow((v - 0.42f - 0.08f * std::sin(u * 2 * kvPi)) * 7, 2.0f));
            const float glow = std::pow(c, 2.5f) * 1.4f * (0.35f + band);
            float r = 0.02f + glow * 0.55f + band * 0.05f, g = 0.01f + std::pow(d, 3.0f) * 0.5f * band + glow * 0.12f,
                  b = 0.05f + glow * 0.75f + std::pow(d, 2.0f) * 0.25f * band;
            const float star = Random(uint32_t(x), uint32_t(y), 77);
            // About one pixel in 400 passes, and the remainder above the threshold is stretched to
            // 0..1 as the star's brightness.
            if (star > 0.9975f) {
                const float s = (star - 0.9975f) / 0.0025f;
                r += s, g += s, b += s;
            }
            // Darkens from v = 0.55 down to about 0.88, where red and green are gone and a fifth
            // of the blue remains.
            const float horizon = Clamp01((v - 0.55f) * 3);
            image.At(x, y) = Colour(r * (1 - horizon), g * (1 - horizon), b * (1 - horizon * 0.8f));
        }
    return image;
}

kvImage kvPaintPanels(int size)
{
    kvImage image(size, size);
    const int panel = size / 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int px = x % panel, py = y % (panel / 2);
            const float base = 0.22f + 0.12f * Random(uint32_t(x / panel), uint32_t(y / (panel / 2)), 9) +
                               0.08f * Clouds(float(x) / 8, float(y) / 8, size / 8, 13);
            const bool seam = px == 0 || py == 0;
            // At size 128 a panel is 32 by 16 pixels and its slit covers rows 5 and 6, columns 5
            // to 27. The hash is taken per panel, so a slit is lit or missing as a whole, in
            // roughly two panels of three.
            const bool slit = py > panel / 8 && py < panel / 8 + 3 && px > 4 && px < panel - 4 &&
                              Random(uint32_t(x / panel), uint32_t(y / (panel / 2)), 17) > 0.35f;
            if (slit)
                image.At(x, y) = Colour(1.0f, 0.75f, 0.4f);
            else
                image.At(x, y) = Colour(base * (seam ? 0.4f : 1), base * (seam ? 0.4f : 1.05f), base * (seam ? 0.5f : 1.2f));
        }
    return image;
}

kvImage kvPaintIce(int size)
{
    kvImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float v = float(y) / float(size);
            // The noise crosses 0.5 along winding curves. The distance from 0.5 is 0 on such a
            // curve, and the next line fades it out at 0.02, which leaves thin cracks.
            const float crack = std::fabs(Clouds(float(x) / 8, float(y) / 8, size / 8, 55) - 0.5f);
            const float line = crack < 0.02f ? 1 - crack / 0.02f : 0;
            image.At(x, y) =
                Colour(0.35f + 0.45f * v + 0.4f * line, 0.55f + 0.35f * v + 0.4f * line, 0.85f + 0.15f * v + 0.2f * line);
        }
    return image;
}

kvImage kvPaintOverlay(int width, int height, float barFraction)
{
    kvImage image(width, height);
    const float bar = barFraction * float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = (float(x) + 0.5f) / float(width) * 2 - 1, dy = (float(y) + 0.5f) / float(height) * 2 - 1;
            const float d = std::sqrt(dx * dx * 0.8f + dy * dy * 1.2f);
            // The darkening starts at d = 0.65 and reaches about 0.58 in the corners, before the
            // bars cover them.
            float alpha = Clamp01((d - 0.65f) * 0.9f);
            alpha = alpha * alpha * (3 - 2 * alpha) * 0.75f;
            // The bar edge is anti-aliased over one pixel of the picture.
            const float fy = float(y) + 0.5f;
            // The share of the pixel row that lies between the bars. With a bar of 10.25 pixels,
            // row 10 has its centre at 10.5 and gets 0.75, so a quarter of full black is mixed in.
            const float inside = Clamp01(std::fmin(fy - bar, float(height) - bar - fy) + 0.5f);
            alpha = alpha * inside + (1 - inside);
            image.At(x, y) = {0, 0, 0, Byte(alpha)};
        }
    return image;
}
