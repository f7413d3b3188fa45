// kvframediff: how far two pictures of the same size differ, to compare the frames that two
// builds (or two targets) capture of the show.
//   kvframediff A.png B.png [--tolerance T]
// Prints the mean absolute difference of the red, green and blue values (0..255) and the
// largest one; exits 1 when the mean is above T (default 0: any difference).
#include "kvPngFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "usage: kvframediff A.png B.png [--tolerance T]\n"
                      "Prints the mean and the largest difference of the colour values of two pictures of\n"
                      "one size; exits 1 when the mean is above T (default 0), 2 on bad usage.\n");
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(stdout, 0);
    double tolerance = 0;
    if (argc == 5 && std::strcmp(argv[3], "--tolerance") == 0) {
        char* end = nullptr;
        tolerance = std::strtod(argv[4], &end);
        if (end == argv[4] || *end != '\0' || !(tolerance >= 0)) {
            std::fprintf(stderr, "kvframediff: bad value '%s' for --tolerance\n", argv[4]);
            return Usage(stderr, 2);
        }
    } else if (argc != 3) {
        return Usage(stderr, 2);
    }
    int width[2], height[2];
    std::vector<uint8_t> pixels[2];
    for (int i = 0; i < 2; ++i)
        if (!kvReadPng(argv[1 + i], width[i], height[i], pixels[i])) {
            std::fprintf(stderr, "kvframediff: cannot read '%s'\n", argv[1 + i]);
            return 1;
        }
    if (width[0] != width[1] || height[0] != height[1]) {
        std::fprintf(stderr, "kvframediff: the sizes differ: %dx%d and %dx%d\n", width[0], height[0], width[1],
                     height[1]);
        return 1;
    }
    double sum = 0;
    int largest = 0;
    for (size_t i = 0; i < pixels[0].size(); ++i) {
        if (i % 4 == 3)
            continue; // alpha
        const int difference = std::abs(int(pixels[0][i]) - int(pixels[1][i]));
        sum += difference;
        largest = difference > largest ? difference : largest;
    }
    const double mean = sum / (double(pixels[0].size()) / 4 * 3);
    std::printf("mean difference %.4f, largest %d\n", mean, largest);
    return mean <= tolerance ? 0 : 1;
}
