#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <XmReplayer.h>

namespace {

// A one-channel song whose rows the test fills; instrument 1 is a looped flat sample.
struct XmReplayFixture : ::testing::Test {
    XmTestModule module;

    XmReplayFixture()
    {
        module.patterns.emplace_back(8, 1);
        module.instruments.push_back(XmTestFlatInstrument(1000));
    }
    XmTestCell& Cell(int row, int pattern = 0) { return module.patterns[pattern].At(row, 0); }
};

// Runs ticks and records (position, row) at each tick 0.
std::vector<std::pair<int, int>> RowsPlayed(XmSong* song, int ticks)
{
    std::vector<std::pair<int, int>> rows;
    for (int t = 0; t < ticks; ++t) {
        bool rowTick = song->tick == 0;
        XmTick(song);
        if (rowTick)
            rows.push_back({song->position, song->row});
    }
    return rows;
}

TEST(XmSetBpm, TickLengthsFromTempo)
{
    XmSong song{};
    const std::pair<int, int> cases[] = {{125, 882}, {140, 787}, {32, 3445}, {255, 432}};
    for (auto [bpm, frames] : cases) {
        XmSetBpm(&song, bpm);
        EXPECT_EQ(song.tickLength, frames) << bpm;
        EXPECT_EQ(song.bpm, bpm);
    }
}

TEST_F(XmReplayFixture, SpeedAndTempoEffectsSetTheTickLengthAtTheirRow)
{
    Cell(0) = {0, 0, 0, 0x0F, 0x8C};
    Cell(1) = {0, 0, 0, 0x0F, 0x03};
    XmTestSong s(module);
    ASSERT_TRUE(s.StartRender());
    EXPECT_EQ(s.song->tickLength, 882);
    XmTick(s.song);
    EXPECT_EQ(s.song->tickLength, 787);
    EXPECT_EQ(s.song->speed, 6);
    auto rows = RowsPlayed(s.song, 5 + 3 + 3 + 1);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}}));
}

TEST_F(XmReplayFixture, PatternDelayStretchesTheRowAndEffectsKeepRunning)
{
    module.speed = 7;
    Cell(0) = {49, 1, 0, 0x0E, 0xE2};
    Cell(1) = {0, 0, 0, 0x0A, 0x01}; // volume slide down on every non-zero tick
    Cell(1 + 0).effect = 0x0E;
    XmTestSong s(module);
    ASSERT_TRUE(s.StartRender());
    int ticksOfRow0 = 0;
    do {
        XmTick(s.song);
        ++ticksOfRow0;
    } while (s.song->tick != 0);
    EXPECT_EQ(ticksOfRow0, 21);
}

TEST_F(XmReplayFixture, SpeedZeroMakesEveryTickARowTick)
{
    Cell(0) = {0, 0, 0, 0x0F, 0x00};
    XmTestSong s(module);
    ASSERT_TRUE(s.StartRender());
    auto rows = RowsPlayed(s.song, 4);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

TEST(XmReplay, JumpsBreaksAndTheRestartPosition)
{
    XmTestModule m;
    m.channels = 2;
    m.speed = 1;
    m.orders = {0, 1, 2};
    m.restart = 1;
    for (int p = 0; p < 3; ++p)
        m.patterns.emplace_back(4, 2);
    m.patterns[0].At(1, 0) = {0, 0, 0, 0x0B, 0x05};   // B beyond the song: position 0
    m.patterns[0].At(1, 1) = {0, 0, 0, 0x0D, 0x02};   // D after B keeps B's position, sets the row
    m.patterns[0].At(3, 0) = {0, 0, 0, 0x0B, 0x02};
    m.patterns[2].At(0, 1) = {0, 0, 0, 0x0D, 0x03};   // D on the last position: position 0
    m.patterns[1].At(2, 1) = {0, 0, 0, 0x0D, 0x70};   // row 70 is above 63: row 0
    XmTestSong s(m);
    ASSERT_TRUE(s.StartRender());
    using Rows = std::vector<std::pair<int, int>>;
    EXPECT_EQ(RowsPlayed(s.song, 7), (Rows{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {0, 3}, {2, 0}}));

    // Without jumps, the last position continues at the restart position.
    s.song->patterns[0].cells[3 * 2].effect = 0;
    s.song->patterns[2].cells[1].effect = 0;
    ASSERT_TRUE(s.StartRender());
    Rows rows = RowsPlayed(s.song, 12);
    EXPECT_EQ(rows, (Rows{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3},
                          {1, 0}}));
}

TEST(XmReplay, ARowBeyondThePatternPlaysRowZero)
{
    XmTestModule m;
    m.speed = 1;
    m.orders = {0, 1};
    m.patterns.emplace_back(4, 1);
    m.patterns.emplace_back(4, 1);
    m.patterns[0].At(0, 0) = {0, 0, 0, 0x0D, 0x20}; // row 20 of a 4-row pattern
    XmTestSong s(m);
    ASSERT_TRUE(s.StartRender());
    using Rows = std::vector<std::pair<int, int>>;
    EXPECT_EQ(RowsPlayed(s.song, 3), (Rows{{0, 0}, {1, 0}, {1, 1}}));
}

TEST(XmReplay, PatternLoopRepeatsFromTheLoopRow)
{
    XmTestModule m;
    m.speed = 1;
    m.patterns.emplace_back(4, 1);
    m.patterns[0].At(1, 0) = {0, 0, 0, 0x0E, 0x60};
    m.patterns[0].At(2, 0) = {0, 0, 0, 0x0E, 0x62};
    XmTestSong s(m);
    ASSERT_TRUE(s.StartRender());
    std::vector<int> rows;
    for (auto [position, row] : RowsPlayed(s.song, 9))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 2, 1, 2, 3, 0}));
}

} // namespace
