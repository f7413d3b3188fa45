// The embedded show as the demo draws it, offscreen: a lit, varied picture over the whole
// timeline, and a final picture that the fade at the song's last position takes to black.
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"

#include "kvcClock.h"
#include "kvcGfx.h"
#include "kvcScene.h"
#include "../support/kvPresentedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Brightness statistics of the rows above the lower letterbox bar (where the signature
// sits): the brightest channel, the mean and the spread of the pixels' green.
struct kvPicture {
    int brightest = 0;
    double mean = 0, spread = 0;
};

kvPicture Measure(const kvPresented& frame)
{
    kvPicture p;
    const int rows = frame.height * 88 / 100;
    double sum = 0, squares = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t c = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
            const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
            p.brightest = std::max(p.brightest, std::max(r, std::max(g, b)));
            sum += g;
            squares += double(g) * g;
        }
    const double n = double(rows) * frame.width;
    p.mean = sum / n;
    p.spread = std::sqrt(std::max(0.0, squares / n - p.mean * p.mean));
    return p;
}

struct kvShowPicture : ::testing::Test {
    kvPresented frame;
    kvDemo demo{Options(), kvEmbeddedShowData()};

    static kvDemoOptions Options()
    {
        kvDemoOptions options;
        options.windowed = true;
        options.frames = 0;
        options.sound = false;
        options.modeWidth = 640;
        options.modeHeight = 480;
        return options;
    }
    void SetUp() override
    {
        setenv("KV_WAVEOUT", "none", 1);
        kvSetOffscreenOutput(1, kvKeepPresented, &frame);
        ASSERT_EQ(demo.SetUp(), 0);
    }
    void TearDown() override
    {
        demo.ShutDown();
        kvSetOffscreenOutput(0, nullptr, nullptr);
    }
    kvPicture Draw()
    {
        kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
        kvCurrentGfx->WaitIdle();
        return Measure(frame);
    }
    float ClockFrame() const { return demo.Scene()->clocks[0]->currentFrame; }
};

} // namespace

TEST_F(kvShowPicture, EveryTwoSecondsOfTheShowAreLitAndVaried)
{
    for (int second = 0; second <= 50; second += 2) {
        SCOPED_TRACE(second);
        demo.Timeline().Advance(0, second > 0 ? 2 : 0);
        const kvPicture p = Draw();
        EXPECT_GT(p.mean, 12);
        EXPECT_GT(p.spread, 8);
    }
}

TEST_F(kvShowPicture, TheFinalPictureFadesToBlack)
{
    // The song's final hit (position 10) while the clock runs out and holds its last frame.
    while (ClockFrame() < 1500)
        demo.Timeline().Advance(10, 1.0f / 30);
    for (int i = 0; i < 30; ++i)
        demo.Timeline().Advance(10, 1.0f / 30);
    const kvPicture held = Draw();
    EXPECT_GT(held.mean, 12);
    // A second into the last position the ambient light is long gone.
    for (int i = 0; i < 30; ++i)
        demo.Timeline().Advance(11, 1.0f / 30);
    ASSERT_EQ(demo.Scene()->ambient.r, 0);
    EXPECT_LE(Draw().brightest, 2);
}
