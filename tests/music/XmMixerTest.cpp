#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(XmRenderBlock, PlaysANoteAtItsVolumeAndRecordsThePosition)
{
    XmTestModule m;
    m.patterns.emplace_back(64, 1);
    m.patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    m.instruments.push_back(XmTestFlatInstrument(1000, 10000));
    XmTestSong s(m);
    ASSERT_TRUE(s.StartRender());
    std::vector<int16_t> out = s.Render(2);
    // Volume 127 at panning 128: both targets 63; the ramp from 0 takes 128 frames.
    int16_t steady = int16_t(std::lrint(10000.0f * 63 / 255));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 200], steady);
    EXPECT_EQ(out[2 * 200 + 1], steady);
    EXPECT_EQ(XmBlockInfos[0].position, 0);
    // Each chunk between ticks adds its truncated milliseconds: 20 + 0 + 19 + 0.
    EXPECT_EQ(XmBlockInfos[1].elapsedMilliseconds, 39);
    XmStop();
}

} // namespace
