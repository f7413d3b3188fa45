// The programs' command lines, case by case: the forms each option takes, bad values and
// words, the messages that name them and the exit codes.
#include "kvCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One command line and what it must lead to. A row with code -1 fills parsed and may leave message
// empty; a row that ends the program names a text in message and has a null parsed, which the test
// then does not read.
struct Case {
    // A function rather than the command line itself, so filling the table calls nothing, and the
    // test can compare the pointer to tell which program the row belongs to.
    const kvProgramCommandLine& (*line)();
    std::vector<const char*> words; // after the program's name
    int code;                       // -1: the program runs
    const char* message;            // text the output (or, on error, stderr) contains
    const char* parsed;             // Describe() of the options when it runs
};

// Returns everything written to the stream so far, or an empty string if nothing was. The rewind
// is needed both to start at the first byte and because a stream open for update must be
// repositioned between writing and reading.
std::string ReadAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    // c is an int so that EOF stays distinct from every byte value, 0xFF included.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

// Flattens the options into one line, so a single string comparison checks every field shown here
// and a failure prints them together. The flags appear in this fixed order whatever the order of
// the words: --list-modes given last still yields " list" first. Changing the format means
// changing the parsed text of the rows.
std::string Describe(const kvDemoOptions& o)
{
    char text[256];
    // A missing capture path prints as "-", since a null pointer must not reach %s. Sound is on by
    // default, so its absence is what gets a word. %g keeps 2.5 as "2.5" and -1 as "-1". Text
    // beyond 255 characters would be cut off.
    std::snprintf(text, sizeof text, "mode %d %dx%d frames %d capture %s fps %d seconds %g%s%s%s%s%s%s",
                  int(o.modeIndex), int(o.modeWidth), int(o.modeHeight), int(o.frames),
                  o.capturePath ? o.capturePath : "-", int(o.captureFps), o.captureSeconds,
                  o.listModes ? " list" : "", o.windowed ? " window" : "", o.sound ? "" : " mute",
                  o.offscreen ? " offscreen" : "", o.stats ? " stats" : "", o.dialog ? " dialog" : "");
    return text;
}

// Rows that run spell out the defaults too: frames -1, fps 60 and seconds -1 stand where the words
// give no value. The frame count 4294967296 is 2 to the power 32, which would become 0 if it were
// cut to 32 bits, so it has to be refused as out of range.
const Case kvCases[] = {
    // Display modes: as --list-modes prints them, as a size, as an index.
    {kvDemoCommandLine, {"--mode", "800x600x32"}, -1, "", "mode 0 800x600 frames -1 capture - fps 60 seconds -1"},
    {kvDemoCommandLine, {"--mode", "1024x768"}, -1, "", "mode 0 1024x768 frames -1 capture - fps 60 seconds -1"},
    {kvDemoCommandLine, {"--mode", "3"}, -1, "", "mode 3 0x0 frames -1 capture - fps 60 seconds -1"},
    {kvDemoCommandLine, {"--mode", "800x600x16"}, kvExitUsage, "bad value '800x600x16' for --mode", nullptr},
    {kvDemoCommandLine, {"--mode", "0x600"}, kvExitUsage, "bad value '0x600' for --mode", nullptr},
    {kvDemoCommandLine, {"--mode", "-2"}, kvExitUsage, "bad value '-2' for --mode", nullptr},
    {kvDemoCommandLine, {"--mode"}, kvExitUsage, "--mode needs a value", nullptr},
    // Flags and counts.
    {kvDemoCommandLine, {"--window", "--no-sound", "--offscreen", "--stats", "--frames", "120", "--list-modes"}, -1,
     "", "mode 0 0x0 frames 120 capture - fps 60 seconds -1 list window mute offscreen stats"},
    // The setup dialog asks unless the command line chooses the display or the sound.
    {kvDemoCommandLine, {"--stats", "--frames", "10"}, -1, "", "mode 0 0x0 frames 10 capture - fps 60 seconds -1 stats dialog"},
    {kvDemoCommandLine, {"--no-dialog"}, -1, "", "mode 0 0x0 frames -1 capture - fps 60 seconds -1"},
    {kvDemoCommandLine, {"--mode", "0"}, -1, "", "mode 0 0x0 frames -1 capture - fps 60 seconds -1"},
    {kvDemoCommandLine, {"--frames", "ten"}, kvExitUsage, "bad value 'ten' for --frames", nullptr},
    {kvDemoCommandLine, {"--frames", "-1"}, kvExitUsage, "bad value '-1' for --frames", nullptr},
    {kvDemoCommandLine, {"--frames", "0"}, kvExitUsage, "bad value '0' for --frames", nullptr},
    {kvDemoCommandLine, {"--frames", "4294967296"}, kvExitUsage, "bad value '4294967296' for --frames", nullptr},
    {kvDemoCommandLine, {"--bogus"}, kvExitUsage, "unknown argument '--bogus'", nullptr},
    {kvDemoCommandLine, {"show.kv"}, kvExitUsage, "unknown argument 'show.kv'", nullptr},
    // Capture.
    {kvDemoCommandLine, {"--capture", "out.mp4", "--fps", "30", "--seconds", "2.5", "--mode", "320x200"}, -1, "",
     "mode 0 320x200 frames -1 capture out.mp4 fps 30 seconds 2.5"},
    {kvDemoCommandLine, {"--capture", ""}, kvExitUsage, "bad value '' for --capture", nullptr},
    // A name with an extension the capture does not write is refused, not made a folder.
    {kvDemoCommandLine, {"--capture", "show.avi"}, kvExitUsage,
     "bad value 'show.avi' for --capture (OUT.mp4|.mkv|.png|FOLDER)", nullptr},
    {kvDemoCommandLine, {"--capture", "./takes.d/frames"}, -1, "",
     "mode 0 0x0 frames -1 capture ./takes.d/frames fps 60 seconds -1"},
    {kvDemoCommandLine, {"--capture", "still.png"}, -1, "", "mode 0 0x0 frames -1 capture still.png fps 60 seconds -1"},
    // The capture's own options mean nothing to the show on the screen.
    {kvDemoCommandLine, {"--fps", "30"}, kvExitUsage, "--fps is for a capture only: give --capture OUT too", nullptr},
    {kvDemoCommandLine, {"--window", "--seconds", "4"}, kvExitUsage, "--seconds is for a capture only", nullptr},
    {kvDemoCommandLine, {"--fps", "0"}, kvExitUsage, "bad value '0' for --fps", nullptr},
    {kvDemoCommandLine, {"--seconds", "nan"}, kvExitUsage, "bad value 'nan' for --seconds", nullptr},
    {kvDemoCommandLine, {"--seconds", "-3"}, kvExitUsage, "bad value '-3' for --seconds", nullptr},
    // Help ends at once, whatever follows.
    {kvDemoCommandLine, {"--help", "--bogus"}, kvExitSuccess, "--capture OUT", nullptr},
    {kvDemoCommandLine, {"--fps", "30", "--help"}, kvExitSuccess, "--capture OUT", nullptr},
    // kvsnapshot: one PNG name, its own options only.
    {kvSnapshotCommandLine, {"--frames", "200", "still.png"}, -1, "",
     "mode 0 0x0 frames 200 capture still.png fps 60 seconds -1"},
    {kvSnapshotCommandLine, {"--fps", "30", "still.png"}, -1, "",
     "mode 0 0x0 frames -1 capture still.png fps 30 seconds -1"},
    {kvSnapshotCommandLine, {}, kvExitUsage, "no output named", nullptr},
    {kvSnapshotCommandLine, {"a.png", "b.png"}, kvExitUsage, "unknown argument 'b.png'", nullptr},
    {kvSnapshotCommandLine, {"still.jpg"}, kvExitUsage, "unknown argument 'still.jpg'", nullptr},
    {kvSnapshotCommandLine, {"--capture", "x", "still.png"}, kvExitUsage, "unknown argument '--capture'", nullptr},
    {kvSnapshotCommandLine, {"--help"}, kvExitSuccess, "usage: kvsnapshot [options] OUT.png", nullptr},
};

// Runs the rows independently, each with fresh options and streams. The checks after parsing are
// EXPECTs, so one bad row does not hide the results of those after it.
TEST(kvCommandLine, EveryCaseParsesOrFailsAsListed)
{
    for (const Case& c : kvCases) {
        // The parser gets the program's name at index 0, as main would: the words "--mode" and "3"
        // make a count of 3. No null pointer follows the last word, so the count alone marks the
        // end.
        std::vector<const char*> argv = {c.line().program};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        std::string shown;
        // The quotes keep an empty word visible, as in '--capture' ''.
        for (const char* word : c.words)
            shown += std::string(" '") + word + "'";
        // Adds the row's command line to any failure reported until the end of this pass of the
        // loop; without it a failure would not say which row it came from.
        SCOPED_TRACE(c.line().program + shown);

        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // Without both streams nothing can be parsed or read back, so this ends the whole test.
        ASSERT_TRUE(out && err);
        kvDemoOptions options;
        // With the dialog on at the start, the rows show which words turn it off: --stats with
        // --frames leaves " dialog" in the text, --mode 0 removes it. Snapshot rows start with it
        // off and never show it.
        options.dialog = c.line == kvDemoCommandLine; // as glimmerdrop starts
        const int code = kvParseCommandLine(c.line(), int(argv.size()), argv.data(), options, out, err);
        // Read before closing, because closing a tmpfile deletes it.
        const std::string outText = ReadAll(out), errText = ReadAll(err);
        std::fclose(out);
        std::fclose(err);

        EXPECT_EQ(code, c.code);
        // Only usage errors are looked up in stderr; help ends with kvExitSuccess and its text is
        // expected in the normal output.
        const std::string& said = c.code == kvExitUsage ? errText : outText;
        // An empty message is found at position 0, so rows that run pass this check whatever was
        // printed.
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // A usage error must show the usage as well as the message naming the bad word.
        if (c.code == kvExitUsage) {
            EXPECT_NE(errText.find("usage: "), std::string::npos) << errText;
        }
        // Only these rows have a parsed text to compare with. A line that parses must also leave
        // stderr empty.
        if (c.code == -1) {
            EXPECT_EQ(Describe(options), c.parsed);
            EXPECT_EQ(errText, "");
        }
    }
}

} // namespace
