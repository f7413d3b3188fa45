/*
 * Converts elapsed seconds into a frame inside a range. AdvanceClock adds each step to
 * unwrappedFrame and passes a copy through WrapTime to get currentFrame. The chunks hold only the
 * modes, range and rate, so reading a range restarts playback at its start, while CopyFrom carries
 * the playback position and timings over as well.
 */
#include "kvcClock.h"

#include "kvcStorage.h"

#include <cmath>

static const kvcClassInfo* const kvClockBases[] = {&kvcReference::Class};
kvcClassInfo kvcClock::Class = {kvClassClock, 1, kvClockBases, "Clock", kvCreate<kvcClock>, nullptr};

kvcClassInfo* kvcClock::GetClass() const
{
    return &Class;
}

int kvcClock::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("ort ")) {
        int32_t modes[2];
        // A failed read keeps the previous modes but still returns 0, since the tag was
        // recognised; -1 would report it as unknown.
        if (storage->Read(modes, sizeof modes) == 0) {
            beforeMode = modes[0];
            afterMode = modes[1];
        }
        return 0;
    }
    if (header.tag == MakeTag("rang")) {
        float range[2];
        if (storage->Read(range, sizeof range) == 0) {
            start = range[0];
            end = range[1];
            currentFrame = start;
            unwrappedFrame = start;
        }
        return 0;
    }
    if (header.tag == MakeTag("fps ")) {
        float fps;
        if (storage->Read(&fps, sizeof fps) == 0)
            framesPerSecond = fps;
        return 0;
    }
    return kvcReference::ReadChunk(header, storage);
}

void kvcClock::WriteChunks(kvcStorage* storage)
{
    kvcReference::WriteChunks(storage);
    int32_t modes[2] = {beforeMode, afterMode};
    storage->WriteChunk(modes, sizeof modes, MakeTag("ort "));
    float range[2] = {start, end};
    storage->WriteChunk(range, sizeof range, MakeTag("rang"));
    storage->WriteChunk(&framesPerSecond, sizeof framesPerSecond, MakeTag("fps "));
}

int kvcClock::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcReference::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // The base call has already refused a null source, so GetClass can be called here, and this
    // check must pass before the cast below.
    if (!IsKindOf(source->GetClass(), kvClassClock))
        return -1;
    auto* other = static_cast<kvcClock*>(source);
    start = other->start;
    end = other->end;
    beforeMode = other->beforeMode;
    afterMode = other->afterMode;
    framesPerSecond = other->framesPerSecond;
    currentFrame = other->currentFrame;
    unwrappedFrame = other->unwrappedFrame;
    stepFrames = other->stepFrames;
    elapsedSeconds = other->elapsedSeconds;
    stepSeconds = other->stepSeconds;
    return 0;
}

void kvcClock::AdvanceClock(float dt)
{
    elapsedSeconds += dt;
    stepSeconds = dt;
    stepFrames = dt * framesPerSecond;
    // The running sum stays unwrapped because ping-pong needs the number of periods travelled,
    // which a wrapped frame has lost. At 30 frames per second, 0.5 seconds from frame 0 gives 15,
    // which a looping range of 0 to 10 turns into 5.
    unwrappedFrame += stepFrames;
    currentFrame = unwrappedFrame;
    WrapTime(currentFrame);
}

// Whether distance d covers an odd number of whole periods (stays in floating point, so
// frames far outside the range cannot overflow an integer).
static bool IsOddPeriod(float d, float length)
{
    return std::fmod(std::trunc(d / length), 2.0f) != 0;
}

int kvcClock::WrapTime(float& frame) const
{
    float length = end - start;
    float t = frame;
    if (t < start) {
        // A range of zero length has no period: looping and ping-pong settle on its start.
        if (beforeMode == kvClockLoop) {
            // Counts back from the end: in a range of 10 to 20, frame 7 lies 3 before the start
            // and becomes 17.
            frame = length > 0 ? end - std::fmod(start - t, length) : start;
            return 0;
        }
        if (beforeMode == kvClockPingPong) {
            if (length > 0) {
                float d = start - t;
                float r = std::fmod(d, length);
                // Odd periods run backwards from the end. In a range of 10 to 20, frame 7 gives
                // 13, while frame -3, at distance 13, gives 17.
                frame = IsOddPeriod(d, length) ? end - r : start + r;
            } else {
                frame = start;
            }
            return 0;
        }
        frame = start;
        return -1;
    }
    // The end itself counts as outside, so a looping clock that reaches it shows start, and a
    // holding one returns 1.
    if (t >= end) {
        if (afterMode == kvClockLoop) {
            frame = length > 0 ? start + std::fmod(t - start, length) : start;
            return 0;
        }
        if (afterMode == kvClockPingPong) {
            if (length > 0) {
                float d = t - start;
                float r = std::fmod(d, length);
                frame = IsOddPeriod(d, length) && r != 0 ? end - r : start + r;
            } else {
                frame = start;
            }
            return 0;
        }
        frame = end;
        return 1;
    }
    return 0;
}
