/*
 * Creates scene objects by class id and fills them in for code that builds scenes. Clocks and
 * tracks are made first, then joined by kvMakePosRotScl, which can hand the finished controller to
 * a node. A failed creation comes back as null, so callers must test the result before using it.
 */
#include "kvSceneBuild.h"

#include "kvcClock.h"
#include "kvcKeys.h"
#include "kvcPosRotScl.h"

kvcNode* kvAddNode(uint32_t id, const char* name, kvcNode* parent)
{
    kvcReference* object = CreateObject(id);
    if (!object || !IsKindOf(object->GetClass(), kvClassNode)) {
        if (object) {
            // A new object has a count of 0, so taking and dropping one reference is what destroys
            // the object of the wrong class.
            object->AddRef();
            object->Release();
        }
        return nullptr;
    }
    auto* node = static_cast<kvcNode*>(object);
    node->SetName(name);
    // Without a parent nothing holds the node yet, and the caller must store it somewhere.
    if (parent)
        node->AttachTo(parent);
    return node;
}

kvcClock* kvMakeClock(float start, float end, float framesPerSecond, int32_t beforeMode, int32_t afterMode)
{
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    if (!clock)
        return nullptr;
    clock->start = start;
    clock->end = end;
    // Both frame values begin at start, so the clock is consistent before its first update.
    clock->currentFrame = start;
    clock->unwrappedFrame = start;
    clock->framesPerSecond = framesPerSecond;
    clock->beforeMode = beforeMode;
    clock->afterMode = afterMode;
    return clock;
}

kvcKeysPoint3f* kvMakeConstantPoint(const kvVec3& value)
{
    auto* track = static_cast<kvcKeysPoint3f*>(CreateObject(kvClassKeysPoint3f));
    if (track)
        track->value = value;
    return track;
}

kvcKeysQuat* kvMakeConstantQuat(const kvQuat& value)
{
    auto* track = static_cast<kvcKeysQuat*>(CreateObject(kvClassKeysQuat));
    if (track)
        track->value = value;
    return track;
}

// The cast is unchecked, so id must name exactly the class given as Track.
template <class Track, class Key>
static Track* MakeTrack(uint32_t id, const Key* keys, int32_t count)
{
    auto* track = static_cast<Track*>(CreateObject(id));
    if (!track)
        return nullptr;
    // Stops at the first key that cannot be added, so the track holds an unbroken leading run of
    // the keys, possibly fewer than count.
    for (int32_t i = 0; i < count; ++i)
        if (track->keys.Add(keys[i]) < 0)
            break;
    return track;
}

kvcKeysPoint3fLinear* kvMakePointTrack(const kvKeyPoint3f* keys, int32_t count)
{
    return MakeTrack<kvcKeysPoint3fLinear>(kvClassKeysPoint3fLinear, keys, count);
}

kvcKeysQuatLinear* kvMakeQuatTrack(const kvKeyQuat* keys, int32_t count)
{
    return MakeTrack<kvcKeysQuatLinear>(kvClassKeysQuatLinear, keys, count);
}

kvcPosRotScl* kvMakePosRotScl(kvcClock* clock, kvcKeys* position, kvcKeys* rotation, kvcKeys* scale,
                              kvcNode* node)
{
    auto* control = static_cast<kvcPosRotScl*>(CreateObject(kvClassPosRotScl));
    // On this path none of the arguments has been stored, so the clock and tracks remain the
    // caller's to deal with.
    if (!control)
        return nullptr;
    control->SetClock(clock);
    control->SetPosition(position);
    control->SetRotation(rotation);
    control->SetScale(scale);
    if (node)
        node->SetController(control);
    return control;
}
