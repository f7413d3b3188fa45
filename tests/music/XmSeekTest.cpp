#include "XmSeekCheck.h"
#include "XmTestSong.h"

#include <kvPlatform.h>
#include <kvWaveOut.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Effect numbers as stored (letters from A on count from 10).
enum : uint8_t {
    Arpeggio = 0x0, PortaUp = 0x1, TonePorta = 0x3, Vibrato = 0x4, Tremolo = 0x7, SampleOffset = 0x9,
    VolumeSlide = 0xA, PositionJump = 0xB, PatternBreak = 0xD, Extended = 0xE, SpeedTempo = 0xF,
    GlobalVolumeSlide = 0x11, KeyOff = 0x14, MultiRetrig = 0x1B,
};
constexpr uint8_t PatternLoopSet = 0x60, PatternDelay = 0xE0, NoteDelay = 0xD0;

// A looped wave of `frames` pseudo-random values: a voice a frame off sounds different.
XmTestSample NoiseSample(uint32_t frames, uint8_t loopType, uint32_t seed)
{
    XmTestSample s;
    for (uint32_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.pcm.push_back(int16_t(seed >> 17));
    }
    s.loopType = loopType;
    s.loopStart = frames / 4;
    s.loopLength = frames / 2;
    return s;
}

// Instrument 1: a forward loop with a volume envelope (sustain, loop) and fadeout, and
// auto-vibrato. Instrument 2: a ping-pong loop with a panning envelope.
void AddInstruments(XmTestModule& m)
{
    XmTestInstrument first;
    first.samples.push_back(NoiseSample(3001, 1, 7));
    first.volumeEnvelope.points = {{0, 64}, {6, 20}, {12, 50}, {30, 0}};
    first.volumeEnvelope.type = 1 | 2 | 4;
    first.volumeEnvelope.sustain = 2;
    first.volumeEnvelope.loopStart = 1;
    first.volumeEnvelope.loopEnd = 2;
    first.fadeout = 900;
    first.vibratoType = 1;
    first.vibratoSweep = 8;
    first.vibratoDepth = 6;
    first.vibratoRate = 20;
    XmTestInstrument second;
    second.samples.push_back(NoiseSample(1701, 2, 99));
    second.samples[0].relativeNote = -12;
    second.panningEnvelope.points = {{0, 0}, {10, 64}, {20, 32}};
    second.panningEnvelope.type = 1;
    m.instruments = {first, second};
}

// Notes with effects on every channel, so that voices, ramps and memories run all along.
void FillNotes(XmTestPattern& p, int seed)
{
    const XmTestCell cells[] = {
        {49, 1, 0x40, 0, 0},         {0, 0, 0, Vibrato, 0x46},      {61, 2, 0, Tremolo, 0x38},
        {0, 0, 0x75, VolumeSlide, 0x02}, {56, 1, 0, Arpeggio, 0x37}, {0, 0, 0, PortaUp, 0x05},
        {97, 0, 0, 0, 0},            {44, 2, 0, SampleOffset, 0x03}, {52, 0, 0, TonePorta, 0x10},
        {0, 0, 0, MultiRetrig, 0x83}, {47, 1, 0, Extended, NoteDelay | 2}, {0, 0, 0, KeyOff, 0},
        {0, 0, 0xC4, GlobalVolumeSlide, 0x01},
    };
    const int count = int(sizeof cells / sizeof cells[0]);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.channels; ++c)
            if ((r + c + seed) % 3 != 1)
                p.At(r, c) = cells[(r * 5 + c * 3 + seed) % count];
}

XmTestModule BaseModule(int patterns, int rows)
{
    XmTestModule m;
    m.channels = 4;
    m.speed = 5;
    m.bpm = 130;
    for (int i = 0; i < patterns; ++i) {
        m.patterns.emplace_back(uint16_t(rows), 4);
        FillNotes(m.patterns.back(), i);
    }
    AddInstruments(m);
    return m;
}

XmTestModule PatternLoops()
{
    XmTestModule m = BaseModule(2, 16);
    m.orders = {0, 1, 0};
    m.patterns[0].At(2, 3) = {0, 0, 0, Extended, PatternLoopSet};
    m.patterns[0].At(5, 3) = {0, 0, 0, Extended, PatternLoopSet | 3};
    m.patterns[1].At(8, 3) = {0, 0, 0, Extended, PatternLoopSet};
    m.patterns[1].At(9, 3) = {0, 0, 0, Extended, PatternLoopSet | 2};
    return m;
}

XmTestModule BreaksAndJumps()
{
    XmTestModule m = BaseModule(3, 16);
    m.orders = {0, 1, 2, 1, 0};
    m.patterns[0].At(4, 3) = {0, 0, 0, PatternBreak, 0x08};
    m.patterns[1].At(12, 3) = {0, 0, 0, PositionJump, 0x02};
    m.patterns[2].At(3, 3) = {0, 0, 0, PatternBreak, 0x15};
    return m;
}

XmTestModule TempoChanges()
{
    XmTestModule m = BaseModule(2, 16);
    m.orders = {0, 1};
    m.patterns[0].At(1, 3) = {0, 0, 0, SpeedTempo, 0x03};
    m.patterns[0].At(3, 3) = {0, 0, 0, SpeedTempo, 0x90};
    m.patterns[0].At(5, 3) = {0, 0, 0, Extended, PatternDelay | 2};
    m.patterns[1].At(0, 3) = {0, 0, 0, SpeedTempo, 0x07};
    m.patterns[1].At(6, 3) = {0, 0, 0, SpeedTempo, 0x40};
    return m;
}

struct SeekCase {
    const char* name;
    XmTestModule (*module)();
    std::vector<std::pair<int32_t, int32_t>> rows; // (position, row) seeks
    uint32_t rules = XmDesignRules;
};

// Each case seeks to its rows (first reached after loops, breaks and tempo changes) and to
// frames inside ticks and ramps, and hears the play-through's samples from there.
TEST(XmSeek, RendersAfterASeekExactlyWhatAPlayThroughRenders)
{
    const SeekCase cases[] = {
        {"pattern loops", PatternLoops, {{0, 0}, {0, 4}, {0, 6}, {1, 9}, {1, 15}, {2, 3}}},
        {"breaks and jumps", BreaksAndJumps, {{0, 3}, {1, 8}, {1, 11}, {2, 0}, {3, 15}, {4, 3}}},
        {"tempo changes", TempoChanges, {{0, 2}, {0, 5}, {0, 6}, {1, 1}, {1, 7}}},
        {"trackers' rules", BreaksAndJumps, {{1, 8}, {2, 0}, {4, 3}}, XmTrackerRules},
    };
    for (const SeekCase& c : cases) {
        XmTestSong song(c.module());
        ASSERT_NE(song.song, nullptr) << c.name;
        XmSetReplayRules(song.song, c.rules);
        XmCurrentSong = song.song;
        const XmPlayThrough through(700);
        for (auto [position, row] : c.rows) {
            std::string what = std::string(c.name) + ", position " + std::to_string(position) + " row " +
                               std::to_string(row);
            int64_t expected = through.FrameOf(position, row);
            ASSERT_GE(expected, 0) << what << ": the play-through never gets there";
            ASSERT_TRUE(XmStartRender());
            EXPECT_EQ(XmSeekRow(XmPlayingSong, position, row), expected) << what;
            through.ExpectSameFrom(expected, 40, what.c_str());
            // A frame inside a tick and inside the ramps the row tick starts.
            ASSERT_TRUE(XmStartRender(expected + 61));
            through.ExpectSameFrom(expected + 61, 20, (what + ", 61 frames on").c_str());
        }
        XmStop();
    }
}

TEST(XmSeek, ARowTheSongNeverPlaysIsNotFound)
{
    XmTestModule m = BaseModule(3, 8);
    m.orders = {0, 1, 2};
    m.patterns[0].At(7, 0) = {0, 0, 0, PositionJump, 0x02};
    XmTestSong song(m);
    ASSERT_TRUE(song.StartRender());
    const std::pair<int32_t, int32_t> never[] = {{1, 0}, {3, 0}, {0, 8}, {-1, 0}, {0, -1}};
    for (auto [position, row] : never) {
        EXPECT_EQ(XmSeekRow(XmPlayingSong, position, row), -1) << position << ":" << row;
        EXPECT_EQ(XmPlayingSong->songFrame, 0);
    }
    EXPECT_GT(XmSeekRow(XmPlayingSong, 2, 3), 0);
    XmStop();
}

TEST(XmSeek, BlockPositionsAreTheRecordsOfARender)
{
    XmTestSong song(BreaksAndJumps());
    ASSERT_TRUE(song.StartRender());
    std::vector<uint8_t> records;
    for (int b = 0; b < 400; ++b) {
        records.push_back(0);
        int32_t block = XmNextBlock.load();
        XmRenderBlock();
        records.back() = XmBlockInfos[block].position;
    }
    std::vector<uint8_t> positions(records.size());
    XmBlockPositions(XmPlayingSong, XmBlockFrames, int32_t(positions.size()), positions.data());
    EXPECT_EQ(positions, records);
    XmStop();
}

// The loop comes round from its last position to row 0 of its first (which the song's
// order would play later, from another state): after one ramp of
// crossfade, the samples are the play-through's from that row on.
TEST(XmSeek, ALoopOfPositionsPlaysItsFirstPositionAgain)
{
    XmTestSong song(PatternLoops());
    XmCurrentSong = song.song;
    const XmPlayThrough through(700);
    const int64_t loopStart = through.FrameOf(0, 0);
    const int64_t loopEnd = through.FrameOf(2, 0);
    ASSERT_TRUE(XmStartRender());
    XmSetLoop(0, 1);
    const int64_t round = loopEnd - loopStart;
    const int endBlock = int((loopEnd + 2 * round) / XmBlockFrames);
    std::vector<int16_t> looped = XmPlayThrough::RenderBlocks(endBlock + 2);
    XmSetLoop(-1, 0);
    XmStop();
    const size_t jump = size_t(loopEnd) * 2;
    EXPECT_TRUE(std::equal(looped.begin(), looped.begin() + long(jump), through.pcm.begin()))
        << "before the loop comes round, the song plays as without a loop";
    // The first round finds the loop's start by a seek, the second restores it.
    const size_t settled = size_t(XmRampLength) * 2;
    for (int k = 0; k < 2; ++k) {
        const size_t from = size_t(loopEnd + k * round) * 2 + settled;
        EXPECT_TRUE(std::equal(looped.begin() + long(from), looped.begin() + long(from + size_t(round - XmRampLength) * 2),
                               through.pcm.begin() + long(size_t(loopStart) * 2 + settled)))
            << "one ramp into round " << k + 2 << ", the song plays from the loop's start";
    }
}

// Seeks, pauses and loops asked for from the main thread while the output thread plays in
// real time (the silent device): no race (run under TSan), and the song always stands
// where the last request put it once the thread has had its poll.
TEST(XmSeek, RequestsWhileTheOutputThreadPlays)
{
    XmTestSong song(BreaksAndJumps());
    XmCurrentSong = song.song;
    ASSERT_TRUE(XmStartRender());
    const int64_t target = XmSeekRow(XmPlayingSong, 4, 3);
    ASSERT_GT(target, 0);
    kvWaveOutSelect(kvWaveOutBackend::Silent, nullptr);
    ASSERT_TRUE(XmStart());
    for (int i = 0; i < 60; ++i) {
        switch (i % 5) {
        case 0: XmSeekPlaying(i % 3, (i * 7) % 16); break;
        case 1: XmSeekPlayingFrame(int64_t(i) * 9000); break;
        case 2: XmSetPaused(i % 2 == 0); break;
        case 3: XmSetLoop(i % 4 == 0 ? -1 : 1, 2); break;
        default: (void)XmGetPlayingFrame(); break;
        }
        kvPlatformSleep(2);
    }
    XmSetPaused(false);
    XmSetLoop(-1, 0);
    XmSeekPlaying(4, 3);
    bool heard = false;
    for (int wait = 0; wait < 300 && !heard; ++wait) {
        kvPlatformSleep(10);
        heard = XmGetPlayingPosition() == 4 && XmGetPlayingFrame() >= target;
    }
    EXPECT_TRUE(heard) << "the last seek is heard within three seconds";
    XmStop();
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
}

} // namespace
