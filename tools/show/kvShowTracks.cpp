/*
 * Turns functions of the frame into key tracks. A kvKeyTimes gathers frames in any order, Times()
 * puts them in order, and the two samplers call the function once per resulting frame. kvLastHit
 * and kvWindow are stateless shapes such functions can use.
 */
#include "kvShowTracks.h"

#include "kvSceneBuild.h"

#include <algorithm>
#include <cmath>

// The step must be positive, or the loop never ends.
kvKeyTimes::kvKeyTimes(float step)
{
    for (float t = 0; t < kvShowEnd; t += step)
        times.push_back(t);
    times.push_back(kvShowEnd);
    times.push_back(kvShowEnd + 1);
}

kvKeyTimes& kvKeyTimes::Jumps(const std::vector<float>& frames)
{
    for (float f : frames) {
        // A jump at 100 gives keys at 99.98 and 100; one at 0 gives -0.02, which Times() drops.
        times.push_back(f - kvJumpGap);
        times.push_back(f);
    }
    return *this;
}

kvKeyTimes& kvKeyTimes::Hits(const std::vector<float>& frames, const std::vector<float>& offsets)
{
    Jumps(frames);
    for (float f : frames)
        for (float offset : offsets)
            times.push_back(f + offset);
    return *this;
}

std::vector<float> kvKeyTimes::Times() const
{
    std::vector<float> out;
    for (float t : times)
        if (t >= 0 && t <= kvShowEnd + 1)
            out.push_back(t);
    std::sort(out.begin(), out.end());
    // Keys closer than a hundredth of the jump gap are one key.
    std::vector<float> unique;
    // Compares with the last key kept, so the earliest of a cluster survives.
    for (float t : out)
        if (unique.empty() || t - unique.back() > kvJumpGap / 100)
            unique.push_back(t);
    return unique;
}

kvcKeys* kvSamplePositions(const kvKeyTimes& times, const std::function<kvVec3(float)>& at)
{
    std::vector<kvKeyPoint3f> keys;
    for (float t : times.Times())
        keys.push_back({t, at(t)});
    return kvMakePointTrack(keys.data(), int32_t(keys.size()));
}

kvcKeys* kvSampleRotations(const kvKeyTimes& times, const std::function<kvQuat(float)>& at)
{
    std::vector<kvKeyQuat> keys;
    for (float t : times.Times()) {
        kvQuat q = at(t);
        if (!keys.empty()) {
            const kvQuat& p = keys.back().value;
            // q and -q are the same rotation; comparing with the stored key carries a flip
            // onwards.
            if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0)
                q = {-q.x, -q.y, -q.z, -q.w};
        }
        keys.push_back({t, q});
    }
    return kvMakeQuatTrack(keys.data(), int32_t(keys.size()));
}

float kvLastHit(const std::vector<float>& hits, float t, float decay)
{
    float last = -1;
    // Needs ascending hits, since the last match wins.
    for (float hit : hits)
        if (hit <= t)
            last = hit;
    return last < 0 ? 0 : std::exp(-(t - last) / decay);
}

float kvWindow(float t, float from, float to)
{
    // Needs from and to to differ.
    return Smooth((t - from) / (to - from));
}
