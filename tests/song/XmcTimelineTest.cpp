// Position times worked out from a module's rows: speed, tempo, breaks, jumps and delays.
#include "XmcTimeline.h"

#include <gtest/gtest.h>

namespace {

// Orders 0 1 2 over three 4-row, one-channel patterns at speed 2, 125 BPM (882 frames a tick).
XmcModule ThreePositions()
{
    XmcModule m;
    m.channels = 1;
    m.speed = 2;
    m.bpm = 125;
    m.orders = {0, 1, 2};
    m.patterns.resize(3);
    for (XmcPattern& p : m.patterns) {
        p.rows = 4;
        p.cells.resize(4);
    }
    return m;
}

constexpr double kRow = 2 * 882 / 44100.0;

TEST(XmcTimeline, RowsSpeedsAndTempo)
{
    XmcModule m = ThreePositions();
    EXPECT_NEAR(XmcComputeTimeline(m).entered[2], 8 * kRow, 1e-9);
    EXPECT_NEAR(XmcComputeTimeline(m).wrapped, 12 * kRow, 1e-9);

    m.patterns[0].cells[1] = {0, 0, 0, 0xF, 3};     // speed 3 from row 1
    m.patterns[1].cells[0] = {0, 0, 0, 0xF, 140};   // 787 frames a tick from position 1
    const XmcTimeline t = XmcComputeTimeline(m);
    EXPECT_NEAR(t.entered[1], (2 * 882 + 3 * 3 * 882) / 44100.0, 1e-9);
    EXPECT_NEAR(t.entered[2] - t.entered[1], 4 * 3 * 787 / 44100.0, 1e-9);

    // Every row played, with its start, its tick and where it lies in the song.
    ASSERT_EQ(t.rows.size(), 12u);
    EXPECT_NEAR(t.rows[1].seconds, kRow, 1e-9);
    EXPECT_EQ(t.rows[1].ticks, 3);
    EXPECT_NEAR(t.rows[4].seconds, t.entered[1], 1e-9);
    EXPECT_NEAR(t.rows[4].tickSeconds, 787 / 44100.0, 1e-9);
    EXPECT_EQ(t.rows[6].position, 1);
    EXPECT_EQ(t.rows[6].pattern, 1);
    EXPECT_EQ(t.rows[6].row, 2);
}

TEST(XmcTimeline, BreaksJumpsAndDelays)
{
    XmcModule m = ThreePositions();
    m.patterns[0].cells[0] = {0, 0, 0, 0xE, 0xE2};  // the row lasts 1 + 2 times its speed
    m.patterns[0].cells[1] = {0, 0, 0, 0xD, 0x02};  // next position from its row 2
    m.patterns[1].cells[3] = {0, 0, 0, 0xB, 0x00};  // back to the start
    const XmcTimeline t = XmcComputeTimeline(m);
    EXPECT_NEAR(t.entered[1], 4 * kRow, 1e-9);
    EXPECT_NEAR(t.wrapped, 6 * kRow, 1e-9);
    EXPECT_EQ(t.wrapPosition, 0);
    EXPECT_LT(t.entered[2], 0);
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.rows[0].ticks, 6);
    EXPECT_EQ(t.rows[2].row, 2);
    EXPECT_EQ(t.rows[2].position, 1);

    m = ThreePositions();
    m.restart = 1;
    EXPECT_EQ(XmcComputeTimeline(m).wrapPosition, 1);
}

} // namespace
