// Where the frame loop takes each frame's time step and song position from: the real
// timer and the sound device while the show plays, or a fixed step and the capture sound
// back end, which plays exactly one frame's samples per frame, while it is captured. The
// loop itself is the same for both (kvDemo::Step). Main thread.
#pragma once

#include <cstdint>

class kvcBaseTimer;
class kvSongMap;

struct kvFrameTime {
    float step;    // seconds since the previous frame (0 for the first)
    int position;  // the song position heard at this frame
    int64_t songFrame = 0; // the song's sample frame heard at this frame
};

class kvFrameSource {
public:
    virtual ~kvFrameSource() = default;
    // Once, after the song has started and before the first frame.
    virtual void Start() = 0;
    // The next frame's time; false when the show ends before it.
    virtual bool NextFrame(kvFrameTime& time) = 0;
    // After the frame has been handed to the device.
    virtual void FrameHandedOver() {}
    // Seconds of show time that the frames so far have covered.
    virtual double ShowSeconds() const = 0;

protected:
    // Whether the song is back at position 0 after having left it: one pass is over.
    bool BackAtStart(int position)
    {
        const bool back = leftStart && position == 0;
        leftStart = leftStart || position != 0;
        return back;
    }

private:
    bool leftStart = false; // the song has been at a position other than 0
};

// The show as it plays: the frame timer's measured delta, the position the device plays,
// until Escape or Ctrl-C (kvInterrupt, caught from Start), which ends it the same way, or
// with onePass (offscreen, where nobody can press Escape) until the song is back at
// position 0, before that frame.
class kvRealTimeSource final : public kvFrameSource {
public:
    explicit kvRealTimeSource(bool onePass = false);
    ~kvRealTimeSource() override;
    void Start() override;
    bool NextFrame(kvFrameTime& time) override;
    double ShowSeconds() const override { return seconds; }

private:
    kvcBaseTimer* timer = nullptr; // counted
    double seconds = 0;
    bool onePass;
};

// The show as it is captured: frame n is at n / fps seconds; after each frame the capture
// back end plays the samples up to the next frame's time (44100 n / fps, rounded down), so
// the position each frame hears is the one the song has at that frame's time. Ends after
// `frameLimit` frames or, with no limit, before the first frame at which the song is back
// at position 0 (one pass of the song); and early, after the frames so far, on Ctrl-C
// (kvInterrupted) or once the capture's sound file has failed.
//
// A part of a capture starts at frame `firstFrame` of the whole one (the song started
// there, XmStart(SamplesBefore(firstFrame))), and its positions come from `map`: the
// ring of a part is cut into blocks elsewhere in the song than the whole one's, so what it
// hears could change a block earlier or later.
class kvCaptureSource final : public kvFrameSource {
public:
    kvCaptureSource(int32_t fps, int32_t frameLimit, int64_t firstFrame = 0, const kvSongMap* map = nullptr);
    void Start() override {}
    bool NextFrame(kvFrameTime& time) override;
    void FrameHandedOver() override;
    double ShowSeconds() const override { return double(frame) / fps; }

    // Sample frames of sound up to the start of frame n.
    int64_t SamplesBefore(int64_t n) const;

private:
    int32_t fps;
    int32_t frameLimit; // -1: one pass of the song
    int64_t firstFrame;
    const kvSongMap* map; // not owned; null for a whole capture
    int32_t frame = 0;  // frames handed over so far
};

// Frames in one pass of the current song at fps, found by rendering it without a device
// before the show starts (under a second). -1 when the song cannot be rendered.
int32_t kvSongPassFrames(int32_t fps);
