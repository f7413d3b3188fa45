/*
 * Stores the settings of a feedback pass and turns them into the two values the drawing uses,
 * drawnStrength and drawnZoom. PrepareRender reads the clock, asks StrengthAt for the strength at
 * that frame, then raises strength and zoom to the power of the time passed. It must run once per
 * drawn frame, because lastFrame carries the clock position from one call to the next.
 */
#include "kvcPostFeedback.h"

#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcStorage.h"

#include <algorithm>
#include <cmath>

static const kvcClassInfo* const kvPostFeedbackBases[] = {&kvcPostProcess::Class};
kvcClassInfo kvcPostFeedback::Class = {kvClassPostFeedback, 1, kvPostFeedbackBases, "PostFeedback",
                                       kvCreate<kvcPostFeedback>, nullptr};

kvcPostFeedback::~kvcPostFeedback()
{
    kvReleaseRef(clock);
}

kvcClassInfo* kvcPostFeedback::GetClass() const
{
    return &Class;
}

int kvcPostFeedback::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("amnt"): storage->Read(&amount, 4); return 0;
    case MakeTag("zoom"): storage->Read(&zoom, 4); return 0;
    case MakeTag("from"): storage->Read(&from, 4); return 0;
    case MakeTag("till"): storage->Read(&till, 4); return 0;
    case MakeTag("ramp"): storage->Read(&ramp, 4); return 0;
    case MakeTag("redu"): storage->Read(&reduction, 4); return 0;
    case MakeTag("clok"): {
        auto* read = kvAs<kvcClock>(storage->ReadReference(), kvClassClock);
        // The result is assigned even when it is null; the return value of 1 then reports the
        // unresolved clock.
        kvAssignRef(clock, read);
        return read ? 0 : 1;
    }
    default: return kvcPostProcess::ReadChunk(header, storage);
    }
}

void kvcPostFeedback::WriteChunks(kvcStorage* storage)
{
    kvcPostProcess::WriteChunks(storage);
    storage->WriteChunk(&amount, 4, MakeTag("amnt"));
    storage->WriteChunk(&zoom, 4, MakeTag("zoom"));
    storage->WriteChunk(&from, 4, MakeTag("from"));
    storage->WriteChunk(&till, 4, MakeTag("till"));
    storage->WriteChunk(&ramp, 4, MakeTag("ramp"));
    storage->WriteChunk(&reduction, 4, MakeTag("redu"));
    if (clock)
        storage->WriteReference(clock, MakeTag("clok"));
}

int kvcPostFeedback::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    if (int result = kvcPostProcess::CopyFrom(source, clone); result != 0)
        return result;
    auto* feedback = kvAs<kvcPostFeedback>(source, kvClassPostFeedback);
    if (!feedback)
        return -1;
    amount = feedback->amount;
    zoom = feedback->zoom;
    from = feedback->from;
    till = feedback->till;
    ramp = feedback->ramp;
    reduction = feedback->reduction;
    kvAssignRef(clock, kvAs<kvcClock>(clone->MapObject(feedback->clock), kvClassClock));
    return 0;
}

float kvcPostFeedback::StrengthAt(float frame) const
{
    if (till < from)
        return amount;
    // Written as a negated test so that a NaN frame also gives 0.
    if (!(frame >= from && frame <= till))
        return 0;
    if (ramp <= 0)
        return amount;
    // The nearer end decides. With from 10, till 50, ramp 8 and amount 0.8, frame 12 has edge 2
    // and gives 0.8 * 2 / 8 = 0.2.
    const float edge = std::min(frame - from, till - frame);
    return amount * std::min(1.0f, edge / ramp);
}

void kvcPostFeedback::PrepareRender()
{
    const float frame = clock ? clock->currentFrame : 0;
    // Sixtieths of a second since the last frame: one for a clockless pass, and one after
    // a jump (a restart or a first frame), where the time between means nothing.
    float steps = 1;
    // The step must be forward and shorter than one second, which also keeps the divisor above
    // zero. A paused clock counts as one step.
    if (clock && lastFrame >= 0 && frame > lastFrame && frame - lastFrame < clock->framesPerSecond)
        steps = (frame - lastFrame) * 60 / clock->framesPerSecond;
    lastFrame = frame;
    const float strength = StrengthAt(frame);
    // Fading compounds, hence a power: one frame of a 30 fps clock is 2 steps, so 0.8 becomes
    // 0.64. The cap at 1 stops trails from growing brighter.
    drawnStrength = strength > 0 ? std::pow(std::min(strength, 1.0f), steps) : 0;
    drawnZoom = std::pow(std::clamp(zoom, 1.0f, 4.0f), steps);
}
