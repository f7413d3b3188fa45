// Choosing what the show is drawn at: the display modes the adapter offers (as
// --list-modes prints them), the setup dialog over them, and the size a mode index, a
// size or a capture asks for. Main thread, before the graphics device exists.
#pragma once

#include "kvDemoOptions.h"

#include <cstdint>
#include <string>
#include <vector>

struct kvModeSize {
    int32_t width, height;
    bool operator<(const kvModeSize& other) const
    {
        return width != other.width ? width < other.width : height < other.height;
    }
    bool operator==(const kvModeSize& other) const = default;
};

// The adapter's modes the show offers: at least 640 wide, 32-bit, never 640 x 400, each
// size once (refresh rates fold together), smallest first. False without Direct3D.
bool kvListDisplayModes(std::vector<kvModeSize>& modes);

// A mode as --list-modes prints it ("800x600x32").
std::string kvModeText(const kvModeSize& mode);

// The modes as --list-modes prints them, one a line.
std::string kvModeLines(const std::vector<kvModeSize>& modes);

// The display modes, one a line, smallest first; empty without Direct3D. (The web page
// offers them as its sizes.)
std::string kvDisplayModeList();

// The size the show runs at on the display: the mode of options.modeIndex, or of the
// size asked for, or any size for a window asked for by size; the dialog (when
// options.dialog) lets the user choose the mode and the sound first. 0; kvSetUpDone
// when the user cancelled; kvSetUpBadCommandLine (having listed the modes) for a mode that
// does not exist.
int kvChooseDisplaySize(kvDemoOptions& options, const std::vector<kvModeSize>& modes, int32_t& width,
                        int32_t& height);

// The size of a capture: the one asked for, a display mode's by index, or 1280 x 720.
// 0, or kvSetUpBadCommandLine (having said why) for a mode index that does not exist.
int kvChooseCaptureSize(const kvDemoOptions& options, int32_t& width, int32_t& height);

// What SetUp returns when the program ends without a show but without a failure (the
// display modes were listed, or the user cancelled the setup dialog).
constexpr int kvSetUpDone = 1;
// What SetUp returns when the command line asked for what does not exist (a display mode):
// the program ends as after any other bad command line.
constexpr int kvSetUpBadCommandLine = 2;
// The size of a capture when none is asked for.
constexpr int32_t kvCaptureWidth = 1280;
constexpr int32_t kvCaptureHeight = 720;
