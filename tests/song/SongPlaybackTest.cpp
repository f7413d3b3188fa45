// The show's song through the player exactly as the demo plays it: embedded module, memory
// stream, XmLoad, and the ring rendered block by block. Checks the moments the show's
// timeline hangs on, the restart and the level.
#include "../music/XmSeekCheck.h"

#include <XmMixer.h>
#include <XmOutput.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

namespace {

struct Pass {
    double entered[12];    // seconds at which each position is first heard
    double restarted = -1; // seconds at which position 11 gives way to 0
    int peak = 0;
    double sumSquares = 0;
    long long samples = 0;
    double tailSumSquares = 0;  // the last 250 ms before the restart
    long long tailSamples = 0;
    uint64_t hash = 14695981039346656037ull; // FNV-1a over every rendered sample
};

// Renders the song from its start for `seconds`, block by block.
Pass Render(double seconds)
{
    Pass pass;
    for (double& t : pass.entered)
        t = -1;
    XmInstallMemoryStream(kvSongModule, int32_t(kvSongModule_size));
    XmSong* song = XmLoad();
    EXPECT_NE(song, nullptr);
    if (!song)
        return pass;
    XmCurrentSong = song;
    EXPECT_TRUE(XmStartRender());
    const int blocks = int(seconds * XmRate / XmBlockFrames);
    std::vector<double> blockEnergy(size_t(blocks), 0);
    int last = 0;
    for (int b = 0; b < blocks; ++b) {
        const int32_t k = XmNextBlock.load();
        XmRenderBlock();
        const double end = double(b + 1) * XmBlockFrames / XmRate;
        const int position = XmBlockInfos[k].position;
        if (position < 12 && pass.entered[position] < 0)
            pass.entered[position] = end;
        if (last == 11 && position == 0 && pass.restarted < 0)
            pass.restarted = end;
        last = position;
        const int16_t* ring = XmOutputRing + size_t(k) * XmBlockFrames * 2;
        for (int i = 0; i < XmBlockFrames * 2; ++i) {
            pass.peak = std::max(pass.peak, std::abs(int(ring[i])));
            blockEnergy[size_t(b)] += double(ring[i]) * ring[i];
            pass.hash = (pass.hash ^ uint16_t(ring[i])) * 1099511628211ull;
        }
        if (pass.restarted < 0) {
            pass.sumSquares += blockEnergy[size_t(b)];
            pass.samples += XmBlockFrames * 2;
        }
    }
    const int restartBlock = int(pass.restarted * XmRate / XmBlockFrames) - 1;
    for (int b = std::max(0, restartBlock - 12); b < restartBlock && pass.restarted > 0; ++b) {
        pass.tailSumSquares += blockEnergy[size_t(b)];
        pass.tailSamples += XmBlockFrames * 2;
    }
    XmFree(song);
    return pass;
}

double Dbfs(double sumSquares, long long samples) { return 20 * std::log10(std::sqrt(sumSquares / samples) / 32768); }

TEST(SongPlayback, MeetsTheShowsMomentsAndStaysBelowClipping)
{
    const Pass pass = Render(56);
    for (int i = 0; i < 12; ++i)
        std::printf("position %2d heard from %6.2f s\n", i, pass.entered[i]);
    std::printf("back to 0 at %.2f s; peak %d (%.2f dBFS); loudness %.2f dBFS RMS; last 250 ms %.1f dBFS RMS\n",
        pass.restarted, pass.peak, 20 * std::log10(pass.peak / 32768.0), Dbfs(pass.sumSquares, pass.samples),
        Dbfs(pass.tailSumSquares, pass.tailSamples));

    for (int i = 1; i < 12; ++i)
        EXPECT_GT(pass.entered[i], pass.entered[i - 1]) << "position " << i;
    EXPECT_NEAR(pass.entered[11], 51.8, 0.2);
    EXPECT_NEAR(pass.restarted, 53.6, 0.2);
    // At most -1 dBFS: 32768 * 10^(-1/20).
    EXPECT_LE(pass.peak, 29204);
    // Loud enough to carry the show, and the final hit has died away before the restart.
    EXPECT_GT(Dbfs(pass.sumSquares, pass.samples), -22.0);
    EXPECT_LT(Dbfs(pass.tailSumSquares, pass.tailSamples), -45.0);
    // The song was composed against the player's own replay rules: its sound stays exactly
    // what it was when it was written, sample for sample. (Taken again once when a ramp's
    // volumes stopped being rounded where a block happens to split the ramp, which a seek
    // needs: 93 of its 4.9 million samples moved by one.)
    EXPECT_EQ(pass.hash, 0x8f7d3ef128728d5eull) << std::hex << pass.hash;
}

// The show's own song: a seek to any position (and into one) renders what a play from
// the start renders there.
TEST(SongPlayback, ASeekRendersWhatThePlayThroughRenders)
{
    XmInstallMemoryStream(kvSongModule, int32_t(kvSongModule_size));
    XmSong* song = XmLoad();
    ASSERT_NE(song, nullptr);
    XmCurrentSong = song;
    const XmPlayThrough through(2750); // 55 s of 20 ms blocks
    const std::pair<int32_t, int32_t> rows[] = {{1, 0}, {4, 0}, {6, 13}, {9, 7}, {11, 0}};
    for (auto [position, row] : rows) {
        const std::string what = "position " + std::to_string(position) + " row " + std::to_string(row);
        const int64_t frame = through.FrameOf(position, row);
        ASSERT_GE(frame, 0) << what;
        ASSERT_TRUE(XmStartRender());
        EXPECT_EQ(XmSeekRow(XmPlayingSong, position, row), frame) << what;
        through.ExpectSameFrom(frame, 50, what.c_str());
    }
    XmFree(song);
}

} // namespace
