// A capture of the show in progress: the writer of its output, the read-back of each frame
// from the device, the frame count it will reach and the progress line on a terminal.
// Opened before the graphics device is made (the sound back end must write the capture's
// WAV from the song's start), attached to the device once it exists, finished after the
// last frame. Main thread; the read-back runs on the render side between Attach and Finish.
#pragma once

#include "kvDemoOptions.h"

#include <cstdint>
#include <memory>

class kvCaptureWriter;
class kvFrameReadBack;

class kvCapture {
public:
    explicit kvCapture(const kvDemoOptions& options);
    ~kvCapture();

    // Starts the output at that size and sends the song's sound to its WAV file. False
    // after one error line; a --seconds or --frames whose sound a WAV file cannot hold is
    // refused here, before anything is written.
    bool Open(int32_t width, int32_t height);
    // Frames the capture is to draw: --seconds or --frames, whichever ends first, or -1
    // for one pass of the song.
    int32_t FrameLimit() const;
    // Installs the read-back as the device's frame reader; total is the frame count the
    // progress line counts towards.
    void Attach(int32_t total);
    // True once a frame could not be written (the encoder stopped, the disk is full): the
    // frame loop stops drawing.
    bool Failed() const;
    // The progress line after frame frames (a terminal only; at most four a second unless last).
    void ShowProgress(int32_t frame, bool last);
    // After the last frame, the render side idle: removes the frame reader, stops the song
    // (the sound back end closes its file), ends the output. 0; kvExitInterrupted when
    // Ctrl-C stopped it and what was drawn was written, as the writer's line says; or -1
    // after one error line.
    int Finish(int32_t frame);

private:
    const kvDemoOptions& options;
    std::unique_ptr<kvCaptureWriter> writer;
    std::unique_ptr<kvFrameReadBack> readBack;
    int32_t frameTotal = -1;
    int64_t startCounter = 0;    // when the frames started (platform counter)
    int64_t progressCounter = 0; // when the progress line was last written
};
