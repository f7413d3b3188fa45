// kvcClock: turns elapsed seconds into an animation frame inside a frame range, holding,
// looping or ping-ponging outside it.
#pragma once

#include "kvcReference.h"

#include <cstdint>

enum kvClockMode : int32_t { kvClockHold = 0, kvClockLoop = 1, kvClockPingPong = 2 };

class kvcClock : public kvcReference {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Advances by dt seconds and recomputes the current frame from the unwrapped one.
    void AdvanceClock(float dt);
    // Brings frame into the range: -1 when held at start, 1 when held at end, else 0.
    int WrapTime(float& frame) const;

    float start = 0;
    float end = 0;
    int32_t beforeMode = kvClockHold;
    int32_t afterMode = kvClockLoop;
    float framesPerSecond = 30;
    float currentFrame = 0;
    float unwrappedFrame = 0;
    float stepFrames = 0;
    float elapsedSeconds = 0;
    float stepSeconds = 0;
};
