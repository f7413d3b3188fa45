/*
 * Steps small songs through the XM replayer one tick at a time and compares its state with values
 * worked out by hand. A test fills an XmTestModule, builds an XmTestSong from it, calls
 * StartRender and then XmTick, so cells and instruments have to be set before the song is built.
 * The first half follows the order of rows through RowsPlayed. The second half reads channel 0 of
 * the global XmChannels and the voice it points to. Unless a module sets another speed, a row
 * lasts 6 ticks, so tick 6 is the first of row 1.
 */
#include "XmTestSong.h"

#include <gtest/gtest.h>

#include <XmReplayer.h>

#include <algorithm>
#include <memory>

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
        // The tick counter must be read before XmTick moves it on. The position and row are read
        // afterwards, when they name the row that has just started.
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
    // The length is 110250 / BPM (2.5 x 44100) with the fraction dropped: 140 gives 787.5, stored
    // as 787.
    const std::pair<int, int> cases[] = {{125, 882}, {140, 787}, {32, 3445}, {255, 432}};
    for (auto [bpm, frames] : cases) {
        XmSetBpm(&song, bpm);
        EXPECT_EQ(song.tickLength, frames) << bpm;
        EXPECT_EQ(song.bpm, bpm);
    }
}

TEST_F(XmReplayFixture, SpeedAndTempoEffectsSetTheTickLengthAtTheirRow)
{
    // Parameter 0x8C sets 140 BPM, while 0x03 on the next row sets the speed and leaves the tempo
    // alone.
    Cell(0) = {0, 0, 0, 0x0F, 0x8C};
    Cell(1) = {0, 0, 0, 0x0F, 0x03};
    XmTestSong s(module);
    ASSERT_TRUE(s.StartRender());
    EXPECT_EQ(s.song->tickLength, 882);
    XmTick(s.song);
    EXPECT_EQ(s.song->tickLength, 787);
    EXPECT_EQ(s.song->speed, 6);
    // Row 0 has 5 ticks left, which record nothing as its tick 0 has passed. Speed 3 applies from
    // row 1 itself, so rows 1 and 2 take 3 ticks each and the last tick starts row 3.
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
    // The counter is 0 before the first tick too, so the test for 0 has to come after XmTick.
    do {
        XmTick(s.song);
        ++ticksOfRow0;
    } while (s.song->tick != 0);
    // Delay 2 adds two more passes of 7 ticks to the normal one: 3 x 7 = 21.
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
    // Row 1 leads to position 0, row 2, as B picks the position and D the row. Row 3 jumps to
    // position 2, whose D03 wraps to position 0, row 3, and that row jumps to position 2 again.
    // Pattern 1 is not reached in this run.
    EXPECT_EQ(RowsPlayed(s.song, 7), (Rows{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {0, 3}, {2, 0}}));

    // Without jumps, the last position continues at the restart position.
    s.song->patterns[0].cells[3 * 2].effect = 0;
    s.song->patterns[2].cells[1].effect = 0;
    // Starts the same loaded song again from position 0, now with the edited cells.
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
    // The parameter is read as two decimal digits, so 0x20 means row 20. That is within the limit
    // of 63 but not within this pattern.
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
    // E60 marks row 1 and E62 goes back to it twice, so rows 1 and 2 play three times in all. Row
    // 3 then ends the pattern and the song wraps to row 0.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 1, 2, 1, 2, 3, 0}));
}

// Plays one channel of instrument 1 (a looped flat sample) row by row, tick by tick.
struct XmChannelFixture : ::testing::Test {
    XmTestModule module;
    // Empty until Start builds it from the module as it stands at that moment.
    std::unique_ptr<XmTestSong> song;

    XmChannelFixture()
    {
        module.patterns.emplace_back(16, 1);
        module.instruments.push_back(XmTestFlatInstrument(1000));
    }
    XmTestCell& Cell(int row) { return module.patterns[0].At(row, 0); }
    XmTestInstrument& Instrument() { return module.instruments[0]; }
    // May be called again within a test. The new song is built before the assignment destroys the
    // old one, and StartRender runs after both.
    void Start()
    {
        song = std::make_unique<XmTestSong>(module);
        ASSERT_NE(song->song, nullptr);
        ASSERT_TRUE(song->StartRender());
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            XmTick(song->song);
    }
    XmChannel& Channel() { return XmChannels[0]; }
    // Looks the voice up on each call, because a retrigger moves the channel to another voice and
    // a reference kept from before would show the old one.
    XmVoice& Voice() { return *XmChannels[0].voice; }
};

TEST_F(XmChannelFixture, NoteSetsPeriodFrequencyStepAndVolume)
{
    Cell(0) = {49, 1, 0, 0, 0};
    Start();
    Ticks(1);
    // Note 49 has zero-based index 48, and a semitone is 64 period units: 7680 - 48 x 64 = 4608.
    EXPECT_EQ(Channel().period, 4608);
    EXPECT_EQ(Voice().frequency, 8363);
    // The step is in sample frames per output frame with 32 fraction bits: 8363 / 44100 x 2^32,
    // rounded down.
    EXPECT_EQ(Voice().step, 814485521u);
    EXPECT_EQ(Voice().volume, 127);
    EXPECT_EQ(Voice().leftTarget, 63);
    EXPECT_EQ(Voice().rightTarget, 63);
    EXPECT_NE(Voice().sample, nullptr);
}

TEST_F(XmChannelFixture, AmigaTableNoteAndArpeggio)
{
    // Without the linear flag, periods come from the Amiga table, where a note's semitones are not
    // equally far apart.
    module.flags = 0;
    Cell(0) = {49, 1, 0, 0x00, 0x37};
    Start();
    Ticks(1);
    EXPECT_EQ(Channel().period, 1712);
    EXPECT_EQ(Voice().frequency, 8362);
    Ticks(1);
    // Parameter 0x37 adds 3 and then 7 semitones to index 48, giving 51 and 55. The fourth tick
    // returns to the plain note.
    EXPECT_EQ(Channel().periodOffset, XmAmigaPeriod(0, 51) - 1712);
    Ticks(1);
    EXPECT_EQ(Channel().periodOffset, XmAmigaPeriod(0, 55) - 1712);
    Ticks(1);
    EXPECT_EQ(Channel().periodOffset, 0);
    // Index 0 is four octaves below index 48, and the period doubles with each octave down: 1712 x
    // 16 = 27392.
    EXPECT_EQ(XmAmigaPeriod(0, 0), 27392);
    EXPECT_EQ(XmAmigaPeriod(0, 48), 1712);
    // Finetune moves toward the neighbouring note's period by finetune / 128 of the step.
    EXPECT_EQ(XmAmigaPeriod(64, 48), 1712 - 64 * (1712 - XmAmigaPeriod(0, 49)) / 128);
    // The lower neighbour has the longer period, so the difference is negative and the subtraction
    // lengthens the period.
    EXPECT_EQ(XmAmigaPeriod(-64, 48), 1712 - 64 * (1712 - XmAmigaPeriod(0, 47)) / 128);
}

TEST_F(XmChannelFixture, LinearArpeggioOffsetsBySemitones)
{
    Cell(0) = {49, 1, 0, 0x00, 0x37};
    Start();
    std::vector<int> offsets;
    for (int t = 0; t < 6; ++t) {
        Ticks(1);
        offsets.push_back(Channel().periodOffset);
    }
    // 3 x 64 = 192 and 7 x 64 = 448, repeating every three ticks.
    EXPECT_EQ(offsets, (std::vector<int>{0, 192, 448, 0, 192, 448}));
}

TEST_F(XmChannelFixture, KeyOffWithoutEnvelopeSilencesAtOnce)
{
    Cell(0) = {49, 1, 0, 0, 0};
    Cell(1) = {97, 0, 0, 0, 0}; // stored key-off
    Start();
    Ticks(6);
    EXPECT_EQ(Voice().volume, 127);
    Ticks(1);
    EXPECT_EQ(Voice().volume, 0);
    EXPECT_EQ(Channel().keyReleased, 1);
}

TEST_F(XmChannelFixture, KeyOffLetsASustainedEnvelopeGoOnAndFades)
{
    Instrument().volumeEnvelope.points = {{0, 64}, {4, 32}, {8, 0}};
    // The sustain is an index into the points, here the point at tick 4 with value 32, not a tick.
    Instrument().volumeEnvelope.sustain = 1;
    Instrument().volumeEnvelope.type = XmEnvelopeOn | XmEnvelopeSustain;
    Instrument().fadeout = 1024;
    Cell(0) = {49, 1, 0, 0, 0};
    Cell(2) = {97, 0, 0, 0, 0};
    Start();
    std::vector<int> outputs;
    for (int t = 0; t < 18; ++t) {
        Ticks(1);
        outputs.push_back(Channel().volumeEnvelope.output);
    }
    // Down to the sustain point by tick 4, held there until the key-off at tick 12.
    EXPECT_EQ(outputs, (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 32, 32, 32, 32, 32, 32, 24, 16, 8, 0, 0}));
    // The fade takes twice the instrument's fadeout per tick, 2048, and the key-off tick counts:
    // ticks 12 to 17 make six steps.
    EXPECT_EQ(Channel().fadeoutVolume, 65536 - 6 * 2048);
}

TEST_F(XmChannelFixture, EnvelopeLoopsBetweenItsPoints)
{
    Instrument().volumeEnvelope.points = {{0, 0}, {2, 64}, {4, 0}};
    Instrument().volumeEnvelope.loopStart = 0;
    Instrument().volumeEnvelope.loopEnd = 2;
    Instrument().volumeEnvelope.type = XmEnvelopeOn | XmEnvelopeLoop;
    Cell(0) = {49, 1, 0, 0, 0};
    Start();
    std::vector<int> outputs;
    for (int t = 0; t < 9; ++t) {
        Ticks(1);
        outputs.push_back(Channel().volumeEnvelope.output);
    }
    // The loop's end and start share one tick: tick 4 gives the 0 of the last point and tick 5
    // already gives 32, so a cycle is 4 ticks long.
    EXPECT_EQ(outputs, (std::vector<int>{0, 32, 64, 32, 0, 32, 64, 32, 0}));
}

TEST_F(XmChannelFixture, EnvelopePositionEffect)
{
    Instrument().volumeEnvelope.points = {{0, 64}, {10, 0}, {20, 40}};
    Instrument().volumeEnvelope.type = XmEnvelopeOn;
    Cell(0) = {49, 1, 0, 0, 0};
    Cell(1) = {0, 0, 0, 21, 5};   // L05: halfway down the first slope
    Cell(2) = {0, 0, 0, 21, 30};  // beyond the last point
    Start();
    Ticks(7);
    // Halfway from 64 at tick 0 to 0 at tick 10 is 32. The seventh tick is the one that reads row
    // 1.
    EXPECT_EQ(Channel().volumeEnvelope.output, 32);
    EXPECT_EQ(Channel().volumeEnvelope.position, 5);
    Ticks(6);
    // Position 30 is past the last point at 20, so the envelope holds that point's value and
    // counts as finished.
    EXPECT_EQ(Channel().volumeEnvelope.output, 40);
    EXPECT_EQ(Channel().volumeEnvelope.finished, 1);
}

TEST_F(XmChannelFixture, NoteDelayTriggersAtItsTickAndZeroNever)
{
    for (uint8_t delay : {0xD2, 0xD0}) {
        Cell(0) = {49, 1, 0, 0x0E, delay};
        Start();
        Ticks(2);
        EXPECT_EQ(Voice().sample, nullptr);
        Ticks(1);
        // On the third tick, tick 2, D2 has started its sample; D0 must still have none.
        EXPECT_EQ(Voice().sample != nullptr, delay == 0xD2);
    }
}

TEST_F(XmChannelFixture, NoteCutAtItsTick)
{
    Cell(0) = {49, 1, 0, 0x0E, 0xC2};
    Start();
    Ticks(2);
    EXPECT_EQ(Voice().volume, 127);
    Ticks(1);
    EXPECT_EQ(Voice().volume, 0);
    EXPECT_EQ(Channel().volume, 0);
}

TEST_F(XmChannelFixture, TonePortamentoRowSlidesWithoutRetrigger)
{
    XmTestSample quiet = Instrument().samples[0];
    quiet.volume = 20;
    Instrument().samples.push_back(quiet);
    // The key map is zero-based, so note 61 uses entry 60. The two samples differ in volume, 64
    // against 20, which shows below which one was used.
    Instrument().keyMap[60] = 1;  // the new note would pick the quiet sample
    // Volume column 0x30 sets the volume to 0x30 - 0x10 = 32, so the later return to 64 can be
    // seen.
    Cell(0) = {49, 1, 0x30, 0, 0};
    Cell(1) = {61, 1, 0, 0x03, 0x40};
    Start();
    Ticks(6);
    XmVoice* before = XmChannels[0].voice;
    EXPECT_EQ(Channel().volume, 32);
    Ticks(1);
    // Same voice, same sample; volume reset from the old sample; target = the new note.
    EXPECT_EQ(XmChannels[0].voice, before);
    EXPECT_EQ(Channel().volume, 64);
    EXPECT_EQ(Channel().period, 4608);
    EXPECT_EQ(Channel().tonePortaTarget, 4608 - 12 * 64);
    Ticks(1);
    // The slide is 4 x 0x40 = 256 per tick and skips tick 0 of the row. The distance of 768 is
    // covered in three ticks, and the rest of the row must not overshoot.
    EXPECT_EQ(Channel().period, 4608 - 256);
    Ticks(4);
    EXPECT_EQ(Channel().period, 4608 - 12 * 64); // clamped at the target
    EXPECT_EQ(XmChannels[0].voice, before);
}

TEST_F(XmChannelFixture, SampleOffsetStartsInsideOrResetsThePosition)
{
    Cell(0) = {49, 1, 0, 0x09, 0x02};
    Cell(1) = {49, 0, 0, 0x09, 0x10}; // 4096 frames: beyond the 1000-frame sample
    Start();
    Ticks(1);
    // The upper 32 bits hold the whole frame: 0x02 x 256 = 512, inside the 1000-frame sample.
    EXPECT_EQ(Voice().position >> 32, 512);
    XmVoice* voice = &Voice();
    // Puts the voice at a place other than 0, so the 0 expected below shows that row 1 reset it.
    voice->position = int64_t(700) << 32;
    Ticks(6);
    EXPECT_EQ(&Voice(), voice); // no retrigger
    EXPECT_EQ(Voice().position, 0);
}

TEST_F(XmChannelFixture, RetriggerAndMultiRetrig)
{
    Cell(0) = {49, 1, 0, 0x0E, 0x93};
    Cell(1) = {0, 0, 0, 27, 0x22};   // every 2 ticks, volume - 2
    Start();
    std::vector<int> triggers;
    for (int t = 0; t < 12; ++t) {
        XmVoice* before = XmChannels[0].voice;
        Ticks(1);
        if (XmChannels[0].voice != before)
            triggers.push_back(t);
    }
    // Each retrigger moves the channel to the partner voice (the first note starts on an
    // idle voice and stays there).
    EXPECT_EQ(triggers, (std::vector<int>{3, 8, 10}));
    EXPECT_EQ(Channel().volume, 60);
}

TEST_F(XmChannelFixture, TremorSwitchesTheVolumeOnAndOff)
{
    Cell(0) = {49, 1, 0, 29, 0x12};   // 2 ticks on, 3 off
    Start();
    std::vector<int> volumes;
    for (int t = 0; t < 6; ++t) {
        Ticks(1);
        volumes.push_back(Voice().volume);
    }
    // Each half of the parameter is one less than its number of ticks: 1 gives 2 on and 2 gives 3
    // off, then the cycle starts over.
    EXPECT_EQ(volumes, (std::vector<int>{127, 127, 0, 0, 0, 127}));
}

TEST_F(XmChannelFixture, VolumeColumnSlidesOnEveryTickAndFineSlidesOnce)
{
    Cell(0) = {49, 1, 0x65, 0, 0};    // -5 on every tick, tick 0 included
    Cell(1) = {0, 0, 0x83, 0, 0};     // fine -3 once
    Start();
    Ticks(1);
    EXPECT_EQ(Channel().volume, 59);
    Ticks(5);
    // Six ticks of row 0 take 6 x 5 = 30 from 64. The fine slide then takes 3 once, although row 1
    // also lasts six ticks.
    EXPECT_EQ(Channel().volume, 34);
    Ticks(6);
    EXPECT_EQ(Channel().volume, 31);
}

TEST_F(XmChannelFixture, VibratoOffsetsThePeriodBySine)
{
    Cell(0) = {49, 1, 0, 0x04, 0x48};
    Start();
    std::vector<int> offsets;
    for (int t = 0; t < 6; ++t) {
        Ticks(1);
        offsets.push_back(Channel().periodOffset);
    }
    // Positions 0, 0, 4, 8, 12, 16 (of 64 per cycle): d = (8 * w) >> 5, two low bits clear.
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, -24, -44, -56, -60}));
}

TEST_F(XmChannelFixture, PanningSetsTheTargetsAndTheEnvelopeMovesIt)
{
    // The value 32 is the neutral middle of a panning envelope, so on the first tick the note
    // keeps its panning of 255.
    Instrument().panningEnvelope.points = {{0, 32}, {2, 64}};
    Instrument().panningEnvelope.type = XmEnvelopeOn;
    Cell(0) = {49, 1, 0, 0x08, 0xFF};   // panning 255: all to the right
    Cell(1) = {0, 0, 0xC4, 0, 0};       // volume column panning 64
    Start();
    Ticks(1);
    EXPECT_EQ(Voice().panning, 255);
    EXPECT_EQ(Voice().leftTarget, 0);
    EXPECT_EQ(Voice().rightTarget, 127);
    Ticks(6);
    // 64 + ((128 - |64 - 128|) / 32) x (64 - 32): the envelope has reached its top.
    EXPECT_EQ(Channel().panningEnvelope.output, 64);
    EXPECT_EQ(Voice().panning, 64 + 2 * 32);
}

TEST_F(XmChannelFixture, GlobalVolumeAndItsSlide)
{
    Cell(0) = {49, 1, 0, 16, 32};       // G32: half
    Cell(1) = {0, 0, 0, 17, 0x02};      // H02: -2 per tick after tick 0
    Start();
    Ticks(1);
    // Half of 127 is 63.5, rounded down.
    EXPECT_EQ(Voice().volume, 63);
    Ticks(6 + 5);
    EXPECT_EQ(song->song->globalVolume, 32 - 10);
}

TEST_F(XmChannelFixture, AutoVibratoSweepsIn)
{
    Instrument().vibratoType = 1;       // square: +64 for the first half
    Instrument().vibratoDepth = 8;
    Instrument().vibratoSweep = 4;
    // This rate keeps all six ticks in the first half of the square wave, so the offset changes
    // only through the sweep.
    Instrument().vibratoRate = 16;
    Cell(0) = {49, 1, 0, 0, 0};
    Start();
    std::vector<int> offsets;
    for (int t = 0; t < 6; ++t) {
        Ticks(1);
        offsets.push_back(Channel().periodOffset);
    }
    // (64 x 8 x sweep counter / 4) >> 6 while the counter runs 0, 1, 2, 3, then 4.
    EXPECT_EQ(offsets, (std::vector<int>{0, 2, 4, 6, 8, 8}));
}

TEST_F(XmChannelFixture, InstrumentBeyondTheSongPlaysTheEmptySample)
{
    // The module has one instrument, so number 9 has nothing to play, yet the row must still
    // render as silence.
    Cell(0) = {49, 9, 0, 0, 0};
    Start();
    std::vector<int16_t> out = song->Render(2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(Voice().sample, nullptr); // the empty sample stopped at once
}

} // namespace
