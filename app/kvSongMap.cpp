/*
 * Replays the song between XmStartRender and XmStop to learn its timing, either as a table of
 * positions per block or as the frame of one row.
 */
#include "kvSongMap.h"

#include "XmOutput.h"
#include "XmReplayer.h"
#include "XmSeek.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kvMapLeastFrames = int64_t(600) * XmRate;

} // namespace

bool kvSongMap::Build(int64_t frames)
{
    if (!XmStartRender())
        return false;
    blockFrames = XmBlockFrames;
    const int64_t mapped = std::clamp<int64_t>(std::max(frames, kvMapLeastFrames), 0, XmSeekLimitFrames);
    // The extra entry covers a last partial block: with blocks of 256 frames, 1000 frames would
    // give 3 + 1 = 4 entries.
    positions.assign(size_t(mapped / blockFrames + 1), 0);
    XmBlockPositions(XmPlayingSong, blockFrames, int32_t(positions.size()), positions.data());
    XmStop();
    return true;
}

int kvSongMap::PositionAt(int64_t frame) const
{
    if (positions.empty())
        return 0;
    const int64_t block = std::clamp<int64_t>(frame / blockFrames, 0, int64_t(positions.size()) - 1);
    return positions[size_t(block)];
}

int64_t kvSongPointFrame(const kvSongPoint& point)
{
    // A negative position means the point is given in seconds, which needs no replay; negative
    // seconds give frame 0.
    if (point.position < 0)
        return point.seconds >= 0 ? std::llround(point.seconds * XmRate) : 0;
    if (!XmStartRender())
        return -1;
    const int64_t frame = XmSeekRow(XmPlayingSong, point.position, point.row);
    XmStop();
    return frame;
}
