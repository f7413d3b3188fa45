// Building scene graphs in code: the show generator, the tests and the benchmarks put
// their scenes together with these. Every object comes back as CreateObject gives it
// (reference count 0) unless it was stored somewhere, as a node attached to its parent is.
#pragma once

#include "kvcKeysLinear.h"
#include "kvcNode.h"

class kvcClock;
class kvcKeys;
class kvcKeysPoint3f;
class kvcKeysQuat;
class kvcPosRotScl;

// A node of class id named name, attached as the last child of parent (when not null).
kvcNode* kvAddNode(uint32_t id, const char* name, kvcNode* parent);

template <class T>
T* kvAddNodeOf(uint32_t id, const char* name, kvcNode* parent)
{
    return static_cast<T*>(kvAddNode(id, name, parent));
}

kvcClock* kvMakeClock(float start, float end, float framesPerSecond, int32_t beforeMode, int32_t afterMode);
kvcKeysPoint3f* kvMakeConstantPoint(const kvVec3& value);
kvcKeysQuat* kvMakeConstantQuat(const kvQuat& value);
kvcKeysPoint3fLinear* kvMakePointTrack(const kvKeyPoint3f* keys, int32_t count);
kvcKeysQuatLinear* kvMakeQuatTrack(const kvKeyQuat* keys, int32_t count);
// A controller on clock with the three tracks, given to node when it is not null.
kvcPosRotScl* kvMakePosRotScl(kvcClock* clock, kvcKeys* position, kvcKeys* rotation, kvcKeys* scale,
                              kvcNode* node);
