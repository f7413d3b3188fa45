// The song of a show: the embedded song plays by the design rules it was composed against,
// a song named with --song by the trackers' rules, and a show without a song plays a
// silent module whose position never moves the timeline.
#include "kvDemo.h"

#include "kvcClock.h"
#include "kvcScene.h"

#include "XmOutput.h"
#include "XmReplayer.h"
#include "XmSong.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

kvDemoOptions Offscreen()
{
    kvDemoOptions options;
    options.offscreen = true;
    options.sound = false;
    options.frames = 0;
    return options;
}

uint32_t RulesPlayed(const kvDemoOptions& options, kvShowData show)
{
    setenv("KV_WAVEOUT", "none", 1);
    kvDemo demo(options, std::move(show));
    EXPECT_EQ(demo.SetUp(), 0);
    const uint32_t rules = XmCurrentSong ? XmCurrentSong->replayRules : ~0u;
    demo.ShutDown();
    return rules;
}

} // namespace

TEST(kvShowSong, TheEmbeddedSongKeepsTheDesignRulesAndANamedOneTakesTheTrackers)
{
    EXPECT_EQ(RulesPlayed(Offscreen(), kvEmbeddedShowData()), XmDesignRules);
    kvDemoOptions named = Offscreen();
    named.songPath = "song.xm";
    EXPECT_EQ(RulesPlayed(named, kvEmbeddedShowData()), XmTrackerRules);
}

TEST(kvShowSong, AShowWithoutASongRunsOnItsClockAndLoops)
{
    setenv("KV_WAVEOUT", "none", 1);
    kvShowData show = kvEmbeddedShowData();
    show.song = {};
    kvDemo demo(Offscreen(), std::move(show));
    ASSERT_EQ(demo.SetUp(), 0);
    ASSERT_NE(XmCurrentSong, nullptr); // the silent module
    kvcClock* clock = demo.Scene()->clocks[0];
    EXPECT_EQ(clock->afterMode, kvClockLoop);
    // Past the clock's end the frame wraps to its start instead of holding.
    for (float seconds = 0; seconds < (clock->end + 15) / clock->framesPerSecond; seconds += 0.5f)
        demo.Timeline().Advance(XmGetPlayingPosition(), 0.5f);
    EXPECT_LT(clock->currentFrame, 30);
    demo.ShutDown();
}
