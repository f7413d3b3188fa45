// The demo driver: set-up, the frame loop with the music-driven timeline, and shutdown,
// in that order, on the main thread. The loop takes its frames from a source: the real
// timer and the sound device while the show plays, a fixed step and the capture sound
// back end while it is captured to a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class kvcCamera;
class kvcScene;
class kvCaptureWriter;
class kvFrameReadBack;
class kvFrameSource;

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
// What SetUp returns when the program ends without a show but without a failure (the
// display modes were listed, or the user cancelled the setup dialog).
constexpr int kvSetUpDone = 1;
// The size of a capture when none is asked for.
constexpr int32_t kvCaptureWidth = 1280;
constexpr int32_t kvCaptureHeight = 720;

// The display modes the show offers, as --list-modes prints them ("800x600x32"), one a
// line, smallest first; empty without Direct3D. (The web page offers them as its sizes.)
std::string kvDisplayModeList();

class kvDemo {
public:
    explicit kvDemo(const kvDemoOptions& options);
    ~kvDemo();

    // Fills the registry, creates the graphics device on the chosen mode (or, for a
    // capture, offscreen at the capture's size), loads the embedded scene, overlay and
    // song. 0, or nonzero after which the program ends without a frame loop (having said
    // why).
    int SetUp();
    // Runs frames until the source ends the show (Escape, options.frames, the end of a
    // capture): StartFrames, Step until it returns false, FinishFrames. 0, or nonzero when
    // the capture could not be written (having said why).
    int FrameLoop();
    // Starts the song and the frame source, before the first Step.
    void StartFrames();
    // One pass of the loop: the source's time step and song position, the timeline, the
    // frame handed to the device. False (and no frame) once the show has ended.
    bool Step();
    // Ends the frames: finishes a capture and prints --stats. 0 or nonzero as FrameLoop.
    int FinishFrames();
    // Releases everything in the reverse order of SetUp; the registry goes last.
    void ShutDown();

    // One pass of the timeline, without drawing: the cut on a jump of the song position,
    // the fade at the last position, the camera by the clock's frame, then the clocks and
    // transforms. Main thread.
    void AdvanceTimeline(int position, float timeStep);

    kvcScene* Scene() const { return scene; }

    // The whole program after its command line: SetUp, FrameLoop when it succeeded, ShutDown.
    // 0 after a show, kvSetUpDone when none was wanted, else nonzero (having said why).
    static int Run(const kvDemoOptions& options);

private:
    int ChooseDisplay();
    int ChooseCaptureSize(int32_t& width, int32_t& height);
    int OpenCapture(int32_t width, int32_t height);
    int BuildOverlay();
    void SetCameraRatios();
    void RestartTimeline();
    void ShowProgress(bool last);
    void PrintStats(double seconds) const;
    void ShowError(const char* text) const;

    kvDemoOptions options;
    kvcScene* scene = nullptr;    // counted
    kvcCamera* camera1 = nullptr; // plain pointers into the scene
    kvcCamera* camera2 = nullptr;
    std::unique_ptr<kvFrameSource> source;
    std::unique_ptr<kvCaptureWriter> writer;     // while capturing
    std::unique_ptr<kvFrameReadBack> readBack;   // while capturing
    int32_t frame = 0;         // frames handed over by Step
    int32_t frameTotal = -1;   // frames a capture will have (for its progress line)
    int64_t startCounter = 0;  // when the frames started (platform counter)
    int64_t progressCounter = 0; // when the progress line was last written
    int previousPosition = 0;
    bool registered = false;
};
