// What the command line asks of the demo: the display, the sound, the frames, a capture.
// Filled by kvParseCommandLine on the main thread before the demo starts; read-only after.
#pragma once

#include <cstdint>

// A moment of the song: a song position and row, or a time from the song's start.
struct kvSongPoint {
    int32_t position = -1; // -1: given in seconds (or not at all)
    int32_t row = 0;
    double seconds = -1;   // -1 with no position: not given

    bool Given() const { return position >= 0 || seconds >= 0; }
};

struct kvDemoOptions {
    const char* program = "glimmerdrop"; // the name that begins error lines
    int32_t frames = -1;      // frames to run, or -1 to run until Escape (or the capture's end)
    int32_t modeIndex = 0;    // index into the sorted display modes (the dialog's default)
    bool modeIndexGiven = false; // the index was asked for (a capture's size is otherwise its own)
    int32_t modeWidth = 0;    // a mode asked for by size instead (0: use modeIndex)
    int32_t modeHeight = 0;
    const char* capturePath = nullptr; // capture the show to this file or folder
    int32_t captureFps = 60;
    double captureSeconds = -1; // length of the capture; -1: one pass of the song
    int32_t antiAlias = -1;   // multisamples per pixel (0, 2, 4, 8); -1: 4 for a capture, none in real time
    int32_t supersample = 1;  // a capture draws at this many times its size and filters down (1..4)
    bool sound = true;        // off: the song plays muted, so the timeline keeps its cuts
    bool windowed = false;    // a window of the mode's size instead of full screen
    bool offscreen = false;   // no display: draw offscreen (EGL surfaceless on Linux)
    bool listModes = false;   // print the display modes and end
    bool stats = false;       // print what the show did at the end
    bool verbose = false;     // say the details behind a plain message (why there is no sound)
    const char* showPath = nullptr;    // a show of its own: a container, or a glTF scene to import
    const char* songPath = nullptr;    // the XM module that drives it (none: the clock drives it)
    const char* overlayPath = nullptr; // an image laid over the whole picture
    bool dialog = false;      // ask for the mode and the sound in the setup dialog (where a display exists)
    kvSongPoint start;        // --start: where the show starts (default: the song's start)
    kvSongPoint from;         // --from: where a capture's part starts
    int32_t loopFirst = -1;   // --loop A-B: song positions A to B play as a loop (-1: none)
    int32_t loopLast = -1;
    bool watch = false;       // reload the show when its files change
};
