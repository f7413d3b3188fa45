#include "XmTempFile.h"
#include "XmTestSong.h"

#include <XmSeek.h>

#include <gtest/gtest.h>

#include <kvWaveOut.h>
#include <kvPlatform.h>
#include <kvProcess.h>

#include "../support/kvSettledThreadCount.h"

#include <atomic>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Three positions of eight rows with notes on a looped saw, so that every block differs.
XmTestModule ThreePositionSong()
{
    XmTestModule m;
    m.channels = 2;
    m.speed = 3;
    m.orders = {0, 1, 2};
    for (int p = 0; p < 3; ++p) {
        m.patterns.emplace_back(8, 2);
        for (int r = 0; r < 8; r += 2)
            m.patterns[p].At(r, r % 4 ? 1 : 0) = {uint8_t(37 + 5 * p + r), 1, 0, 0, 0};
    }
    XmTestInstrument in;
    XmTestSample saw;
    for (int i = 0; i < 64; ++i)
        saw.pcm.push_back(int16_t(i * 800 - 25600));
    saw.loopType = 1;
    saw.loopLength = 64;
    in.samples.push_back(saw);
    m.instruments.push_back(in);
    return m;
}

struct XmOffline {
    std::vector<int16_t> pcm;
    std::vector<XmBlockInfo> records;  // one per block rendered, in order
};

XmOffline RenderOffline(XmTestSong& song, int blocks)
{
    XmOffline result;
    EXPECT_TRUE(song.StartRender());
    for (int b = 0; b < blocks; ++b) {
        int32_t block = XmNextBlock.load();
        std::vector<int16_t> pcm = song.Render(1);
        result.pcm.insert(result.pcm.end(), pcm.begin(), pcm.end());
        result.records.push_back(XmBlockInfos[block]);
    }
    XmStop();
    return result;
}

std::vector<int16_t> ReadWav(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44)
        return {};
    uint32_t dataBytes = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24;
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 44100);
    std::vector<int16_t> pcm((bytes.size() - 44) / 2);
    std::memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
    return pcm;
}

struct XmOutputFixture : ::testing::Test {
    std::string path = XmTempPath(std::string("capture_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
    XmTestSong song{ThreePositionSong()};

    XmOutputFixture() { kvWaveOutSelect(kvWaveOutBackend::Capture, path.c_str()); }
    ~XmOutputFixture() override
    {
        XmStop();
        if (XmMute.load())
            XmSetMute();
        kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
        std::remove(path.c_str());
    }
    bool Start()
    {
        XmCurrentSong = song.song;
        return XmStart();
    }
};

TEST_F(XmOutputFixture, CaptureHearsExactlyWhatTheRendererMade)
{
    const int blocks = 250;
    XmOffline reference = RenderOffline(song, blocks);
    ASSERT_TRUE(Start());
    // Right after the start the whole ring is rendered, and block 0 is being heard.
    EXPECT_EQ(XmGetPlayingPosition(), reference.records[0].position);
    const uint32_t frameStep = 735; // one frame of a 60 Hz show
    uint32_t heard = 0;
    while (heard + frameStep <= uint32_t(blocks - 1) * 884) {
        ASSERT_TRUE(XmCaptureAdvance(frameStep));
        heard += frameStep;
        ASSERT_EQ(XmGetPlayingPosition(), reference.records[heard / 884].position) << heard;
    }
    // The ring before the start, then one block each time the device left one; none late.
    XmOutputStats stats = XmGetOutputStats();
    EXPECT_EQ(stats.blocksRendered, 100 + heard / 884);
    EXPECT_EQ(stats.blocksLate, 0u);
    XmStop();
    std::vector<int16_t> captured = ReadWav(path);
    ASSERT_EQ(captured.size(), size_t(heard) * 2);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), reference.pcm.begin()));
    // The song moved through its positions (and back to 0) while it was heard.
    // (Each position lasts 8 rows x 3 ticks x 882 frames, about 24 blocks.)
    EXPECT_EQ(reference.records[30].position, 1);
    EXPECT_EQ(reference.records[50].position, 2);
    EXPECT_EQ(reference.records[80].position, 0);
}

// A seek asked for while the song plays is heard two blocks after the block being heard
// (when the thread next polls): one ramp of crossfade from the sound the ring held, then
// exactly the song from the row sought.
TEST_F(XmOutputFixture, ASeekWhilePlayingIsTheSongFromThereAfterOneRamp)
{
    const XmOffline reference = RenderOffline(song, 250);
    ASSERT_TRUE(song.StartRender());
    const int64_t target = XmSeekRow(XmPlayingSong, 2, 0);
    XmStop();
    ASSERT_GT(target, 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(XmCaptureAdvance(10 * 884));
    XmSeekPlaying(2, 0);
    // Block by block: the capture device plays what the ring holds at the moment it advances.
    for (int b = 0; b < 40; ++b)
        ASSERT_TRUE(XmCaptureAdvance(884));
    XmStop();
    const std::vector<int16_t> captured = ReadWav(path);
    ASSERT_EQ(captured.size(), size_t(50 * 884) * 2);
    // The thread polls after the first advance or after the second: from block 12 or 13 on.
    bool found = false;
    for (size_t jump : {size_t(12 * 884), size_t(13 * 884)}) {
        const size_t ramp = size_t(XmRampLength);
        const bool before = std::equal(captured.begin(), captured.begin() + long(jump * 2), reference.pcm.begin());
        const bool after = std::equal(captured.begin() + long((jump + ramp) * 2), captured.end(),
                                      reference.pcm.begin() + long((size_t(target) + ramp) * 2));
        found = found || (before && after);
    }
    EXPECT_TRUE(found) << "the song as it was up to the jump, the song from position 2 one ramp after it";
}

TEST_F(XmOutputFixture, PositionLagsTheReplayerByTheRing)
{
    ASSERT_TRUE(Start());
    // The replayer is already a whole ring (100 blocks, four positions of about 24 blocks)
    // ahead of what is heard; position 1 is heard from frame 21168 (block 23) on.
    EXPECT_EQ(XmPlayingSong->position, 1);
    EXPECT_EQ(XmGetPlayingPosition(), 0);
    ASSERT_TRUE(XmCaptureAdvance(22 * 884));
    EXPECT_EQ(XmGetPlayingPosition(), 0);
    ASSERT_TRUE(XmCaptureAdvance(2 * 884));
    EXPECT_EQ(XmGetPlayingPosition(), 1);
}

TEST_F(XmOutputFixture, MutingTwiceRestoresTheSoundExactly)
{
    XmOffline reference = RenderOffline(song, 200);
    ASSERT_TRUE(Start());
    const uint32_t a = 30000, b = 20000, c = 60000;
    ASSERT_TRUE(XmCaptureAdvance(a));
    XmSetMute();
    ASSERT_TRUE(XmCaptureAdvance(b));
    EXPECT_EQ(XmGetPlayingPosition(), reference.records[(a + b) / 884].position);
    XmSetMute();
    ASSERT_TRUE(XmCaptureAdvance(c));
    XmStop();
    std::vector<int16_t> captured = ReadWav(path);
    ASSERT_EQ(captured.size(), size_t(a + b + c) * 2);
    EXPECT_TRUE(std::equal(captured.begin(), captured.begin() + 2 * a, reference.pcm.begin()));
    EXPECT_TRUE(std::all_of(captured.begin() + 2 * a, captured.begin() + 2 * (a + b), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(captured.begin() + 2 * (a + b), captured.end(), reference.pcm.begin() + 2 * (a + b)));
}

TEST_F(XmOutputFixture, SoundOffBeforeTheStartKeepsTheTiming)
{
    XmOffline reference = RenderOffline(song, 200);
    XmSetMute();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(XmCaptureAdvance(150 * 884));
    EXPECT_EQ(XmGetPlayingPosition(), reference.records[150].position);
    XmStop();
    std::vector<int16_t> captured = ReadWav(path);
    ASSERT_EQ(captured.size(), size_t(150 * 884) * 2);
    EXPECT_TRUE(std::all_of(captured.begin(), captured.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(XmOutputFixture, StartTwiceAndStopLeaveOneThreadOrNone)
{
    int before = kvSettledThreadCount();
    EXPECT_TRUE(XmStop());
    EXPECT_EQ(kvProcessThreadCount(), before);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Start());
    EXPECT_EQ(kvProcessThreadCount(), before + 1);
    ASSERT_TRUE(XmCaptureAdvance(5000));
    EXPECT_TRUE(XmStop());
    EXPECT_TRUE(XmStop());
    EXPECT_EQ(kvProcessThreadCount(), before);
    EXPECT_EQ(XmGetPlayingPosition(), 0);
    // The second start rewrote the capture from the song's beginning.
    XmOffline reference = RenderOffline(song, 10);
    std::vector<int16_t> captured = ReadWav(path);
    ASSERT_EQ(captured.size(), 10000u);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), reference.pcm.begin()));
}

TEST_F(XmOutputFixture, FreeingThePlayingSongStopsPlayback)
{
    ASSERT_TRUE(Start());
    int before = kvProcessThreadCount();
    XmFree(song.song);
    song.song = nullptr;
    EXPECT_EQ(kvProcessThreadCount(), before - 1);
    EXPECT_EQ(XmCurrentSong, nullptr);
    EXPECT_EQ(XmPlayingSong, nullptr);
    EXPECT_EQ(XmGetPlayingPosition(), 0);
}

TEST_F(XmOutputFixture, NoDeviceNoSongOrNoStreamMeansNoStart)
{
    kvWaveOutSelect(kvWaveOutBackend::None, nullptr);
    EXPECT_FALSE(Start());
    EXPECT_EQ(XmGetPlayingPosition(), 0);
    EXPECT_FALSE(XmCaptureAdvance(100));
    XmStop();

    kvWaveOutSelect(kvWaveOutBackend::Capture, path.c_str());
    XmCurrentSong = nullptr;
    EXPECT_FALSE(XmStart());
    XmStreamCallbacks saved = XmStream;
    XmStream = {};
    EXPECT_FALSE(Start());
    XmStream = saved;
    EXPECT_TRUE(Start());
}

// 64 positions of two rows at speed 1: a position lasts 1764 frames (two blocks), so the
// ring holds 50 positions and a record read a lap early is 50 positions ahead.
XmTestModule ManyPositionSong()
{
    XmTestModule m;
    m.speed = 1;
    m.orders.clear();
    for (int p = 0; p < 64; ++p)
        m.orders.push_back(uint8_t(p));
    for (int p = 0; p < 64; ++p) {
        m.patterns.emplace_back(2, 1);
        m.patterns[p].At(0, 0) = {uint8_t(25 + p % 48), 1, 0, 0, 0};
    }
    m.instruments.push_back(XmTestFlatInstrument(64, 9000));
    return m;
}

// Renders block after block as the output thread does when it catches up, each after the
// poller has asked twice since the last one: between two queries at most one block is
// rendered, so the heard position may stay or move on by one, never jump.
struct XmPacedRenderer {
    std::atomic<uint64_t> polls{0};
    std::atomic<bool> done{false};
    int blocks = 0;

    static void Run(void* argument)
    {
        auto* self = static_cast<XmPacedRenderer*>(argument);
        for (int b = 0; b < self->blocks; ++b) {
            XmRenderBlock();
            uint64_t seen = self->polls.load();
            while (self->polls.load() < seen + 2)
                kvPlatformSleep(0);
        }
        self->done.store(true);
    }
};

TEST(XmPlayingPosition, NeverRunsAheadWhileBlocksAreRendered)
{
    XmTestSong song(ManyPositionSong());
    ASSERT_TRUE(song.StartRender());
    XmPacedRenderer renderer;
    renderer.blocks = 2000;
    kvThread* thread = kvThreadStart(XmPacedRenderer::Run, &renderer, kvThreadPriority::Normal);
    ASSERT_NE(thread, nullptr);
    int last = XmGetPlayingPosition();
    int excursions = 0, moves = 0;
    while (!renderer.done.load()) {
        int now = XmGetPlayingPosition();
        int ahead = (now - last + 64) % 64;
        excursions += ahead > 1;
        moves += ahead == 1;
        last = now;
        renderer.polls.fetch_add(1);
    }
    kvThreadJoin(thread);
    XmStop();
    EXPECT_EQ(excursions, 0);
    EXPECT_GE(moves, 900); // 2000 blocks, two per position
}

#if defined(__SANITIZE_THREAD__)
constexpr bool XmThreadSanitizer = true;
#else
constexpr bool XmThreadSanitizer = false;
#endif

// Holds the output thread up for longer than the ring lasts, once, when armed.
std::atomic<bool> XmStallArmed;

void XmStallingTick(XmSong* song)
{
    if (XmStallArmed.exchange(false))
        kvPlatformSleep(2100);
    XmTick(song);
}

TEST(XmOutputStats, AThreadHeldUpForMoreThanTheRingRendersLateBlocks)
{
    // A late block is written while the device may be reading it: that is what late means,
    // and ThreadSanitizer rightly calls it a race.
    if (XmThreadSanitizer)
        GTEST_SKIP() << "races by design";
    // SDL's dummy driver plays at real-time pace without sound hardware; builds without
    // such a device skip.
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
    kvProcessSetEnvironment("SDL_AUDIODRIVER", "dummy");
    XmTestSong song(ManyPositionSong());
    song.song->tickHandler = XmStallingTick;
    XmCurrentSong = song.song;
    bool started = XmStart();
    kvProcessSetEnvironment("SDL_AUDIODRIVER", nullptr);
    if (!started)
        GTEST_SKIP() << "no sound device";
    kvPlatformSleep(300);
    XmOutputStats before = XmGetOutputStats();
    EXPECT_GT(before.blocksRendered, 100u);
    EXPECT_EQ(before.blocksLate, 0u);
    XmStallArmed.store(true);
    // The device goes on through the whole ring while the thread sleeps and plays a lap of
    // old sound before the thread, rendering each block as the device leaves it, is a ring
    // ahead again (about 4.2 s after the stall began). Then blocks are rendered and none is
    // late any more.
    XmOutputStats last = XmGetOutputStats();
    bool recovered = false;
    for (int wait = 0; wait < 40 && !recovered; ++wait) {
        kvPlatformSleep(400);
        XmOutputStats now = XmGetOutputStats();
        recovered = now.blocksLate == last.blocksLate && now.blocksLate > 0 &&
                    now.blocksRendered >= last.blocksRendered + 10;
        last = now;
    }
    XmStop();
    EXPECT_TRUE(recovered);
    EXPECT_GE(last.blocksLate, 50u);
    EXPECT_LE(last.blocksLate, 2u * XmBlockCount);
}

TEST(XmWaveOut, BackEndComesFromTheEnvironmentUnlessChosen)
{
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
    kvProcessSetEnvironment("KV_WAVEOUT", "none");
    EXPECT_EQ(kvWaveOutCurrentBackend(), kvWaveOutBackend::None);
    EXPECT_EQ(kvWaveOutOpen(44100), nullptr);
    kvProcessSetEnvironment("KV_WAVEOUT", "capture");
    EXPECT_EQ(kvWaveOutCurrentBackend(), kvWaveOutBackend::Capture);
    kvWaveOutSelect(kvWaveOutBackend::None, nullptr);
    EXPECT_EQ(kvWaveOutCurrentBackend(), kvWaveOutBackend::None);
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
    kvProcessSetEnvironment("KV_WAVEOUT", nullptr);
}

TEST(XmWaveOut, CapturePositionCountsAcrossLoops)
{
    std::string path = XmTempPath("capture_loop.wav");
    kvWaveOutSelect(kvWaveOutBackend::Capture, path.c_str());
    kvWaveOut* device = kvWaveOutOpen(44100);
    ASSERT_NE(device, nullptr);
    int16_t ring[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kvWaveOutLoop(device, ring, sizeof ring);
    EXPECT_EQ(kvWaveOutPosition(device), 0u);
    EXPECT_TRUE(kvWaveOutCaptureAdvance(device, 12));
    EXPECT_TRUE(kvWaveOutCaptureAdvance(device, 12));
    EXPECT_EQ(kvWaveOutPosition(device), 24u);
    kvWaveOutReset(device);
    kvWaveOutClose(device);
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
    std::vector<int16_t> pcm = ReadWav(path);
    EXPECT_EQ(pcm, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}));
    std::remove(path.c_str());
}

} // namespace
