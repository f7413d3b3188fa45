// The keys that steer the show while it plays, and what follows from them: seeks by song
// position (Left/Right one, Page Up/Down four, Home the start), a pause of the picture and
// the song (Space), a loop of the position being heard (L, again: off) and the on-screen
// line (F1 or H). The player carries the requests out on its output thread (XmOutput.h);
// the timeline follows whatever the song does through the jumps in the frame heard.
// Main thread.
#pragma once

#include "kvDesktop.h"

#include <cstdint>

class kvShowControl {
public:
    // The song's length in positions, and a loop already asked for (--loop).
    void Start(int32_t songLength, int32_t loopFirst, int32_t loopLast);
    // Carries out one key.
    void Press(kvKey key);
    // The keys pressed since the last frame (after the desktop's events).
    void TakeKeys();
    // Once per frame, with the song frame heard and the frame's time step: true when the
    // song jumped (a seek, a loop coming round), after which the timeline must be put where
    // the song now is.
    bool Jumped(int64_t songFrame, float timeStep);

    bool Paused() const { return paused; }
    bool InfoShown() const { return info; }
    bool Looping() const { return loopFirst >= 0; }

private:
    void SeekPosition(int32_t position);
    // The position the keys count from: the one last asked for while it is not yet heard,
    // else the one heard.
    int32_t BasePosition() const;

    int32_t songLength = 1;
    int32_t loopFirst = -1, loopLast = -1;
    int32_t asked = -1;        // the position of the last seek, until it is heard
    int64_t askedCounter = 0;  // when (platform counter)
    int64_t lastFrame = -1;    // the song frame heard at the previous frame
    bool paused = false;
    bool info = false;
};
