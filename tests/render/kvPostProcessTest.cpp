// The stored post-process passes: their defaults, their chunks in order, a save-load-save
// round trip, copies (the passes' clocks follow the copy context), the feedback's strength
// over its span and the glow's rest after its hits.
#include "kvRenderTestUtil.h"

#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcPostFeedback.h"
#include "kvcPostGlow.h"

namespace {

using PostProcessTest = kvRenderTest;

TEST_F(PostProcessTest, GlowLoadsSavesAndCopiesItsSettings)
{
    auto* glow = static_cast<kvcPostGlow*>(kvLoad(kvContainer(kvClassPostGlow, {{"abcd", {1, 2}}})));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->threshold, 0.6f);
    EXPECT_EQ(glow->reduction, 4);
    glow->threshold = 0.25f;
    glow->strength = 3;
    glow->spread = 2;
    glow->reduction = 8;
    EXPECT_EQ(kvRecordTags(kvSave(glow)), (std::vector<std::string>{"thrs", "strg", "sprd", "redu"}));
    auto* loaded = static_cast<kvcPostGlow*>(kvRoundTrip(glow));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->threshold, 0.25f);
    EXPECT_EQ(loaded->strength, 3.0f);
    EXPECT_EQ(loaded->spread, 2.0f);
    EXPECT_EQ(loaded->reduction, 8);

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* copy = static_cast<kvcPostGlow*>(clone->CloneObject(glow));
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(copy->threshold, 0.25f);
    EXPECT_EQ(copy->reduction, 8);
    copy->Release();
    clone->Release();
    loaded->Release();
    glow->Release();
}

// The hits it rests on and their clock are stored only when there are any, and come back
// through a save and a copy.
TEST_F(PostProcessTest, GlowKeepsItsHitsAndClockThroughSavesAndCopies)
{
    auto* glow = static_cast<kvcPostGlow*>(CreateObject(kvClassPostGlow));
    glow->AddRef();
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->end = 99;
    kvAssignRef(glow->clock, clock);
    glow->hits.Add(12);
    glow->hits.Add(40);
    glow->rest = 11;
    EXPECT_EQ(kvRecordTags(kvSave(glow)),
              (std::vector<std::string>{"thrs", "strg", "sprd", "redu", "hits", "rest", "clok"}));
    auto* loaded = static_cast<kvcPostGlow*>(kvRoundTrip(glow));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->clock, nullptr);
    EXPECT_EQ(loaded->clock->end, 99.0f);
    ASSERT_EQ(loaded->hits.count, 2);
    EXPECT_EQ(loaded->hits[1], 40.0f);
    EXPECT_EQ(loaded->rest, 11.0f);
    loaded->Release();

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* clockCopy = clone->CloneObject(clock);
    auto* copy = static_cast<kvcPostGlow*>(clone->CloneObject(glow));
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(copy->clock, clockCopy);
    ASSERT_EQ(copy->hits.count, 2);
    EXPECT_EQ(copy->hits[0], 12.0f);
    copy->Release();
    clone->Release();
    glow->Release();
}

TEST_F(PostProcessTest, GlowRestsOnEachHitAndComesBackOverItsRest)
{
    kvcPostGlow glow;
    glow.strength = 2;
    glow.rest = 10;
    glow.hits.Add(40); // in any order
    glow.hits.Add(20);
    const struct {
        float frame, strength;
    } cases[] = {{0, 2}, {19.9f, 2}, {20, 0}, {25, 1}, {30, 2}, {39, 2}, {40, 0}, {47.5f, 1.5f}, {60, 2}};
    for (const auto& c : cases)
        EXPECT_NEAR(glow.StrengthAt(c.frame), c.strength, 1e-5f) << c.frame;
    glow.rest = 0; // no rest: always full
    EXPECT_EQ(glow.StrengthAt(20), 2.0f);

    // The render copy follows the clock; without one it is the stored strength.
    glow.rest = 10;
    glow.PrepareRender();
    EXPECT_EQ(glow.drawnStrength, 2.0f);
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->currentFrame = 25;
    kvAssignRef(glow.clock, clock);
    glow.PrepareRender();
    EXPECT_NEAR(glow.drawnStrength, 1.0f, 1e-5f);
}

TEST_F(PostProcessTest, FeedbackKeepsItsClockThroughSavesAndCopies)
{
    auto* feedback = static_cast<kvcPostFeedback*>(CreateObject(kvClassPostFeedback));
    feedback->AddRef();
    // Without a clock nothing refers to one.
    EXPECT_EQ(kvRecordTags(kvSave(feedback)),
              (std::vector<std::string>{"amnt", "zoom", "from", "till", "ramp", "redu"}));
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->end = 99;
    kvAssignRef(feedback->clock, clock);
    feedback->amount = 0.5f;
    feedback->from = 10;
    feedback->till = 40;
    feedback->ramp = 5;
    auto* loaded = static_cast<kvcPostFeedback*>(kvRoundTrip(feedback));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->clock, nullptr);
    EXPECT_EQ(loaded->clock->end, 99.0f);
    EXPECT_EQ(loaded->amount, 0.5f);
    EXPECT_EQ(loaded->till, 40.0f);
    EXPECT_EQ(loaded->ramp, 5.0f);
    loaded->Release();

    // A reference that is not a clock loads as none and answers 1.
    auto* bad = static_cast<kvcPostFeedback*>(
        kvLoad(kvContainer(kvClassPostFeedback, {{"clok", kvBytesOf(uint32_t(0))}})));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->clock, nullptr);
    bad->Release();

    // Copied with its clock in one context, the copy drives from the copied clock.
    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* clockCopy = clone->CloneObject(clock);
    auto* copy = static_cast<kvcPostFeedback*>(clone->CloneObject(feedback));
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    EXPECT_EQ(copy->clock, clockCopy);
    EXPECT_EQ(copy->from, 10.0f);
    copy->Release();
    clone->Release();
    feedback->Release();
}

TEST_F(PostProcessTest, FeedbackStrengthRampsInAndOutOverItsSpan)
{
    kvcPostFeedback feedback;
    feedback.amount = 0.8f;
    feedback.from = 10;
    feedback.till = 30;
    feedback.ramp = 4;
    const struct {
        float frame, strength;
    } cases[] = {{9.9f, 0}, {10, 0}, {12, 0.4f}, {14, 0.8f}, {20, 0.8f}, {28, 0.4f}, {30, 0}, {31, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(feedback.StrengthAt(c.frame), c.strength, 1e-5f) << c.frame;
    feedback.ramp = 0;
    EXPECT_EQ(feedback.StrengthAt(10), 0.8f);
    feedback.till = -1; // before from: always on
    EXPECT_EQ(feedback.StrengthAt(-100), 0.8f);
}

} // namespace
