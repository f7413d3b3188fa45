// The show's song as composed from assets/song: the shape the demo's timeline hangs on.
#include "XmcSongText.h"
#include "XmcTimeline.h"

#include <gtest/gtest.h>

namespace {

class Song : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_EQ(XmcReadSong(KV_SONG_DIR, module_, instruments_, error), 0) << error;
        for (XmcInstrumentText& t : instruments_) {
            ASSERT_EQ(XmcSynthesize(t.patch, t.instrument.samples[0]), 0) << t.instrument.name;
            module_.instruments.push_back(t.instrument);
        }
    }
    static XmcModule module_;
    static std::vector<XmcInstrumentText> instruments_;
};
XmcModule Song::module_;
std::vector<XmcInstrumentText> Song::instruments_;

TEST_F(Song, StartsAsTheShowExpects)
{
    EXPECT_EQ(module_.orders.size(), 12u);
    EXPECT_EQ(module_.restart, 0);
    EXPECT_EQ(module_.speed, 7);
    EXPECT_TRUE(module_.linear);
    EXPECT_EQ(module_.channels, 17);
}

// The show cuts from its first camera to the second at frame 360 of its 30 fps clock, on
// the drop; its final picture stands from frame 1500 while the final hit rings.
TEST_F(Song, TimelineMeetsTheCutTheFadeAndTheRestart)
{
    const XmcTimeline t = XmcComputeTimeline(module_);
    for (size_t i = 1; i < t.entered.size(); ++i)
        EXPECT_GT(t.entered[i], t.entered[i - 1]) << "position " << i;
    EXPECT_NEAR(t.entered[2], 12.0, 1e-9);
    EXPECT_NEAR(t.entered[10], 50.0, 0.05);
    EXPECT_NEAR(t.entered[11], 51.8, 0.2);
    EXPECT_EQ(t.wrapPosition, 0);
    EXPECT_NEAR(t.wrapped, 53.6, 0.2);
}

// The song uses the module features real songs use, so the show exercises the player's
// loader and replayer on them.
TEST_F(Song, UsesTheFormatsFeatures)
{
    bool bits8 = false, bits16 = false, forward = false, pingpong = false, sustain = false, panningLoop = false,
         panningSustain = false,
         fadeout = false, vibrato = false, relative = false;
    for (const XmcInstrument& in : module_.instruments) {
        for (const XmcSample& s : in.samples) {
            bits8 |= s.bits == 8;
            bits16 |= s.bits == 16;
            forward |= s.loop == kXmcLoopForward;
            pingpong |= s.loop == kXmcLoopPingPong;
            relative |= s.relativeNote != 0;
        }
        sustain |= (in.volume.type & kXmcEnvSustain) != 0;
        panningLoop |= (in.panning.type & kXmcEnvLoop) != 0;
        panningSustain |= (in.panning.type & kXmcEnvSustain) != 0;
        fadeout |= in.fadeout != 0;
        vibrato |= in.vibratoDepth != 0;
    }
    EXPECT_TRUE(bits8 && bits16 && forward && pingpong && sustain && panningLoop && panningSustain && fadeout && vibrato
        && relative);
}

} // namespace
