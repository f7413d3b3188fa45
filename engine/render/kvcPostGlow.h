// kvcPostGlow: a glow (bloom) pass. What is brighter than the threshold in the finished
// image is copied into a target of a reduced size, blurred there and added back over the
// image, so bright things shine beyond their edges. It can rest on hits of a clock: from
// each listed frame the glow starts again from nothing and is back at full strength "rest"
// frames later (a flash that lights the whole picture would otherwise glow, all of it, up
// to a flat white). The Direct3D class draws it; this class holds the stored settings and
// works out this frame's strength. Main thread; the render side reads the render copy. The
// clock is counted; the hits are owned.
#pragma once

#include "kvArray.h"
#include "kvcPostProcess.h"

#include <cstdint>

class kvcClock;
class kvcStorage;
class kvcClonage;
struct kvChunkHeader;

class kvcPostGlow : public kvcPostProcess {
public:
    static kvcClassInfo Class;

    ~kvcPostGlow() override;

    kvcClassInfo* GetClass() const override;
    // "clok" is 1 when the reference does not resolve to a clock.
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Takes this frame's strength from the clock (main thread, render side idle).
    void PrepareRender() override;

    // The strength at a frame of the clock: strength, times (frame - hit) / rest for
    // rest frames after the latest hit at or before the frame.
    float StrengthAt(float frame) const;

    float threshold = 0.6f; // "thrs": colour level (0..1) that starts to glow
    float strength = 1.5f;  // "strg": how strongly the blurred glow is added (0..4)
    float spread = 1.5f;    // "sprd": distance of the blur taps, in pixels of the reduced target
    int32_t reduction = 4;  // "redu": the glow target is the back buffer's size divided by this (1..16)
    kvArray<float> hits;    // "hits": clock frames where the glow rests (float32 each)
    float rest = 0;         // "rest": frames from a hit back to full strength
    kvcClock* clock = nullptr; // "clok", counted; null: always at full strength

    float drawnStrength = 1.5f; // render copy
};
