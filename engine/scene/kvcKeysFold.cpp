/*
 * Wraps a linear track and, with the switch on, takes a straight ramp off its samples so that the
 * last key's value meets the first. Both concrete classes accept an inner track through SetInner,
 * which checks its class and marks the drift as unknown. Sample and GetFoldDelta then call
 * KnowDrift, which derives delta and slope from the inner keys on first use and keeps them. The
 * templates hold the arithmetic, and the classes supply the key, value and track types.
 */
#include "kvcKeysFold.h"

#include "kvSceneIO.h"
#include "kvcKeysLinear.h"

static const kvcClassInfo* const kvKeysFoldBases[] = {&kvcKeys::Class};
// There is no creator, since GetFoldDelta is pure virtual; the two folded classes below have their
// own.
kvcClassInfo kvcKeysFold::Class = {kvClassKeysFold, 1, kvKeysFoldBases, "KeysFold", nullptr, nullptr};

static const kvcClassInfo* const kvKeysFoldedBases[] = {&kvcKeysFold::Class};
kvcClassInfo kvcKeysPoint3fLinearFold::Class = {kvClassKeysPoint3fLinearFold, 1, kvKeysFoldedBases,
                                                "KeysPoint3fLinearFold", kvCreate<kvcKeysPoint3fLinearFold>,
                                                nullptr};
kvcClassInfo kvcKeysQuatLinearFold::Class = {kvClassKeysQuatLinearFold, 1, kvKeysFoldedBases,
                                             "KeysQuatLinearFold", kvCreate<kvcKeysQuatLinearFold>, nullptr};

kvcKeysFold::~kvcKeysFold()
{
    kvReleaseRef(inner);
}

kvcClassInfo* kvcKeysFold::GetClass() const
{
    return &Class;
}

int kvcKeysFold::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("keys"))
        return kvcKeys::ReadChunk(header, storage);
    auto* track = ReadReferenceOf<kvcKeys>(storage, kvClassKeys);
    kvAssignRef(inner, track);
    return track ? 0 : 1;
}

void kvcKeysFold::WriteChunks(kvcStorage* storage)
{
    kvcKeys::WriteChunks(storage);
    storage->WriteReference(inner, MakeTag("keys"));
}

int kvcKeysFold::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcKeys::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassKeysFold))
        return -1;
    // This copies just the reference; the derived CopyFrom takes over the drift values that belong
    // to it.
    kvAssignRef(inner, MapReference(clone, static_cast<kvcKeysFold*>(source)->inner));
    return 0;
}

void kvcKeysFold::SetFold(int32_t on)
{
    fold = on;
}

static kvVec3 Minus(const kvVec3& a, const kvVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// This is a difference by component, not a relative rotation, which matches the way the linear
// quaternion track blends.
static kvQuat Minus(const kvQuat& a, const kvQuat& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

static kvVec3 Scaled(const kvVec3& v, float k)
{
    return {v.x * k, v.y * k, v.z * k};
}

static kvQuat Scaled(const kvQuat& v, float k)
{
    return {v.x * k, v.y * k, v.z * k, v.w * k};
}

// delta = last - first value of the keys, slope = delta / (last - first time). An inner
// track with fewer than two keys has no drift (yet: false, to look again next time).
template <class Key, class Value>
static bool FoldSetUp(const kvArray<Key>& keys, Value& delta, Value& slope)
{
    // Zeroing first means that a track with fewer than two keys is sampled without change even
    // when the switch is on.
    delta = Value{};
    slope = Value{};
    if (keys.count < 2)
        return false;
    const Key& first = keys[0];
    const Key& last = keys[keys.count - 1];
    delta = Minus(last.value, first.value);
    // With keys at times 10, 20 and 30 and x values 2, 9 and 6, delta is 6 - 2 = 4 and slope is 4
    // / 20 = 0.2 per frame.
    slope = Scaled(delta, 1 / (last.time - first.time));
    return true;
}

// Samples the inner track and, with the switch on, removes slope x (t - first time).
template <class Key, class Value, class Linear>
static void FoldSample(kvcKeys* inner, int32_t fold, const Value& slope, float t, Value* out, int32_t* cursor)
{
    if (!inner)
        return;
    // The inner track does the key search, so the caller's cursor refers to the inner keys.
    inner->Sample(t, out, cursor);
    const kvArray<Key>& keys = static_cast<Linear*>(inner)->keys;
    // In the same example, time 20 gives 9 - 0.2 * 10 = 7 and time 30 gives 6 - 0.2 * 20 = 2, the
    // first key's value. The time is not clamped: past the last key the inner value stays put
    // while the ramp goes on, so the loop holds for times within the keys.
    if (fold && keys.count > 0)
        *out = Minus(*out, Scaled(slope, t - keys[0].time));
}

kvcClassInfo* kvcKeysPoint3fLinearFold::GetClass() const
{
    return &Class;
}

int kvcKeysPoint3fLinearFold::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("keys"))
        return kvcKeysFold::ReadChunk(header, storage);
    // The tag is caught before the base class sees it because the base would take any kvcKeys,
    // while the casts in this class need a kvcKeysPoint3fLinear. An unresolved reference arrives
    // as null and is refused by SetInner as well.
    return SetInner(ReadReferenceOf<kvcKeys>(storage, kvClassKeys)) == 0 ? 0 : 1;
}

int kvcKeysPoint3fLinearFold::SetInner(kvcKeys* track)
{
    bool fits = track && IsKindOf(track->GetClass(), kvClassKeysPoint3fLinear);
    kvAssignRef(inner, fits ? track : nullptr);
    // Delta and slope belong to the previous track, so they must be derived again from the new
    // one.
    driftKnown = false;
    return fits ? 0 : -1;
}

void kvcKeysPoint3fLinearFold::KnowDrift()
{
    // The flag stays false while the inner track has fewer than two keys, so keys loaded later are
    // still found. Once it is true, edits to the inner keys go unnoticed until SetInner is called
    // again.
    if (!driftKnown && inner)
        driftKnown = FoldSetUp(static_cast<kvcKeysPoint3fLinear*>(inner)->keys, delta, slope);
}

int kvcKeysPoint3fLinearFold::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcKeysFold::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassKeysPoint3fLinearFold))
        return -1;
    auto* other = static_cast<kvcKeysPoint3fLinearFold*>(source);
    delta = other->delta;
    slope = other->slope;
    // The flag travels with the values: a source whose drift is still unknown leaves the copy to
    // derive its own later.
    driftKnown = other->driftKnown;
    return 0;
}

void kvcKeysPoint3fLinearFold::Sample(float time, void* value, int32_t* cursor)
{
    KnowDrift();
    FoldSample<kvKeyPoint3f, kvVec3, kvcKeysPoint3fLinear>(inner, fold, slope, time, static_cast<kvVec3*>(value),
                                                           cursor);
}

void* kvcKeysPoint3fLinearFold::GetFoldDelta(void* value)
{
    KnowDrift();
    *static_cast<kvVec3*>(value) = delta;
    return value;
}

kvcClassInfo* kvcKeysQuatLinearFold::GetClass() const
{
    return &Class;
}

int kvcKeysQuatLinearFold::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("keys"))
        return kvcKeysFold::ReadChunk(header, storage);
    return SetInner(ReadReferenceOf<kvcKeys>(storage, kvClassKeys)) == 0 ? 0 : 1;
}

// Keeps the rule that KnowDrift and Sample rely on for their casts: the inner track set here is a
// kvcKeysQuatLinear or null.
int kvcKeysQuatLinearFold::SetInner(kvcKeys* track)
{
    bool fits = track && IsKindOf(track->GetClass(), kvClassKeysQuatLinear);
    kvAssignRef(inner, fits ? track : nullptr);
    driftKnown = false;
    return fits ? 0 : -1;
}

void kvcKeysQuatLinearFold::KnowDrift()
{
    if (!driftKnown && inner)
        driftKnown = FoldSetUp(static_cast<kvcKeysQuatLinear*>(inner)->keys, delta, slope);
}

int kvcKeysQuatLinearFold::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcKeysFold::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassKeysQuatLinearFold))
        return -1;
    auto* other = static_cast<kvcKeysQuatLinearFold*>(source);
    delta = other->delta;
    slope = other->slope;
    driftKnown = other->driftKnown;
    return 0;
}

void kvcKeysQuatLinearFold::Sample(float time, void* value, int32_t* cursor)
{
    KnowDrift();
    FoldSample<kvKeyQuat, kvQuat, kvcKeysQuatLinear>(inner, fold, slope, time, static_cast<kvQuat*>(value), cursor);
}

void* kvcKeysQuatLinearFold::GetFoldDelta(void* value)
{
    // GetFoldDelta may come before any Sample, so the drift has to be derived here too.
    KnowDrift();
    *static_cast<kvQuat*>(value) = delta;
    return value;
}
