// The song of a show that has none: an XM module of one empty pattern. It plays silence,
// so that the sound device and a capture's sound track run as with any song, and its
// position never moves, so that the timeline never cuts. Any thread; pure.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> kvSilentSong();
