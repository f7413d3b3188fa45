// Runs the xmrender tool on modules written by the test.
#include "XmTempFile.h"
#include "XmWriter.h"
#include "kvProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct XmToolRun {
    int status;
    std::string out, err;
};

// Binary mode keeps the byte count exact, which the WAV size checks depend on. A file that can't
// be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Both names stay the same for the whole test, so a later WriteSong or Run replaces the files of
// the one before. The destructor deletes them even when an assertion ends the test early; removing
// a WAV that was not created just returns an error, which is ignored.
struct XmRenderTool : ::testing::Test {
    std::string song = XmTempPath("xmrender_song.xm");
    std::string wav = XmTempPath("xmrender_out.wav");

    ~XmRenderTool() override
    {
        std::remove(song.c_str());
        std::remove(wav.c_str());
    }
    void WriteSong(const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary that dies at the end of this statement, so the bytes are
        // flushed and the file is closed before the tool opens it.
        std::ofstream(song, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    XmToolRun Run(const std::string& args)
    {
        std::string out = XmTempPath("xmrender.out"), err = XmTempPath("xmrender.err");
        std::string command = std::string(XMRENDER_PATH) + " " + args + " >" + out + " 2>" + err;
        // Braced initialisers are evaluated left to right, so the command has finished before its
        // two output files are read. This depends on status being the first member of XmToolRun.
        XmToolRun run{kvProcessRunCommand(command.c_str()), ReadText(out), ReadText(err)};
        std::remove(out.c_str());
        std::remove(err.c_str());
        return run;
    }
};

// Two positions of 4 rows at speed 2, 125 BPM: each position lasts 4 x 2 x 882 frames.
XmTestModule TwoPositionSong()
{
    XmTestModule m;
    m.speed = 2;
    // Position n plays pattern n. AReturnToAnyRowPlayedIsALoop uses this to find the pattern of
    // the last position.
    m.orders = {0, 1};
    m.patterns.emplace_back(4, 1);
    m.patterns.emplace_back(4, 1);
    m.patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    m.patterns[1].At(0, 0) = {53, 1, 0, 0, 0};
    m.instruments.push_back(XmTestFlatInstrument(64, 9000));
    return m;
}

// A module plays by the trackers' rules unless --design-rules is given: at 63 BPM the two
// sets tick 1750 and 1749 frames long, so the loop comes 16 frames apart.
TEST_F(XmRenderTool, PlaysByTheTrackersRulesUnlessAskedForTheDesignRules)
{
    XmTestModule module = TwoPositionSong();
    module.bpm = 63;
    WriteSong(module.Build());
    XmToolRun trackers = Run(song + " " + wav);
    ASSERT_EQ(trackers.status, 0) << trackers.err;
    EXPECT_NE(trackers.out.find("rules:       trackers'"), std::string::npos) << trackers.out;
    EXPECT_NE(trackers.out.find("clipped samples: 0"), std::string::npos) << trackers.out;
    EXPECT_EQ(ReadText(wav).size(), 44u + 16 * 1750 * 4);
    XmToolRun design = Run(song + " " + wav + " --design-rules");
    ASSERT_EQ(design.status, 0) << design.err;
    EXPECT_NE(design.out.find("rules:       design"), std::string::npos) << design.out;
    EXPECT_EQ(ReadText(wav).size(), 44u + 16 * 1749 * 4);
}

TEST_F(XmRenderTool, RendersUntilTheSongLoopsAndPrintsPositionTimes)
{
    WriteSong(TwoPositionSong().Build());
    XmToolRun run = Run(song + " " + wav + " --mute-check");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("channels:    1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("patterns:    2"), std::string::npos);
    EXPECT_NE(run.out.find("instruments: 1"), std::string::npos);
    EXPECT_NE(run.out.find("position   0 at    0.000 s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("position   1 at    0.160 s"), std::string::npos) << run.out; // 7056 frames
    EXPECT_NE(run.out.find("mute check: ok"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, ""); // no progress line when stderr is not a terminal
    // The 44-byte header, then two positions of 7056 frames at 4 bytes each: 56492 bytes. Any
    // frame rendered past the loop would make the file larger.
    EXPECT_EQ(ReadText(wav).size(), 44u + 2 * 7056 * 4);
}

TEST_F(XmRenderTool, SecondsAndLoopsSetTheLength)
{
    WriteSong(TwoPositionSong().Build());
    // One pass lasts 0.32 s, so 0.5 s (22050 frames at 44100 Hz) also shows that --seconds carries
    // on past the loop.
    ASSERT_EQ(Run(song + " " + wav + " --seconds 0.5").status, 0);
    EXPECT_EQ(ReadText(wav).size(), 44u + 22050 * 4);
    ASSERT_EQ(Run(song + " " + wav + " --loops 3").status, 0);
    EXPECT_EQ(ReadText(wav).size(), 44u + 3 * 2 * 7056 * 4);
}

// Each case gives the rows played before the first return to a row. With the jump, four rows of
// position 0 and rows 0 and 1 of position 1 make 6 rows, or 10584 frames, which is 0.240 s. With
// the pattern loop, rows 0 and 1 play three times, then rows 2 and 3: 8 rows, 0.320 s.
TEST_F(XmRenderTool, AReturnToAnyRowPlayedIsALoop)
{
    // Each row lasts 2 ticks of 882 frames.
    struct Case {
        const char* name;
        std::vector<uint8_t> orders;
        std::vector<std::pair<int, XmTestCell>> effects; // (row, effect) in the last position
        int rowsPlayed;
        const char* loop;
    } cases[] = {
        {"one position", {0}, {}, 4, "loop: back to position 0, row 0 at 0.160 s"},
        {"jump to the position playing", {0, 1}, {{1, {0, 0, 0, 0x0B, 1}}}, 6,
         "loop: back to position 1, row 0 at 0.240 s"},
        {"a pattern loop repeats rows without looping the song", {0},
         {{0, {0, 0, 0, 0x0E, 0x60}}, {1, {0, 0, 0, 0x0E, 0x62}}}, 8, "loop: back to position 0, row 0 at 0.320 s"},
    };
    for (const Case& c : cases) {
        XmTestModule m = TwoPositionSong();
        m.orders = c.orders;
        XmTestPattern& target = m.patterns[c.orders.size() - 1];
        for (const auto& [row, cell] : c.effects) {
            // Only the effect and its parameter are copied, so the note that TwoPositionSong put
            // on row 0 stays.
            target.At(row, 0).effect = cell.effect;
            target.At(row, 0).parameter = cell.parameter;
        }
        WriteSong(m.Build());
        XmToolRun run = Run(song + " " + wav);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find(c.loop), std::string::npos) << c.name << ": " << run.out;
        EXPECT_EQ(ReadText(wav).size(), 44u + size_t(c.rowsPlayed) * 2 * 882 * 4) << c.name;
    }
}

TEST_F(XmRenderTool, BadInputIsOneClearErrorLine)
{
    std::vector<uint8_t> damaged = TwoPositionSong().Build();
    // The file still exists and can be read, but the module breaks off after 300 bytes.
    damaged.resize(300);
    WriteSong(damaged);
    struct Case {
        std::string args, message;
        int status; // 1 a failure, 2 bad usage
    };
    const Case cases[] = {
        {song + " " + wav, "not an XM module, or damaged", 1},
        {XmTempPath("missing.xm") + " " + wav, "cannot read", 1},
        {song, "needs SONG.xm and OUT.wav", 2},
        {song + " " + wav + " --seconds -1", "--seconds needs a positive number", 2},
        {song + " " + wav + " --frobnicate", "unknown option", 2},
    };
    // The song on disk is damaged during all of these runs, so the cases with status 2 also show
    // that bad usage is reported ahead of a bad module.
    for (const Case& c : cases) {
        XmToolRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // An intact song is needed here, or the run would fail on loading before it got to the output
    // file.
    WriteSong(TwoPositionSong().Build());
    std::string unwritable = XmTempPath("no_such_folder/out.wav");
    XmToolRun run = Run(song + " " + unwritable);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot create " + unwritable), std::string::npos) << run.err;
    XmToolRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: xmrender"), std::string::npos);
}

TEST_F(XmRenderTool, PlayWithoutADeviceFailsClearly)
{
    WriteSong(TwoPositionSong().Build());
    // The tool inherits this process's environment, so the setting must be made before Run.
    kvProcessSetEnvironment("KV_WAVEOUT", "none");
    XmToolRun run = Run("--play " + song);
    kvProcessSetEnvironment("KV_WAVEOUT", nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot open the sound device none (no device)"), std::string::npos) << run.err;
}

TEST_F(XmRenderTool, PlayRunsUntilTheSongLoops)
{
    WriteSong(TwoPositionSong().Build());
    // SDL's dummy driver plays without sound hardware; Windows has no such device, and
    // Wine without a sound server has none at all.
    kvProcessSetEnvironment("SDL_AUDIODRIVER", "dummy");
    XmToolRun run = Run("--play " + song);
    // This comes before the checks because both the skip and a failed ASSERT return from the test,
    // and the dummy driver would then stay set for later tests.
    kvProcessSetEnvironment("SDL_AUDIODRIVER", nullptr);
    // Only a device that can't be opened skips the test; a failure with another message still
    // reaches the status check below.
    if (run.status == 1 && run.err.find("cannot open the sound device") != std::string::npos)
        GTEST_SKIP() << "no sound device: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("position   1 heard at"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the song looped"), std::string::npos) << run.out;
}

} // namespace
