// kvmkoverlay: paints the show's full-screen overlay picture and writes it as a DDS file
// with its whole mip chain: thin letterbox bars and a soft vignette, black with alpha
// only, so that the fade to black leaves nothing of it. The picture is stretched over the
// whole screen: 1024 rows keep the bars' edges sharp up to 1080 lines, and across, where
// nothing but the smooth vignette changes, 256 columns are plenty. It covers every pixel
// of every frame, so it is stored as A8R8G8B8, the cheapest pixels to sample for a
// software rasteriser.
//   kvmkoverlay OUTPUT.dds
#include "kvPartFile.h"
#include "kvShowImage.h"
#include "kvShowPaint.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kvOverlayWidth = 256;
constexpr int kvOverlayHeight = 1024;
constexpr float kvBarFraction = 0.085f; // each letterbox bar, of the screen's height

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: kvmkoverlay OUTPUT.dds\n");
        return argc == 2 ? 0 : 2;
    }
    const kvFileBytes file =
        kvEncodeDdsArgb(kvPaintOverlay(kvOverlayWidth, kvOverlayHeight, kvBarFraction));
    if (!kvWriteWholeFile(argv[1], file.data(), file.size())) {
        std::fprintf(stderr, "kvmkoverlay: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
