/*
 * Checks keyframe tracks and the controller that applies them to a node. The constant, linear and
 * folded tracks are sampled through the same call, which takes a time and a cursor that the caller
 * keeps between calls. ControlledNode ties a clock and three constant tracks to a kvcPosRotScl,
 * and UpdateTransforms on its node runs the path from clock frame to sampled channels to local
 * matrix. Other tests load hand-built containers in which objects name one another by index, to
 * see what a bad reference leaves behind.
 */
#include "kvSceneTestUtil.h"

#include "kvcClock.h"
#include "kvcKeys.h"
#include "kvcKeysFold.h"
#include "kvcKeysLinear.h"
#include "kvcNode.h"
#include "kvcPosRotScl.h"
#include "kvcSector.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Keys are added in the order given and not sorted, so they must be listed by rising time. The
// caller releases the track.
kvcKeysPoint3fLinear* MakePoints(std::initializer_list<kvKeyPoint3f> keys)
{
    auto* track = kvMake<kvcKeysPoint3fLinear>(kvClassKeysPoint3fLinear);
    for (const kvKeyPoint3f& key : keys)
        track->keys.Add(key);
    return track;
}

kvVec3 SampleAt(kvcKeys* track, float t, int32_t& cursor)
{
    // The -1 values are a marker: a track that writes nothing leaves them in place, and tests read
    // x == -1 as "no sample".
    kvVec3 out = {-1, -1, -1};
    track->Sample(t, &out, &cursor);
    return out;
}

} // namespace

TEST_F(kvSceneTest, LinearSamplingWalksTheCursorBothWays)
{
    kvcKeysPoint3fLinear* track = MakePoints({{0, {0, 0, 0}}, {10, {10, 0, 0}}, {20, {40, 0, 0}}});
    int32_t cursor = 0;
    // Halfway from 10 to 20, so 10 + 0.5 * 30 = 25. The cursor ends on the key that opens the
    // interval, index 1.
    EXPECT_FLOAT_EQ(SampleAt(track, 15, cursor).x, 25);
    EXPECT_EQ(cursor, 1);
    // The cursor is a starting point and not a lower bound: an earlier time moves it back to 0.
    EXPECT_FLOAT_EQ(SampleAt(track, 5, cursor).x, 5);
    EXPECT_EQ(cursor, 0);
    // A time exactly on a key belongs to the interval that starts there, so the cursor goes to 1.
    EXPECT_FLOAT_EQ(SampleAt(track, 10, cursor).x, 10);
    EXPECT_EQ(cursor, 1);
    track->Release();
}

TEST_F(kvSceneTest, LinearSamplingOutsideTheKeysStaysInside)
{
    kvcKeysPoint3fLinear* track = MakePoints({{0, {1, 0, 0}}, {10, {2, 0, 0}}});
    // Times before the first or after the last key hold the end value, with no extrapolation. The
    // last two cases pass in cursors of 1000 and -7, as a stale or unset one might be, and still
    // expect 1.5 at the midpoint.
    struct Case {
        float t;
        int32_t cursorIn;
        float x;
    } cases[] = {
        {-5, 0, 1}, {10, 0, 2}, {1e9f, 1, 2}, {5, 1000, 1.5f}, {5, -7, 1.5f},
    };
    for (const Case& c : cases) {
        int32_t cursor = c.cursorIn;
        EXPECT_FLOAT_EQ(SampleAt(track, c.t, cursor).x, c.x) << "t " << c.t;
        // Whatever comes in, the cursor must leave as a valid key index, since the caller hands it
        // back on the next call.
        EXPECT_GE(cursor, 0);
        EXPECT_LT(cursor, 2);
    }
    int32_t cursor = 0;
    // Comparisons with NaN are false, so a search that relied on one coming true would not stop or
    // would run off the keys.
    SampleAt(track, std::numeric_limits<float>::quiet_NaN(), cursor);
    EXPECT_EQ(cursor, 0);

    // Fewer than two keys: one key is held, no key writes nothing.
    track->keys.count = 1;
    EXPECT_FLOAT_EQ(SampleAt(track, 50, cursor).x, 1);
    track->keys.count = 0;
    // With no keys the output is not touched, which shows as the marker that SampleAt puts there.
    EXPECT_FLOAT_EQ(SampleAt(track, 50, cursor).x, -1);
    track->Release();
}

TEST_F(kvSceneTest, QuatTrackBlendsComponentwise)
{
    auto* track = kvMake<kvcKeysQuatLinear>(kvClassKeysQuatLinear);
    track->keys.Add({0, {0, 0, 0, 1}});
    track->keys.Add({2, {0, 0, 1, 0}});
    int32_t cursor = 0;
    kvQuat q;
    // Time 1 of 2 gives the plain average (0, 0, 0.5, 0.5), whose length is about 0.707 and not 1.
    track->Sample(1, &q, &cursor);
    EXPECT_FLOAT_EQ(q.z, 0.5f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
    kvMatrix r = kvIdentityMatrix;
    // The blend is not normalised, so the conversion has to allow for its length to give a pure
    // quarter turn without any scaling.
    MatrixFromQuat(r, q);
    kvExpectMatrixNear(r, kvQuarterTurnZ());
    track->Release();
}

TEST_F(kvSceneTest, ConstantTrackIgnoresTimeAndCursor)
{
    auto* track = kvMake<kvcKeysPoint3f>(kvClassKeysPoint3f);
    track->value = {1, 2, 3};
    // An index that no constant track could have, to show that it is neither used nor corrected.
    int32_t cursor = 42;
    kvVec3 v = SampleAt(track, 1e6f, cursor);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(cursor, 42);
    track->Release();
}

TEST_F(kvSceneTest, KeysChunkIgnoresPartialRecord)
{
    // A record is a time and three values, 4 floats. Eleven floats make two records and three
    // floats over, the 99s, which must not turn into a third key.
    float keys[11] = {0, 1, 2, 3, 10, 4, 5, 6, 99, 99, 99};
    kvcReference* root = kvLoad(kvContainer(kvClassKeysPoint3fLinear, {{"keys", kvBytesOf(keys, 11)}}));
    ASSERT_NE(root, nullptr);
    auto* track = static_cast<kvcKeysPoint3fLinear*>(root);
    ASSERT_EQ(track->keys.count, 2);
    EXPECT_EQ(track->keys[1].time, 10);
    EXPECT_EQ(track->keys[1].value.z, 6);
    root->Release();
}

TEST_F(kvSceneTest, FoldedTrackRemovesDrift)
{
    kvcKeysPoint3fLinear* inner = MakePoints({{0, {0, 0, 0}}, {100, {50, 0, 0}}, {101, {50.5f, 0, 0}}});
    // A folded track whose "keys" names the inner track, loaded so the fold is set up.
    kvcReference* loaded = kvLoad(kvContainerOf({
        {kvClassKeysPoint3fLinear, {{"keys", kvBytesOf(inner->keys.data, 3)}}},
        {kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 0)}},
    }));
    ASSERT_NE(loaded, nullptr);
    auto* fold = static_cast<kvcKeysPoint3fLinearFold*>(loaded);
    kvVec3 delta;
    EXPECT_EQ(fold->GetFoldDelta(&delta), &delta);
    // The drift is the last key minus the first, 50.5 - 0, over 101 frames.
    EXPECT_FLOAT_EQ(delta.x, 50.5f);
    int32_t cursor = 0;
    // Folding is still off, so the inner track's own value comes through.
    EXPECT_FLOAT_EQ(SampleAt(fold, 50, cursor).x, 25);
    fold->SetFold(1);
    // With folding on, the drift is taken out in proportion to time, 50.5 / 101 = 0.5 a frame. At
    // 100 the inner track gives 50 and 100 * 0.5 = 50 is removed.
    for (float t : {0.0f, 50.0f, 100.0f})
        EXPECT_NEAR(SampleAt(fold, t, cursor).x, 0, 1e-4) << "t " << t;
    fold->Release();
    inner->Release();
}

// The inner track is reached first at a shallower depth than the fold, so a saved
// container holds the fold's record (deeper) before the inner track's keys.
TEST_F(kvSceneTest, FoldedTrackKeepsItsDriftThroughASave)
{
    kvcKeysPoint3fLinear* inner = MakePoints({{0, {0, 0, 0}}, {100, {50, 0, 0}}, {101, {50.5f, 0, 0}}});
    auto* fold = static_cast<kvcKeysPoint3fLinearFold*>(CreateObject(kvClassKeysPoint3fLinearFold));
    ASSERT_EQ(fold->SetInner(inner), 0);
    auto* root = kvMake<kvcSector>(kvClassSector);
    auto* holder = static_cast<kvcSector*>(CreateObject(kvClassSector));
    // Puts the fold two levels below the root while the inner track hangs directly on it, which
    // produces the record order wanted.
    holder->links.Append(fold);
    root->links.Append(inner);
    root->links.Append(holder);
    const kvBytes saved = kvSave(root);
    uint32_t firstClass;
    // Offset 12 follows the 8 leading bytes and the object count, and holds the class of the first
    // object.
    std::memcpy(&firstClass, saved.data() + 12, 4);
    // Guards the premise of the test. If the inner track came first, its keys would be there when
    // the fold is read, and a drift worked out too early would go unnoticed.
    EXPECT_EQ(firstClass, kvClassKeysPoint3fLinearFold);
    kvcReference* loaded = kvLoad(saved);
    ASSERT_NE(loaded, nullptr);
    auto* holderCopy = static_cast<kvcSector*>(static_cast<kvcSector*>(loaded)->links[1]);
    auto* foldCopy = kvAs<kvcKeysPoint3fLinearFold>(holderCopy->links[0], kvClassKeysPoint3fLinearFold);
    ASSERT_NE(foldCopy, nullptr);
    kvVec3 delta;
    foldCopy->GetFoldDelta(&delta);
    EXPECT_FLOAT_EQ(delta.x, 50.5f);
    foldCopy->SetFold(1);
    int32_t cursor = 0;
    EXPECT_NEAR(SampleAt(foldCopy, 100, cursor).x, 0, 1e-4);
    loaded->Release();
    root->Release();
    inner->Release();
}

TEST_F(kvSceneTest, FoldedTrackRejectsWrongOrMissingInner)
{
    // Two quaternion records of a time and four values, well formed so that only the track's type
    // is wrong.
    float quatKeys[10] = {0, 0, 0, 0, 1, 10, 0, 0, 1, 0};
    struct Case {
        const char* what;
        std::vector<kvTestObject> objects;
    } cases[] = {
        {"quat inner", {{kvClassKeysQuatLinear, {{"keys", kvBytesOf(quatKeys, 10)}}},
                        {kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 0)}}}},
        {"node inner", {{kvClassNode, {}}, {kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 0)}}}},
        {"unresolved", {{kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 77)}}}},
        {"short chunk", {{kvClassKeysPoint3fLinearFold, {{"keys", {1, 0}}}}}},
    };
    for (const Case& c : cases) {
        kvcReference* loaded = kvLoad(kvContainerOf(c.objects));
        // A bad reference does not fail the load; the fold arrives with no inner track.
        ASSERT_NE(loaded, nullptr) << c.what;
        auto* fold = static_cast<kvcKeysFold*>(loaded);
        EXPECT_EQ(fold->GetInner(), nullptr) << c.what;
        // Folding is switched on to make sure that it, too, copes without an inner track: nothing
        // is written and the marker stays.
        fold->SetFold(1);
        int32_t cursor = 0;
        EXPECT_FLOAT_EQ(SampleAt(fold, 5, cursor).x, -1) << c.what;
        loaded->Release();
    }
}

namespace {

// A node driven by a controller whose three channels are constant tracks.
struct ControlledNode {
    kvcNode* node = kvMake<kvcNode>(kvClassNode);
    kvcPosRotScl* control = kvMake<kvcPosRotScl>(kvClassPosRotScl);
    kvcClock* clock = kvMake<kvcClock>(kvClassClock);
    kvcKeysPoint3f* position = kvMake<kvcKeysPoint3f>(kvClassKeysPoint3f);
    kvcKeysQuat* rotation = kvMake<kvcKeysQuat>(kvClassKeysQuat);
    kvcKeysPoint3f* scale = kvMake<kvcKeysPoint3f>(kvClassKeysPoint3f);

    ControlledNode()
    {
        // The controller needs the clock and the three channels together; with one of them missing
        // it leaves the node as it is.
        control->SetClock(clock);
        control->SetPosition(position);
        control->SetRotation(rotation);
        control->SetScale(scale);
        node->SetController(control);
    }
    ~ControlledNode()
    {
        // Gives back the struct's own references and not the controller's. A test may therefore
        // put another track into the controller without changing this list, but has to release
        // that track itself.
        for (kvcReference* r : std::initializer_list<kvcReference*>{node, control, clock, position, rotation, scale})
            r->Release();
    }
};

} // namespace

TEST_F(kvSceneTest, AnimateScalesThenRotatesThenMoves)
{
    ControlledNode n;
    n.position->value = {1, 2, 3};
    n.rotation->value = {0, 0, 0, 1};
    n.scale->value = {2, 2, 2};
    // An unusual value, so that a matrix rebuilt from scratch, with 1 in this place, would be
    // noticed.
    n.node->local.m[15] = 0.25f;
    n.node->UpdateTransforms();
    kvMatrix expected = kvScaling(2);
    expected.m[12] = 1;
    expected.m[13] = 2;
    expected.m[14] = 3;
    expected.m[15] = 0.25f; // the fourth column is not touched
    kvExpectMatrixNear(n.node->local, expected, 0);

    // A quarter turn about Z: sine and cosine of the half angle, 45 degrees, are both 0.7071068.
    n.rotation->value = {0, 0, 0.7071068f, 0.7071068f};
    // The uneven scale reveals the order, which an even one could not. Scaling first sends the x
    // axis to (2, 0) and then to (0, 2), so m[1] is 2 and m[4] is -1; rotating first would give 1
    // and -2.
    n.scale->value = {2, 1, 1};
    n.node->UpdateTransforms();
    const float* m = n.node->local.m;
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], 2, 1e-6);
    EXPECT_NEAR(m[4], -1, 1e-6);
    EXPECT_NEAR(m[5], 0, 1e-6);
}

TEST_F(kvSceneTest, AnimateSamplesAtTheClockFrame)
{
    ControlledNode n;
    // The value falls from 1500 to 0 within the last frame, so a clock running half a frame past
    // the range would already give 750.
    kvcKeysPoint3fLinear* track = MakePoints({{0, {0, 0, 0}}, {1500, {1500, 0, 0}}, {1501, {0, 0, 0}}});
    n.control->SetPosition(track);
    n.rotation->value = {0, 0, 0, 1};
    n.scale->value = {1, 1, 1};
    n.clock->start = 0;
    n.clock->end = 1500;
    n.clock->afterMode = kvClockHold;
    n.clock->unwrappedFrame = 1499;
    // The clock has to move before the update, because the controller samples at the frame the
    // clock holds at that moment.
    n.clock->AdvanceClock(1.0f / 30 * 5); // held at the range end
    n.node->UpdateTransforms();
    EXPECT_FLOAT_EQ(n.node->local.m[12], 1500);
    track->Release();
}

TEST_F(kvSceneTest, ControllerWithMissingPartsLeavesTheNode)
{
    ControlledNode n;
    n.position->value = {7, 7, 7};
    n.node->local = kvTranslation(1, 1, 1);
    kvcKeysQuat* wrongType = kvMake<kvcKeysQuat>(kvClassKeysQuat);
    // A track of the wrong type is refused, and the scale set earlier is dropped as well, which
    // leaves the controller incomplete.
    EXPECT_EQ(n.control->SetScale(wrongType), -1);
    EXPECT_EQ(n.control->GetScale(), nullptr);
    // One missing channel holds back the others too: the position of 7 is not applied.
    n.node->UpdateTransforms();
    kvExpectMatrixNear(n.node->local, kvTranslation(1, 1, 1), 0);
    wrongType->Release();

    // The same from a container: "posk" naming a quaternion track, "clok" naming a node.
    kvcReference* loaded = kvLoad(kvContainerOf({
        {kvClassKeysQuat, {}},
        {kvClassNode, {}},
        {kvClassPosRotScl, {kvRefChunk("clok", 1), kvRefChunk("posk", 0), kvRefChunk("rotk", 0), kvRefChunk("sclk", 5)}},
    }));
    // Each bad reference costs just its own slot. "rotk" names object 0 correctly and is kept,
    // while "sclk" asks for number 5 in a container of three objects.
    ASSERT_NE(loaded, nullptr);
    auto* control = static_cast<kvcPosRotScl*>(loaded);
    EXPECT_EQ(control->GetClock(), nullptr);
    EXPECT_EQ(control->GetPosition(), nullptr);
    EXPECT_NE(control->GetRotation(), nullptr);
    EXPECT_EQ(control->GetScale(), nullptr);
    // Called directly because this controller is not attached to the node. Without a clock there
    // is no frame to sample at, so the matrix must stay exactly as it was.
    control->Animate(n.node);
    kvExpectMatrixNear(n.node->local, kvTranslation(1, 1, 1), 0);
    loaded->Release();
}
