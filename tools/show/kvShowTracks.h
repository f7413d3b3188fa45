// Key tracks of the show: functions of the frame sampled into linear tracks, at regular
// times plus the times where something happens (cuts, drum hits), so that a value can
// jump between two keys a moment apart. Every track runs from frame 0 to one frame past
// the clock's end, as the engine's tracks do. Build time only.
#pragma once

#include "kvShowMath.h"
#include "kvcKeys.h"

#include <functional>
#include <vector>

constexpr float kvShowEnd = 1500;
// A jump: the value before it is keyed this long before the jump's frame.
constexpr float kvJumpGap = 0.02f;

class kvKeyTimes {
public:
    // Every `step` frames from 0 to the end, and one frame past it.
    explicit kvKeyTimes(float step);
    // Keys at the jump and just before it.
    kvKeyTimes& Jumps(const std::vector<float>& frames);
    // Keys at each hit and at the given offsets after it (its decay).
    kvKeyTimes& Hits(const std::vector<float>& frames, const std::vector<float>& offsets);
    // Sorted, without duplicates, within the track's range.
    std::vector<float> Times() const;

private:
    std::vector<float> times;
};

kvcKeys* kvSamplePositions(const kvKeyTimes& times, const std::function<kvVec3(float)>& at);
// Neighbouring quaternions are kept on the same side, so that the blend takes the short
// way round.
kvcKeys* kvSampleRotations(const kvKeyTimes& times, const std::function<kvQuat(float)>& at);

// The decay of the last hit at or before t: 1 at the hit, falling by e every `decay`
// frames; 0 before the first hit.
float kvLastHit(const std::vector<float>& hits, float t, float decay);
// 0 before `from`, 1 after `to`, smooth between.
float kvWindow(float t, float from, float to);
