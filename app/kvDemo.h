// The demo driver: set-up, the frame loop with the music-driven timeline, and shutdown,
// in that order, on the main thread. The loop takes its frames from a source: the real
// timer and the sound device while the show plays, a fixed step and the capture sound
// back end while it is captured to a file. The demo owns its show's data, the scene it
// loads from it (one reference) and the capture.
#pragma once

#include "kvDemoOptions.h"
#include "kvDisplayChoice.h"
#include "kvShowControl.h"
#include "kvShowData.h"
#include "kvShowInfo.h"
#include "kvShowWatch.h"
#include "kvSongMap.h"
#include "kvTimeline.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class kvcScene;
class kvCapture;
class kvFrameSource;

class kvDemo {
public:
    kvDemo(const kvDemoOptions& options, kvShowData show);
    ~kvDemo();

    // Fills the registry, creates the graphics device on the chosen mode (or, for a
    // capture, offscreen at the capture's size), loads the show's scene, overlay and
    // song. 0, or nonzero after which the program ends without frames (having said why).
    int SetUp();
    // Starts the song and the frame source, before the first Step.
    void StartFrames();
    // One pass of the loop: the source's time step and song position, the timeline, the
    // frame handed to the device. False (and no frame) once the show has ended.
    bool Step();
    // Ends the frames: finishes a capture and prints --stats. 0, or nonzero when the
    // capture could not be written (having said why).
    int FinishFrames();
    // Releases everything in the reverse order of SetUp; the registry goes last.
    void ShutDown();

    // --watch: reloads the blocks whose files changed (and have settled) since the last
    // call, keeping the song's time; an imported glTF scene is imported again. A block that
    // does not read, import or load leaves the show as it was, after a line on stderr
    // saying why. Step calls it twice a second.
    void WatchShow();

    kvcScene* Scene() const { return scene; }
    kvTimeline& Timeline() { return timeline; }

    // The whole program after its command line: SetUp, the frames through the platform's
    // frame loop, ShutDown. Returns the program's exit code where the frame loop returns
    // (the desktop); on the web the page hears it when the show ends.
    static int Run(const kvDemoOptions& options, kvShowData show);

private:
    int ChooseDisplay();
    // The show has a song to drive its timeline (a show of its own may have none).
    bool HasSong() const;
    // Frames of one pass of the scene's first clock at the capture's rate.
    int32_t ClockPassFrames() const;
    int ChooseStart();
    void Reload(unsigned changed);
    // Reads a changed block's file again; an imported scene is imported again.
    bool ReadBlock(kvShowBlockBit bit, kvShowBlock& block, std::string& error);
    bool ReplaceScene(const kvShowData& next);
    bool ReplaceSong(const kvShowData& next, int64_t songFrame);
    float AspectRatio() const;
    // Says text ("D3D error", "Scene error") and, on its second line, the cause when there is
    // one: on stderr, and in a message box where somebody is there to read it.
    void ShowError(const char* text, const std::string& cause = std::string()) const;

    kvDemoOptions options;
    kvShowData show;
    std::vector<uint8_t> silence; // the song of a show without one
    kvcScene* scene = nullptr; // counted
    kvTimeline timeline;
    kvSongMap songMap;         // the song's positions, for the timeline after a seek and a capture's part
    kvShowControl control;     // the keys, while the show plays
    kvShowInfo info;           // the on-screen line, while the show plays
    int64_t startFrame = 0;    // the song frame the show (or the capture's part) starts at
    int32_t firstFrame = 0;    // a capture's part: its first frame in the whole capture
    kvShowWatch watch;         // --watch
    int64_t watchCounter = 0;  // when the files were last looked at (platform counter)
    std::unique_ptr<kvFrameSource> source;
    std::unique_ptr<kvCapture> capture; // while capturing
    int32_t frame = 0;         // frames handed over by Step
    int64_t startCounter = 0;  // when the frames started (platform counter)
    bool registered = false;
};
