// kvcPostFeedback: a feedback pass. The previous finished image, a little enlarged about
// the centre and faded, is kept wherever it is brighter than the new one (a maximum
// blend), so moving light leaves trails that grow outward and die away. It runs while the
// frame of its clock lies between "from" and "till", ramping in and out over "ramp"
// frames; without a clock it always runs. Amount and zoom are per sixtieth of a second
// of the clock, so that the trails look alike at any frame rate. The Direct3D class draws
// it; this class holds the stored settings and works out this frame's strength and zoom.
#pragma once

#include "kvcPostProcess.h"

#include <cstdint>

class kvcClock;
class kvcStorage;
class kvcClonage;
struct kvChunkHeader;

class kvcPostFeedback : public kvcPostProcess {
public:
    static kvcClassInfo Class;

    ~kvcPostFeedback() override;

    kvcClassInfo* GetClass() const override;
    // "clok" is 1 when the reference does not resolve to a clock.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Takes this frame's strength and zoom from the clock and the time since the last
    // frame (main thread, render side idle).
    void PrepareRender() override;

    // The strength at a frame of the clock: amount inside [from, till], ramping linearly
    // over ramp frames at both ends, 0 outside; amount when till < from (always on).
    float StrengthAt(float frame) const;

    float amount = 0.8f;        // "amnt": how much of the previous image stays after 1/60 s (0..1)
    float zoom = 1.02f;         // "zoom": the previous image's enlargement in 1/60 s (1..4)
    float from = 0, till = -1;  // "from", "till": clock frames of the active span
    float ramp = 0;             // "ramp": frames to fade in and out
    int32_t reduction = 2;      // "redu": the kept image is the back buffer's size divided by this (1..16)
    kvcClock* clock = nullptr;  // "clok", counted; null: always on

    float drawnStrength = 0;    // render copies
    float drawnZoom = 1;

private:
    float lastFrame = -1;       // the clock's frame at the last PrepareRender, -1 before the first
};
