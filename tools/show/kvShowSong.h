// The song as the show's keys follow it: when each position starts and when the drums
// hit, in frames of the show's clock, read from the song's own description at build time
// (so the keys move with the song whatever its arrangement becomes). Build time only.
#pragma once

#include <string>
#include <vector>

struct kvShowSong {
    std::vector<float> sections; // frame at which each song position starts
    float restart = 0;           // frame at which the song returns to an earlier position
    std::vector<float> kicks;    // frames of the kick drum's notes
    std::vector<float> snares;   // accented snare and clap notes (ghost notes left out)
    std::vector<float> crashes;  // crash cymbals: the drops and the final hit
    std::vector<float> hats;     // closed and open hi-hats
    std::vector<float> beats;    // the start of every fourth row

    // Frame of the start of position p (the restart beyond the last one).
    float Section(size_t p) const { return p < sections.size() ? sections[p] : restart; }
    // The hits of one list from first up to (not including) last.
    std::vector<float> Between(const std::vector<float>& hits, float first, float last) const;
};

// Reads folder/song.txt and its pages. 0, or -1 with the reason in error.
int kvReadShowSong(const std::string& folder, float framesPerSecond, kvShowSong& song, std::string& error);
