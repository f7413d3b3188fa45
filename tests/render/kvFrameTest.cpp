/*
 * Checks that a frame keeps two sets of values: flags, bounds and colour, which are saved and
 * cloned, and their render twins, which are neither. PrepareRender copies the first set into the
 * second, so later edits stay invisible to rendering until it is called again.
 */
#include "kvRenderTestUtil.h"
#include "kvcClonage.h"
#include "kvcFrame.h"

#include <vector>

namespace {

class FrameTest : public kvRenderTest {};

TEST_F(FrameTest, RoundTripAndCopyCarryFlagsBoundsColourButNotTwins)
{
    auto* frame = static_cast<kvcFrame*>(CreateObject(kvClassFrame));
    frame->AddRef();
    frame->SetName("title");
    frame->flags = kvFrameBlend | kvFrameAlignCentreV;
    frame->bounds = {0.1f, 0.2f, 3, 0.9f, 0.8f, 7};
    frame->color = {1, 0.5f, 0.25f, 0.75f};
    EXPECT_EQ(kvRecordTags(kvSave(frame)), (std::vector<std::string>{"name", "flag", "bnds", "colr"}));
    auto* loaded = static_cast<kvcFrame*>(kvRoundTrip(frame));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->bounds.spare, 7);
    EXPECT_EQ(loaded->color.a, 0.75f);

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    // Called before cloning so that the source's twins are filled. The zero renderFlags in the
    // copy then shows that they were left behind.
    frame->PrepareRender();
    auto* copy = static_cast<kvcFrame*>(clone->CloneObject(frame));
    copy->AddRef();
    EXPECT_EQ(copy->flags, frame->flags);
    EXPECT_EQ(copy->bounds.x2, 0.9f);
    EXPECT_EQ(copy->renderFlags, 0u);
    copy->Release();
    clone->Release();
    loaded->Release();
    frame->Release();
}

TEST_F(FrameTest, RenderTwinsChangeOnlyAtPrepareRender)
{
    auto* frame = static_cast<kvcFrame*>(CreateObject(kvClassFrame));
    frame->AddRef();
    frame->bounds.x = 0.5f;
    frame->PrepareRender();
    frame->bounds.x = 0.75f;
    frame->color.g = 0;
    EXPECT_EQ(frame->renderBounds.x, 0.5f);
    // The first PrepareRender took the default green of 1, and the later edit to 0 has not reached
    // the twin.
    EXPECT_EQ(frame->renderColor.g, 1);
    frame->PrepareRender();
    EXPECT_EQ(frame->renderBounds.x, 0.75f);
    EXPECT_EQ(frame->renderColor.g, 0);
    frame->Release();
}

} // namespace
