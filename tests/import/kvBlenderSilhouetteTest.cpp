// Blender as the reference: scenes built by a Blender script (blender/kvBlenderScenes.py),
// exported by Blender's own glTF exporter and rendered by Cycles as white silhouettes on
// black, are imported by ours and drawn by the demo offscreen at the same camera, size and
// time; the two silhouettes must overlap with an intersection over union of at least 0.97.
// Blender runs once for the whole suite (about ten seconds: nine Cycles pictures of 4
// samples at up to 640x360, large enough that edge pixels stay below the 3% the goal allows).
#include "kvClassTable.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"
#include "kvGltfImporter.h"
#include "kvPngFile.h"
#include "kvcClassInfo.h"
#include "kvcGfx.h"
#include "../support/kvPresentedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr double kvLeastOverlap = 0.97;

// Our picture at the Blender frame: the demo, its clock advanced to the frame's time.
bool Draw(const std::string& glb, int width, int height, double seconds, kvPresented& frame, std::string& error)
{
    kvShowData show;
    kvImportSummary summary;
    RegisterClasses();
    const bool imported = kvImportGltfFile(glb, kvImportOptions(), summary, show.container.bytes, error);
    FreeClassTable();
    if (!imported)
        return false;
    setenv("KV_WAVEOUT", "none", 1);
    kvSetOffscreenOutput(1, kvKeepPresented, &frame);
    kvDemoOptions options;
    options.windowed = true;
    options.sound = false;
    options.modeWidth = width;
    options.modeHeight = height;
    kvDemo demo(options, std::move(show));
    const bool ok = demo.SetUp() == 0;
    if (ok) {
        demo.Timeline().Advance(0, float(seconds));
        kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
        kvCurrentGfx->WaitIdle();
    }
    demo.ShutDown();
    kvSetOffscreenOutput(0, nullptr, nullptr);
    if (!ok)
        error = "the demo cannot set up the imported scene";
    return ok;
}

} // namespace

class kvBlenderSilhouette : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string command = std::string("blender -b --factory-startup -P ") + KV_BLENDER_SCRIPT + " -- " +
                                    KV_BLENDER_WORK + " > " + KV_BLENDER_WORK + ".log 2>&1";
        ran = std::system(command.c_str()) == 0;
    }
    static bool ran;
};
bool kvBlenderSilhouette::ran = false;

TEST_F(kvBlenderSilhouette, OurFramesOverlapCyclesRenders)
{
    ASSERT_TRUE(ran) << "blender failed (install blender and python3-numpy); see " KV_BLENDER_WORK ".log";
    std::ifstream list(std::string(KV_BLENDER_WORK) + "/frames.txt");
    std::string line;
    int pictures = 0;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string name;
        int frameNumber = 0, width = 0, height = 0, fps = 0;
        words >> name >> frameNumber >> width >> height >> fps;
        SCOPED_TRACE(name + " frame " + std::to_string(frameNumber));
        const std::string base = std::string(KV_BLENDER_WORK) + "/" + name;
        int rw = 0, rh = 0;
        std::vector<uint8_t> reference;
        ASSERT_TRUE(kvReadPng((base + "-" + std::to_string(frameNumber) + ".png").c_str(), rw, rh, reference));
        kvPresented ours;
        std::string error;
        ASSERT_TRUE(Draw(base + ".glb", width, height, double(frameNumber) / fps, ours, error)) << error;
        ASSERT_EQ(ours.width, rw);
        ASSERT_EQ(ours.height, rh);
        // Cycles' edges are anti-aliased: a pixel at least half covered (188, half of white
        // in sRGB) is inside. Ours are lit: anything clearly above the black background is.
        int both = 0, either = 0;
        for (size_t i = 0; i < ours.pixels.size(); ++i) {
            const uint32_t c = ours.pixels[i];
            const bool inOurs = std::max({c >> 16 & 255, c >> 8 & 255, c & 255}) > 20;
            const bool inTheirs = reference[4 * i] >= 188;
            both += inOurs && inTheirs;
            either += inOurs || inTheirs;
        }
        const double overlap = either ? double(both) / either : 0;
        std::printf("%-12s frame %2d: intersection over union %.4f (%d pixels)\n", name.c_str(), frameNumber, overlap,
                    either);
        EXPECT_GE(overlap, kvLeastOverlap);
        ++pictures;
    }
    EXPECT_EQ(pictures, 9);
}
