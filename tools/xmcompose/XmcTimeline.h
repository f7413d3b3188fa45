// When each song position is reached, worked out from the module's own rows: speed and
// BPM changes (Fxx), pattern breaks (Dxx), position jumps (Bxx) and pattern delays (EEx),
// with the tick lasting trunc(110250 / BPM) frames at 44100 Hz as the player counts it.
#pragma once
#include "XmcModule.h"

#include <vector>

// One row as it plays: its cells are module.patterns[pattern].cells[row * channels + c]
// (none when a pattern break names a row beyond the pattern's end).
// A note delayed by EDx sounds x ticks after the row starts.
struct XmcRowTime {
    double seconds = 0;      // when the row starts
    double tickSeconds = 0;  // length of one of its ticks
    int ticks = 0;           // ticks the row lasts (speed, plus pattern delay)
    int position = 0;
    int pattern = 0;
    int row = 0;
};

struct XmcTimeline {
    std::vector<XmcRowTime> rows; // every row played, in order, until play first returns
    std::vector<double> entered;  // seconds at which each order index is first reached; -1 never
    double wrapped = -1;          // seconds at which play first returns to an earlier position
    int wrapPosition = -1;        // the position it returns to
};

XmcTimeline XmcComputeTimeline(const XmcModule& module);
