// Where the song stands at each moment of a play from its start, without playing it: the
// position each block of the sound ring records (what the show hears, block by block),
// and the frame a song point names. The timeline replays itself from it after a seek, and
// a capture's part takes its positions from it, so that they are the whole capture's.
// Main thread, while the song does not play (it uses the player's replay state).
#pragma once

#include "kvDemoOptions.h"

#include <cstdint>
#include <vector>

class kvSongMap {
public:
    // Maps the current song from its start for at least `frames` sample frames and at
    // least ten minutes. False without a song.
    bool Build(int64_t frames);
    // The position heard while the sample frame `frame` of the song plays (the last mapped
    // one beyond the map).
    int PositionAt(int64_t frame) const;
    int64_t Frames() const { return int64_t(positions.size()) * blockFrames; }

private:
    std::vector<uint8_t> positions; // one per block
    int32_t blockFrames = 1;
};

// The sample frame at which the current song first plays the point: its seconds, or tick 0
// of its row. -1 when the song never plays that row (or there is no song).
int64_t kvSongPointFrame(const kvSongPoint& point);
