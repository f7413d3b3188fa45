/*
 * Checks how module bytes become an XmSong: which values are kept, clamped or dropped, and which
 * modules are refused. Most tests fill an XmTestModule, load it through XmTestSong and compare the
 * song's fields; a null song means the load was refused. Where the damage cannot be described by
 * the module's fields, a test calls Build, edits the bytes and passes those instead. XmStream and
 * XmCurrentSong are global, so the tests that touch them directly depend on the order of
 * installing, loading and restoring.
 */
#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <XmReplayer.h>

namespace {

// Wraps the sample in the smallest module used here: one pattern of 4 rows and 1 channel, and one
// instrument. Callers that need a second sample append it to instruments[0] before building.
XmTestModule OneSampleModule(XmTestSample sample)
{
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    XmTestInstrument in;
    in.samples.push_back(sample);
    m.instruments.push_back(in);
    return m;
}

// The last argument of seek works as in fseek: 0 counts from the start, 1 from the current
// position, 2 from the end. Positions are held between 0 and the size, and a read near the end
// returns only the bytes left: from 17 of 20, a request for 10 yields 3.
TEST(XmMemoryStream, ReadsAndSeeksInsideTheModule)
{
    uint8_t data[20] = {};
    XmInstallMemoryStream(data, sizeof data);
    void* h = XmStream.open(0);
    ASSERT_NE(h, nullptr);
    uint8_t buffer[10];
    XmStream.seek(h, 17, 0);
    EXPECT_EQ(XmStream.read(buffer, 10, h), 3);
    EXPECT_EQ(XmStream.tell(h), 20);
    XmStream.seek(h, 5, 2);
    EXPECT_EQ(XmStream.tell(h), 20);
    // A position before the data would make the next read copy from outside it.
    XmStream.seek(h, -50, 1);
    EXPECT_EQ(XmStream.tell(h), 0);
    XmStream.close(h);
}

TEST(XmLoad, ReadsTheHeaderAndFillsMissingPatterns)
{
    XmTestModule m;
    m.channels = 3;
    // Only pattern 0 is stored below, while the highest entry here is 2, so the song must still
    // offer three patterns.
    m.orders = {0, 2, 1};
    m.restart = 1;
    m.speed = 7;
    m.bpm = 140;
    m.patterns.emplace_back(16, 3);
    m.patterns.back().At(2, 1) = {49, 1, 0x40, 0x0F, 0x12};
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    XmSong& song = *s.song;
    EXPECT_EQ(song.songLength, 3);
    EXPECT_EQ(song.restartPosition, 1);
    EXPECT_EQ(song.channelCount, 3);
    EXPECT_EQ(song.patternsUsed, 3);
    EXPECT_EQ(song.patternSlots, 3);
    EXPECT_EQ(song.flags, 1);
    EXPECT_EQ(song.defaultSpeed, 7);
    EXPECT_EQ(song.defaultBpm, 140);
    EXPECT_EQ(song.initialGlobalVolume, 64);
    EXPECT_EQ(song.tickHandler, XmTick);
    ASSERT_EQ(song.patterns[0].rows, 16u);
    // Cells lie row after row: row 2, channel 1 of 3 channels is index 7.
    const XmCell& c = song.patterns[0].cells[2 * 3 + 1];
    EXPECT_EQ(c.note, 49);
    EXPECT_EQ(c.instrument, 1);
    EXPECT_EQ(c.volume, 0x40);
    EXPECT_EQ(c.effect, 0x0F);
    EXPECT_EQ(c.parameter, 0x12);
    // Patterns named by the order list but not stored are empty 64-row patterns.
    for (int p : {1, 2}) {
        ASSERT_EQ(song.patterns[p].rows, 64u);
        for (int i = 0; i < 64 * 3; ++i)
            EXPECT_EQ(song.patterns[p].cells[i].note, 0);
    }
}

// A bad field is cleared by itself and leaves the rest of its cell alone: note 150 becomes 0 while
// instrument 3 stays. The second cell holds values that must pass unchanged, among them note 96
// and instrument 128. Running both encodings shows that the checks do not depend on how the cell
// was stored.
TEST(XmLoad, UnpacksCellsInBothEncodings)
{
    for (bool unpacked : {false, true}) {
        XmTestModule m;
        m.channels = 2;
        m.patterns.emplace_back(2, 2);
        m.patterns[0].unpacked = unpacked;
        m.patterns[0].At(0, 0) = {97, 200, 0, 0, 0};   // key-off, instrument beyond 128
        m.patterns[0].At(0, 1) = {96, 128, 0x10, 35, 0xFF};
        m.patterns[0].At(1, 0) = {150, 3, 0, 0, 0};    // no such note
        XmTestSong s(m);
        ASSERT_NE(s.song, nullptr);
        const XmCell* cells = s.song->patterns[0].cells;
        EXPECT_EQ(cells[0].note, XmKeyOff);
        EXPECT_EQ(cells[0].instrument, 0);
        EXPECT_EQ(cells[1].note, 96);
        EXPECT_EQ(cells[1].instrument, 128);
        EXPECT_EQ(cells[1].effect, 35);
        EXPECT_EQ(cells[1].parameter, 0xFF);
        EXPECT_EQ(cells[2].note, 0);
        EXPECT_EQ(cells[2].instrument, 3);
    }
}

TEST(XmLoad, EmptyPackedPatternsKeepTheirRowsAndShareTheirCells)
{
    // 256 patterns of 256 rows x 32 channels in 2.3 KB of headers: nothing to allocate.
    XmTestModule m;
    m.channels = 32;
    for (int p = 0; p < 256; ++p) {
        m.patterns.emplace_back(256, 32);
        m.patterns.back().empty = true;
    }
    m.patterns[7] = XmTestPattern(10, 32);
    m.patterns[7].empty = true;
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    EXPECT_EQ(s.song->patterns[7].rows, 10u);
    EXPECT_EQ(s.song->patterns[255].rows, 256u);
    // This compares the pointers, not the contents: both patterns must use the same block of
    // cells.
    EXPECT_EQ(s.song->patterns[0].cells, s.song->patterns[255].cells);
    // The shared block has to cover the largest pattern, so its last cell, index 8191, must be
    // readable and empty.
    EXPECT_EQ(s.song->patterns[255].cells[256 * 32 - 1].note, 0);
}

// The loader must advance by the stored header size. If it stopped after the name and type, the
// second instrument would be read 51 bytes too early.
TEST(XmLoad, InstrumentWithoutSamplesConsumesItsHeaderSize)
{
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    XmTestInstrument empty;
    empty.headerSize = 80; // name and type, then 51 bytes nobody reads
    m.instruments.push_back(empty);
    m.instruments.push_back(XmTestFlatInstrument(10, 1000));
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    const XmInstrument& first = s.song->instruments[0];
    EXPECT_EQ(first.sampleCount, 0u);
    // Unused slots point to a common empty sample rather than null.
    for (XmSample* slot : first.samples)
        EXPECT_EQ(slot, &XmEmptySample);
    const XmInstrument& second = s.song->instruments[1];
    ASSERT_EQ(second.sampleCount, 1u);
    EXPECT_EQ(second.samples[0]->length, 10);
    EXPECT_EQ(second.samples[0]->data[9], 1000);
    EXPECT_EQ(second.samples[1], &XmEmptySample);
}

// Samples are stored as differences that wrap at their own width. In 8 bits, 10 + 246 = 256 wraps
// to 0, and each value is then scaled by 256, so 10 becomes 2560. In 16 bits, the step from 30000
// to -30000 is stored as 5536.
TEST(XmLoad, DecodesDeltasOf8And16BitSamples)
{
    XmTestSample eight;
    eight.sixteenBit = false;
    eight.pcm = {2560, 0};  // stored as the deltas 10, 246
    XmTestSample sixteen;
    sixteen.pcm = {30000, -30000, 12, 32767, -32768};
    XmTestModule m = OneSampleModule(eight);
    m.instruments[0].samples.push_back(sixteen);
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    const XmSample* a = s.song->instruments[0].samples[0];
    EXPECT_EQ(a->bits, 16);
    ASSERT_EQ(a->length, 2);
    EXPECT_EQ(a->data[0], 2560);
    EXPECT_EQ(a->data[1], 0);
    const XmSample* b = s.song->instruments[0].samples[1];
    ASSERT_EQ(b->length, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b->data[i], sixteen.pcm[i]);
    // The eight frames after the last one must be zero, since mixing reads one frame past the
    // current position to interpolate.
    for (int i = 5; i < 13; ++i)
        EXPECT_EQ(b->data[i], 0) << "padding " << i;
}

// Each case gives the stored loop and what the loader must make of it. A sample that does not loop
// reports its full length as the loop, here 0 and 8. A loop running past the end is shortened:
// start 6 and length 9 in 8 frames leave length 2.
TEST(XmLoad, LoopModesLengthsAndGuardValues)
{
    struct Case {
        uint8_t type;
        uint32_t start, length;
        uint8_t mode;
        int32_t loopStart, loopLength;
        int16_t guard;
    };
    // Sample values 100, 200, ... 800.
    const Case cases[] = {
        {0, 2, 3, XmLoopNone, 0, 8, 0},         // no loop: the padding follows
        {1, 2, 3, XmLoopForward, 2, 3, 300},    // guard = data[loop start]
        {2, 2, 3, XmLoopPingPong, 2, 3, 500},   // guard = data[loop end - 1]
        {3, 2, 3, XmLoopPingPong, 2, 3, 500},   // both bits: ping-pong
        {1, 2, 0, XmLoopNone, 0, 8, 0},         // empty loop: no loop
        {1, 6, 9, XmLoopForward, 6, 2, 700},    // a loop past the end is cut to it
        {1, 20, 4, XmLoopNone, 0, 8, 0},        // a loop starting past the end is empty
    };
    for (const Case& c : cases) {
        XmTestSample sample;
        for (int i = 1; i <= 8; ++i)
            sample.pcm.push_back(int16_t(100 * i));
        sample.loopType = c.type;
        sample.loopStart = c.start;
        sample.loopLength = c.length;
        XmTestSong s(OneSampleModule(sample));
        ASSERT_NE(s.song, nullptr);
        const XmSample* x = s.song->instruments[0].samples[0];
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(x->loopMode, c.mode);
        EXPECT_EQ(x->loopStart, c.loopStart);
        EXPECT_EQ(x->loopLength, c.loopLength);
        // The frame just after the loop is the interpolation partner of the loop's last frame. For
        // the forward loop at 2 with length 3 that is data[5], whose own value 600 is replaced by
        // 300.
        EXPECT_EQ(x->data[x->loopStart + x->loopLength], c.guard);
    }
}

// The file counts bytes, so 50 frames are stored as 100. The empty loop turns looping off, and the
// loop length then repeats the halved sample length.
TEST(XmLoad, SixteenBitLengthsAreHalved)
{
    XmTestSample sample;
    sample.pcm.assign(50, 7);
    sample.loopType = 1;
    sample.loopLength = 0;
    XmTestSong s(OneSampleModule(sample));
    ASSERT_NE(s.song, nullptr);
    const XmSample* x = s.song->instruments[0].samples[0];
    EXPECT_EQ(x->length, 50);
    EXPECT_EQ(x->loopStart, 0);
    EXPECT_EQ(x->loopLength, 50);
    EXPECT_EQ(x->loopMode, XmLoopNone);
}

TEST(XmLoad, OddByteOfA16BitSampleIsSkipped)
{
    // 101 bytes: 50 frames and one byte that still belongs to this sample's data.
    XmTestSample odd;
    odd.pcm.assign(50, 300);
    odd.pcm.push_back(0);
    odd.byteLengthOverride = 101;
    XmTestSample next;
    next.pcm = {1234, 2345};
    XmTestModule m = OneSampleModule(odd);
    m.instruments[0].samples.push_back(next);
    std::vector<uint8_t> bytes = m.Build();
    // The last 4 bytes are the two values of the second sample, so the fifth from the end is the
    // 102nd byte of the first. If the loader did not skip the odd byte, the second sample would be
    // decoded one byte out of step.
    bytes.erase(bytes.end() - 5); // the writer wrote 102 bytes: keep 101
    XmTestSong s(bytes);
    ASSERT_NE(s.song, nullptr);
    EXPECT_EQ(s.song->instruments[0].samples[0]->length, 50);
    const XmSample* second = s.song->instruments[0].samples[1];
    ASSERT_EQ(second->length, 2);
    EXPECT_EQ(second->data[0], 1234);
    EXPECT_EQ(second->data[1], 2345);
}

// The sample data ends the file, so cutting 61 of its 200 bytes leaves 139. The half frame is
// dropped, giving 69, and the loop shrinks with it: 69 - 10 = 59.
TEST(XmLoad, TruncatedSampleKeepsWhatTheFileHolds)
{
    XmTestSample sample;
    sample.pcm.assign(100, 5);
    sample.loopType = 1;
    sample.loopStart = 10;
    sample.loopLength = 90;
    std::vector<uint8_t> bytes = OneSampleModule(sample).Build();
    bytes.resize(bytes.size() - 61); // 69.5 frames left
    XmTestSong s(bytes);
    ASSERT_NE(s.song, nullptr);
    const XmSample* x = s.song->instruments[0].samples[0];
    EXPECT_EQ(x->length, 69);
    EXPECT_EQ(x->loopStart, 10);
    EXPECT_EQ(x->loopLength, 59);
    EXPECT_EQ(x->data[68], 5);
}

TEST(XmLoad, KeepsEnvelopesInsideTheirArrays)
{
    XmTestInstrument in = XmTestFlatInstrument(10);
    // Point 5 gets x = 2 where 50 would follow 40, and point 3 gets y = 300, above the limit of
    // 64. Both must be corrected in place without dropping the point.
    for (int i = 0; i < 12; ++i)
        in.volumeEnvelope.points.push_back({uint16_t(i == 5 ? 2 : 10 * i), uint16_t(i == 3 ? 300 : 40)});
    in.volumeEnvelope.pointCount = 20;
    // Only 12 points exist, so a loop start of 15 has to move to the last index, 11.
    in.volumeEnvelope.loopStart = 15;
    in.volumeEnvelope.type = 5;
    in.panningEnvelope.points = {{0, 32}};
    in.panningEnvelope.type = 1;
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    m.instruments.push_back(in);
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    const XmInstrument& x = s.song->instruments[0];
    EXPECT_EQ(x.volumePoints, 12);
    EXPECT_EQ(x.volumeLoopStart, 11);
    EXPECT_EQ(x.volumeEnvelope[3].y, 64);
    EXPECT_EQ(x.volumeEnvelope[5].x, 40);   // never falls below the point before
    EXPECT_EQ(x.volumeType, 5);
    EXPECT_EQ(x.panningType, 0);            // fewer than 2 points: off
}

TEST(XmLoad, ClampsHeaderValues)
{
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    m.orders.assign(256, 0);
    m.songLengthOverride = 300;
    // A restart position beyond the song's 256 entries goes back to 0 rather than to the last
    // entry.
    m.restart = 400;
    m.bpm = 0;
    {
        XmTestSong s(m);
        ASSERT_NE(s.song, nullptr);
        EXPECT_EQ(s.song->songLength, 256);
        EXPECT_EQ(s.song->restartPosition, 0);
        EXPECT_EQ(s.song->defaultBpm, 32);
    }
    m.songLengthOverride = 0;
    m.orders = {3};
    XmTestSong s(m);
    ASSERT_NE(s.song, nullptr);
    EXPECT_EQ(s.song->songLength, 1);
    // Order entry 3 needs slots 0 to 3, although only one pattern is stored.
    EXPECT_EQ(s.song->patternSlots, 4);
}

// The unchanged module must load first; otherwise the refusals below would prove nothing. Each
// copy then goes one past a limit: 33 channels, 17 samples in an instrument or 257 rows. The
// remaining cases damage the signature or cut the bytes short.
TEST(XmLoad, RejectsWhatTheModelCannotHold)
{
    auto loads = [](const XmTestModule& m) {
        XmTestSong s(m);
        return s.song != nullptr;
    };
    XmTestModule good;
    good.patterns.emplace_back(4, 1);
    good.instruments.push_back(XmTestFlatInstrument(4));
    ASSERT_TRUE(loads(good));

    XmTestModule channels = good;
    channels.channelCountOverride = 33;
    EXPECT_FALSE(loads(channels));

    XmTestModule samples = good;
    samples.instruments[0].sampleCountOverride = 17;
    EXPECT_FALSE(loads(samples));

    XmTestModule rows = good;
    rows.patterns[0] = XmTestPattern(257, 1);
    EXPECT_FALSE(loads(rows));

    std::vector<uint8_t> bytes = good.Build();
    bytes[3] = 'X';
    EXPECT_EQ(XmTestSong(bytes).song, nullptr);
    bytes = good.Build();
    bytes.resize(200); // inside the order table
    EXPECT_EQ(XmTestSong(bytes).song, nullptr);
    bytes = good.Build();
    // 60 bytes precede the 276-byte header, then come 9 bytes of pattern header. Two bytes cannot
    // hold the pattern's four cells.
    bytes.resize(60 + 276 + 9 + 2); // inside the pattern data
    EXPECT_EQ(XmTestSong(bytes).song, nullptr);
    EXPECT_EQ(XmTestSong(std::vector<uint8_t>()).song, nullptr);
}

TEST(XmLoad, NoStreamNoSong)
{
    XmStreamCallbacks saved = XmStream;
    // Clears every callback. The check after it does not abort the test on failure, so the saved
    // callbacks are put back either way.
    XmStream = {};
    EXPECT_EQ(XmLoad(), nullptr);
    XmStream = saved;
}

TEST(XmFree, NullIsFalseAndTheCurrentSongIsForgotten)
{
    EXPECT_FALSE(XmFree(nullptr));
    XmTestModule m;
    m.patterns.emplace_back(4, 1);
    std::vector<uint8_t> bytes = m.Build();
    // XmLoad takes no argument and reads through XmStream, so the stream has to be installed
    // first.
    XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
    XmCurrentSong = XmLoad();
    ASSERT_NE(XmCurrentSong, nullptr);
    EXPECT_TRUE(XmFree(XmCurrentSong));
    EXPECT_EQ(XmCurrentSong, nullptr);
}

} // namespace
