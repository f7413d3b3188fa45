// The demo driver: set-up, the frame loop and shutdown, in that order.
#pragma once

#include <cstdint>

class kvcReference;
class kvcBaseTimer;

struct kvDemoOptions {
    int32_t frames = -1; // frames to run headless, or -1 to run until the show is ended
};

class kvDemo {
public:
    // Fills the registry and loads the embedded scene. 0, or an error code after which
    // the program ends without a frame loop.
    int SetUp();
    // Runs frames until the show is ended (or for options.frames frames).
    void FrameLoop(const kvDemoOptions& options);
    // Releases everything in the reverse order of SetUp; the registry goes last.
    void ShutDown();

private:
    kvcReference* scene = nullptr;
    kvcBaseTimer* timer = nullptr;
};
