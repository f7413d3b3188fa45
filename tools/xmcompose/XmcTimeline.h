// When each song position is reached, worked out from the module's own rows: speed and
// BPM changes (Fxx), pattern breaks (Dxx), position jumps (Bxx) and pattern delays (EEx),
// with the tick lasting trunc(110250 / BPM) frames at 44100 Hz as the player counts it.
#pragma once
#include "XmcModule.h"

#include <vector>

struct XmcTimeline {
    std::vector<double> entered;  // seconds at which each order index is first reached; -1 never
    double wrapped = -1;          // seconds at which play first returns to an earlier position
    int wrapPosition = -1;        // the position it returns to
};

XmcTimeline XmcComputeTimeline(const XmcModule& module);
