// Reading the song's text: tracker-page cells, pattern pages and instrument blocks.
#include "XmcSongText.h"

#include <gtest/gtest.h>

namespace {

// Feeds small texts to the cell, pattern and instrument parsers and compares the parsed fields, or
// checks that bad text returns -1 with a message. The cases build on each other: pattern pages are
// made of the cells tested first, and instrument blocks have a line syntax of their own. Cell and
// pattern values use the module's numbering, in which note 1 is C-0 and 97 is key-off.
TEST(XmcSongText, CellsReadAsTrackerPagesShowThem)
{
    // A note is octave * 12 + semitone + 1, so C#4 is 48 + 1 + 1 = 50. Instrument and volume are
    // hexadecimal: "80" is 128, and volume "40" is stored as 0x40 + 0x10 = 0x50. A volume letter
    // or sign picks the high half of the byte, as "P8" gives 0xC8. The effect is one base-36
    // digit, so Z is 35, followed by a two-digit hexadecimal parameter.
    struct Case {
        const char* text;
        XmcCell cell;
    } cases[] = {
        {"... .. .. ...", {0, 0, 0, 0, 0}},
        {"C-0 01 .. ...", {1, 1, 0, 0, 0}},
        {"B-7 80 40 ...", {96, 128, 0x50, 0, 0}},
        {"C#4 0C 00 F8C", {50, 12, 0x10, 15, 0x8C}},
        {"=== .. -4 ...", {97, 0, 0x64, 0, 0}},
        {"A-3 .. +F 3FF", {46, 0, 0x7F, 3, 0xFF}},
        {"... .. D1 E93", {0, 0, 0x81, 14, 0x93}},
        {"... .. U2 ...", {0, 0, 0x92, 0, 0}},
        {"... .. S3 ...", {0, 0, 0xA3, 0, 0}},
        {"... .. V4 ...", {0, 0, 0xB4, 0, 0}},
        {"... .. P8 ...", {0, 0, 0xC8, 0, 0}},
        {"... .. L1 ...", {0, 0, 0xD1, 0, 0}},
        {"... .. R2 ...", {0, 0, 0xE2, 0, 0}},
        {"G-2 06 M5 Z10", {32, 6, 0xF5, 35, 0x10}},
    };
    for (const Case& c : cases) {
        XmcCell cell;
        std::string error;
        ASSERT_EQ(XmcParseCell(c.text, cell, error), 0) << c.text << ": " << error;
        EXPECT_EQ(cell.note, c.cell.note) << c.text;
        EXPECT_EQ(cell.instrument, c.cell.instrument) << c.text;
        EXPECT_EQ(cell.volume, c.cell.volume) << c.text;
        EXPECT_EQ(cell.effect, c.cell.effect) << c.text;
        EXPECT_EQ(cell.param, c.cell.param) << c.text;
    }
}

TEST(XmcSongText, BadCellsAreRejected)
{
    // In order: octave too high, unknown note letter, instrument 0, instrument above 0x80, volume
    // above 0x40, unknown volume letter, lower-case effect, effect too short, missing column, and
    // text after the last column. An absent instrument is written "..", never "00".
    for (const char* text : {"C-8 .. .. ...", "H-4 .. .. ...", "C-4 00 .. ...", "C-4 81 .. ...", "... .. 41 ...",
             "... .. X1 ...", "... .. .. a10", "... .. .. F1", "... .. ..", "C-4 01 40 F07 extra"}) {
        XmcCell cell;
        std::string error;
        EXPECT_EQ(XmcParseCell(text, cell, error), -1) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(XmcSongText, PatternPagesCountTheirRows)
{
    XmcPattern p;
    std::string error;
    // The comment line and the blank line must not count as rows, and a comment may also follow a
    // row's last bar.
    const char* page =
        "# a comment\n"
        "00 | C-4 01 40 ... | ... .. .. ... |\n"
        "\n"
        "01 | === .. .. ... | A-4 02 .. 310 |   # trailing comment\n";
    ASSERT_EQ(XmcParsePattern(page, 2, p, error), 0) << error;
    ASSERT_EQ(p.rows, 2);
    // Cells lie row by row, at row * channels + channel. With two channels, cells[2] is row 1 in
    // the first channel and cells[3] is the one beside it.
    EXPECT_EQ(p.cells[0].note, 49);
    EXPECT_EQ(p.cells[2].note, 97);
    EXPECT_EQ(p.cells[3].effect, 3);

    // Row labels must run without gaps, so 02 straight after 00 is refused. The message gives the
    // line of the text, counted from 1.
    EXPECT_EQ(XmcParsePattern("00 | C-4 01 40 ... |\n02 | ... .. .. ... |\n", 1, p, error), -1);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // A row must have as many cells as the channel count passed in; here one cell stands where two
    // are needed.
    EXPECT_EQ(XmcParsePattern("00 | C-4 01 40 ... |\n", 2, p, error), -1);
    // Q0 is no volume command. The message counts channels from 1, so the second cell is channel
    // 2.
    EXPECT_EQ(XmcParsePattern("00 | C-4 01 40 ... | C-4 01 Q0 ... |\n", 2, p, error), -1);
    EXPECT_NE(error.find("channel 2"), std::string::npos) << error;
    // A page without a single row is an error, not an empty pattern.
    EXPECT_EQ(XmcParsePattern("# nothing\n", 1, p, error), -1);
}

TEST(XmcSongText, InstrumentBlocksSetPatchAndEnvelopes)
{
    // Each "instrument" line opens a block, and the lines after it apply to that instrument until
    // the next one opens.
    const char* text =
        "instrument Pad\n"
        "  tone    period=128 wave=square harmonics=9 bits=8 length=500\n"
        "  detune  0 -3000 3000\n"
        "  loop    pingpong start=100\n"
        "  volenv  0:0 10:64 40:32 sustain=1 loop=1:2\n"
        "  fadeout speed=300\n"
        "  vibrato type=square sweep=4 depth=5 rate=6\n"
        "instrument Hat\n"
        "  drum  rate=33452 length=80\n"
        "  noise level=90 highpass=7000\n";
    std::vector<XmcInstrumentText> out;
    std::string error;
    ASSERT_EQ(XmcParseInstruments(text, out, error), 0) << error;
    ASSERT_EQ(out.size(), 2u);
    const XmcInstrumentText& pad = out[0];
    EXPECT_EQ(pad.instrument.name, "Pad");
    EXPECT_EQ(pad.patch.period, 128);
    EXPECT_EQ(pad.patch.wave, kXmcSquare);
    EXPECT_EQ(pad.patch.detune, (std::vector<int>{0, -3000, 3000}));
    EXPECT_EQ(pad.patch.loop, kXmcLoopPingPong);
    EXPECT_EQ(pad.patch.loopStartMs, 100);
    const XmcEnvelope& v = pad.instrument.volume;
    EXPECT_EQ(v.points, 3);
    EXPECT_EQ(v.x[1], 10);
    EXPECT_EQ(v.y[1], 64);
    // The volenv line itself switches the envelope on; its sustain and loop settings each add
    // their own flag.
    EXPECT_EQ(v.type, kXmcEnvOn | kXmcEnvSustain | kXmcEnvLoop);
    // Sustain and loop name points by index from 0, not by tick: sustain=1 is the point at tick
    // 10, and loop end 2 is the last of the three points.
    EXPECT_EQ(v.sustain, 1);
    EXPECT_EQ(v.loopEnd, 2);
    EXPECT_EQ(pad.instrument.fadeout, 300);
    EXPECT_EQ(pad.instrument.vibratoType, 1);
    EXPECT_TRUE(out[1].patch.drum);
    EXPECT_EQ(out[1].patch.noise.highpassHz, 7000);
}

TEST(XmcSongText, InstrumentMistakesNameTheirLine)
{
    // Each text holds a single mistake, so a rejection can only come from the rule named beside
    // it.
    const char* bad[] = {
        "  tone period=64\n",                                // before any instrument
        "instrument A\n  tone period=64 colour=red\n",       // unknown setting
        "instrument A\n  chorus on=1\n",                     // unknown line
        "instrument A\n  volenv 0:0 0:64\n",                 // ticks must rise
        "instrument A\n  volenv 0:70 5:64\n",                // level above 64
        "instrument A\n  volenv 0:0 5:64 sustain=2\n",       // sustain beyond the points
        "instrument A\n  tone wave=noise\n",                 // unknown wave
        "instrument A\n  tone bits=12x\n",                   // not a number
    };
    for (const char* text : bad) {
        std::vector<XmcInstrumentText> out;
        std::string error;
        EXPECT_EQ(XmcParseInstruments(text, out, error), -1) << text;
        // Only the presence of a line reference is checked, not its number.
        EXPECT_NE(error.find("line "), std::string::npos) << text << " -> " << error;
    }
}

} // namespace
