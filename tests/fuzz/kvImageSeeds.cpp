// Writes the fuzz seed corpora: small valid images of every kind the decoders read,
// made by the same generators as the decoder tests.
//   kvimageseeds DIR   (creates DIR/dds, DIR/tga, DIR/bmp, DIR/png, DIR/jpg)
#include "kvImageFixtures.h"
#include "kvPartFile.h"
#include "kvPixelFormat.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using kvFixture::Bytes;

// Generates each image in memory with the fixture functions and writes it into a subfolder for its
// format. main makes the folders first, since the writes go straight into them, then gathers the
// result of each Write in one flag. Two pixel patterns feed most images: an uneven 7 by 5 one and
// an 8 by 8 one for JPEG.
static bool Write(const std::filesystem::path& path, const Bytes& bytes)
{
    return kvWriteWholeFile(path.string(), bytes.data(), bytes.size());
}

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it was given. A request for help
    // prints to stdout and returns 0; a wrong count prints to stderr and returns 1.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: kvimageseeds DIR\n");
        return argc == 2 ? 0 : 1;
    }
    std::filesystem::path dir = argv[1];
    for (const char* kind : {"dds", "tga", "bmp", "png", "jpg"})
        std::filesystem::create_directories(dir / kind);
    bool ok = true;
    // An odd width tests row padding: 7 pixels of 3 bytes make 21, which BMP rounds up to 24.
    Bytes small = kvFixture::Pattern(7, 5, true);
    Bytes square = kvFixture::Pattern(8, 8, true);
    kvFixture::DdsLayout argb;
    // With &= the write on the right still runs after an earlier failure, so one bad file does not
    // stop the others.
    ok &= Write(dir / "dds" / "argb.dds", kvFixture::Dds(7, 5, 0, argb, small));
    kvFixture::DdsLayout dxt5;
    dxt5.fourCC = kvFourCC('D', 'X', 'T', '5');
    // DXT5 stores 16 bytes per 4 by 4 block: 8 by 8 takes four blocks, 64 bytes, and the levels of
    // 4, 2 and 1 pixels take one block each.
    ok &= Write(dir / "dds" / "dxt5.dds", kvFixture::Dds(8, 8, 4, dxt5, Bytes(64 + 16 * 3, 0x5A)));
    kvFixture::DdsLayout rgb565;
    rgb565.bits = 16;
    rgb565.alpha = 0;
    rgb565.red = 0xF800;
    rgb565.green = 0x07E0;
    rgb565.blue = 0x1F;
    // Three levels at two bytes a pixel: 16, 4 and 1 pixels make 32, 8 and 2 bytes.
    ok &= Write(dir / "dds" / "r5g6b5.dds", kvFixture::Dds(4, 4, 3, rgb565, Bytes(32 + 8 + 2, 0x33)));
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true})
            ok &= Write(dir / "tga" / ("t" + std::to_string(depth) + (rle ? "rle" : "raw") + ".tga"),
                kvFixture::Tga(7, 5, depth, rle, depth == 24, small));
    ok &= Write(dir / "bmp" / "b24.bmp", kvFixture::Bmp(7, 5, 24, small));
    ok &= Write(dir / "bmp" / "b32.bmp", kvFixture::Bmp(7, 5, 32, small));
    for (int type : {0, 2, 3, 6})
        ok &= Write(dir / "png" / ("p" + std::to_string(type) + ".png"), kvFixture::Png(7, 5, type, small));
    ok &= Write(dir / "jpg" / "sequential.jpg", kvFixture::Jpeg(8, 8, false, square));
    ok &= Write(dir / "jpg" / "progressive.jpg", kvFixture::Jpeg(8, 8, true, square));
    if (!ok) {
        std::fprintf(stderr, "kvimageseeds: cannot write under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
