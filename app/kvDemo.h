// The demo driver: set-up, the frame loop with the music-driven timeline, and shutdown,
// in that order, on the main thread.
#pragma once

#include <cstdint>

class kvcBaseTimer;
class kvcCamera;
class kvcScene;

struct kvDemoOptions {
    int32_t frames = -1;      // frames to run, or -1 to run until Escape
    int32_t modeIndex = 0;    // index into the sorted display modes (the dialog's default)
    int32_t modeWidth = 0;    // a mode asked for by size instead (0: use modeIndex)
    int32_t modeHeight = 0;
    bool sound = true;        // off: the song plays muted, so the timeline keeps its cuts
    bool windowed = false;    // a window of the mode's size instead of full screen
    bool offscreen = false;   // no display: draw offscreen (EGL surfaceless on Linux)
    bool listModes = false;   // print the display modes and end
    bool stats = false;       // print what the show did at the end
    bool dialog = false;      // ask for the mode and the sound in the setup dialog (where a display exists)
};

// The song position at which the show fades out, and the frame of the first clock from
// which the second camera takes over.
constexpr int kvFadePosition = 11;
constexpr float kvSecondCameraFrame = 360;

class kvDemo {
public:
    explicit kvDemo(const kvDemoOptions& options) : options(options) {}

    // Fills the registry, creates the graphics device on the chosen mode, loads the
    // embedded scene, overlay and song. 0, or nonzero after which the program ends
    // without a frame loop (having said why).
    int SetUp();
    // Runs frames until Escape (or for options.frames frames).
    void FrameLoop();
    // Releases everything in the reverse order of SetUp; the registry goes last.
    void ShutDown();

    // One pass of the timeline, without drawing: the cut on a jump of the song position,
    // the fade at the last position, the camera by the clock's frame, then the clocks and
    // transforms. Main thread.
    void AdvanceTimeline(int position, float timeStep);

    kvcScene* Scene() const { return scene; }
    // True when SetUp ended because the user cancelled the setup dialog.
    bool Cancelled() const { return cancelled; }

private:
    int ChooseDisplay();
    int BuildOverlay();
    void RestartTimeline();
    void PrintStats(int32_t frames, float seconds) const;
    void ShowError(const char* text) const;

    kvDemoOptions options;
    kvcScene* scene = nullptr;    // counted
    kvcCamera* camera1 = nullptr; // plain pointers into the scene
    kvcCamera* camera2 = nullptr;
    kvcBaseTimer* timer = nullptr; // counted
    int previousPosition = 0;
    bool registered = false;
    bool cancelled = false;
};
