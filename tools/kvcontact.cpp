// kvcontact: tiles PNG pictures into one contact sheet, each shrunk to a thumbnail of the
// given width (box filter), in rows of the given number of columns, on black.
//   kvcontact OUT.png COLUMNS WIDTH IN.png...
#include "kvPngFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Columns and thumbnail widths up to this keep the sheet's width well inside an int.
constexpr long long kvMostAcross = 4096;

// A whole number from 1 to kvMostAcross, nothing after it.
bool ReadCount(const char* text, int& value)
{
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > kvMostAcross)
        return false;
    value = int(parsed);
    return true;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Averages the source pixels that fall on each thumbnail pixel.
void Shrink(const Picture& in, Picture& sheet, int left, int top, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int x0 = x * in.width / width, x1 = (x + 1) * in.width / width;
            const int y0 = y * in.height / height, y1 = (y + 1) * in.height / height;
            unsigned sum[3] = {0, 0, 0}, count = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++count)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in.rgba[(size_t(sy) * size_t(in.width) + size_t(sx)) * 4 + size_t(c)];
            uint8_t* out = &sheet.rgba[(size_t(top + y) * size_t(sheet.width) + size_t(left + x)) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(count ? sum[c] / count : 0);
            out[3] = 255;
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: kvcontact OUT.png COLUMNS WIDTH IN.png...\n");
        return 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "kvcontact: %s\nusage: kvcontact OUT.png COLUMNS WIDTH IN.png...\n",
                     argc < 4 ? "needs OUT.png, COLUMNS and WIDTH" : "no pictures to tile");
        return 2;
    }
    int columns = 0, width = 0;
    for (const auto& [text, value, name] :
         {std::tuple{argv[2], &columns, "COLUMNS"}, std::tuple{argv[3], &width, "WIDTH"}})
        if (!ReadCount(text, *value)) {
            std::fprintf(stderr, "kvcontact: bad value '%s' for %s (a whole number from 1 to %lld)\n", text, name,
                         kvMostAcross);
            return 2;
        }
    std::vector<Picture> pictures(size_t(argc - 4));
    for (size_t i = 0; i < pictures.size(); ++i)
        if (!kvReadPng(argv[4 + i], pictures[i].width, pictures[i].height, pictures[i].rgba) ||
            pictures[i].width < width) {
            std::fprintf(stderr, "kvcontact: cannot read '%s' (or it is narrower than %d)\n", argv[4 + i], width);
            return 1;
        }
    const int height = width * pictures[0].height / pictures[0].width, gap = 4;
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    Picture sheet;
    sheet.width = columns * (width + gap) + gap;
    sheet.height = rows * (height + gap) + gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 0; i < pictures.size(); ++i)
        Shrink(pictures[i], sheet, gap + int(i) % columns * (width + gap), gap + int(i) / columns * (height + gap),
               width, height);
    if (!kvWritePng(argv[1], {sheet.width, sheet.height, sheet.rgba.data(), size_t(sheet.width) * 4, kvPngPixels::Rgba})) {
        std::fprintf(stderr, "kvcontact: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
