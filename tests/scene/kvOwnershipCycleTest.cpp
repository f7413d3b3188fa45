// Damaged containers whose references would close ownership cycles: objects holding each
// other would stay alive once the root is released. The reference that closes the cycle
// is refused, whichever record comes first; valid graphs keep every reference.
#include "kvSceneTestUtil.h"

#include "kvcCamera.h"
#include "kvcMultiAnim.h"
#include "kvcScene.h"
#include "kvcSkin.h"
#include "kvcTestNode.h"

#include <vector>

namespace {

// Each case hangs a test node from an object of the would-be cycle, so a cycle that
// survives keeps it alive.
using kvOwnershipTest = kvTestClassesTest;

// While installed, the test node stands in for the namable class.
constexpr uint32_t kvClassSentinel = kvClassNamable;

// Packs several row indices into the bytes of one chunk, in the order given, for records that
// store a list of references; kvRefChunk makes a chunk for a single one.
kvBytes Refs(std::vector<uint32_t> indices)
{
    return kvBytesOf(indices.data(), indices.size());
}

} // namespace

// Checks that everything is freed, not which reference was refused. The cycles run through
// children, bones, links, sub-sectors, camera lists, sub-scenes and multi-animation nodes, so a
// kind of reference that escaped the check would show up here as a leaked test node.
TEST_F(kvOwnershipTest, ReferencesClosingACycleAreRefused)
{
    // The numbers are row indices. In the first case the skin, row 2, names itself as bone and has
    // a sector as child that links the test node. If the bone were kept, the skin would still hold
    // itself once the scene was released, and the test node would stay alive through the sector.
    // In the multi-animation case the cycle is longer: sector 2 links animation 1, which lists
    // node 3, whose child is sector 2.
    struct Case {
        const char* what;
        std::vector<kvTestObject> objects; // row 0 is the sentinel; the last row is the root
    } cases[] = {
        {"skin whose bone is the skin itself",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("link", 0)}},
          {kvClassSkin, {kvRefChunk("chld", 1), kvRefChunk("bone", 2)}}, {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"skin whose bone is its scene",
         {{kvClassSentinel, {}}, {kvClassSkin, {kvRefChunk("bone", 2)}},
          {kvClassScene, {kvRefChunk("chld", 1), kvRefChunk("link", 0)}}}},
        {"skin whose bone is its parent",
         {{kvClassSentinel, {}}, {kvClassSkin, {kvRefChunk("bone", 2)}},
          {kvClassSector, {kvRefChunk("chld", 1), kvRefChunk("link", 0)}}, {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"skin whose bone is its scene, the scene's record first",
         {{kvClassSentinel, {}}, {kvClassScene, {kvRefChunk("chld", 2), kvRefChunk("link", 0)}},
          {kvClassSkin, {kvRefChunk("bone", 1)}}}},
        {"sector linking its scene",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("link", 2)}},
          {kvClassScene, {kvRefChunk("chld", 1), kvRefChunk("link", 0)}}}},
        {"sector whose sub-sector is its scene",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("sect", 2)}},
          {kvClassScene, {kvRefChunk("chld", 1), kvRefChunk("link", 0)}}}},
        {"sector linking the sector two levels up",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("link", 3)}}, {kvClassNode, {kvRefChunk("chld", 1)}},
          {kvClassSector, {kvRefChunk("chld", 2), kvRefChunk("link", 0)}}, {kvClassScene, {kvRefChunk("chld", 3)}}}},
        {"sector linking a multi-animation that lists the sector's parent",
         {{kvClassSentinel, {}}, {kvClassMultiAnim, {{"node", Refs({3})}}},
          {kvClassSector, {kvRefChunk("link", 1), kvRefChunk("link", 0)}}, {kvClassNode, {kvRefChunk("chld", 2)}},
          {kvClassScene, {kvRefChunk("chld", 3)}}}},
        {"camera whose child links the scene that lists the camera",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("link", 3)}}, {kvClassCamera, {kvRefChunk("chld", 1)}},
          {kvClassScene, {kvRefChunk("came", 2), kvRefChunk("link", 0)}}}},
        {"sub-scene whose child links the scene above it",
         {{kvClassSentinel, {}}, {kvClassSector, {kvRefChunk("link", 3)}}, {kvClassScene, {kvRefChunk("chld", 1)}},
          {kvClassScene, {kvRefChunk("scen", 2), kvRefChunk("link", 0)}}}},
        {"test node holding the sector that links it",
         {{kvClassSentinel, {kvRefChunk("chld", 1)}}, {kvClassSector, {kvRefChunk("link", 0)}},
          {kvClassScene, {kvRefChunk("chld", 1)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so an earlier leak does not make later cases fail as well.
        int32_t live = kvcTestNode::live;
        kvcReference* root = kvLoad(kvContainerOf(c.objects));
        ASSERT_NE(root, nullptr);
        // The one reference is the caller's. In the cases where something below names the scene, a
        // reference wrongly kept would make this 2.
        EXPECT_EQ(root->RefCount(), 1);
        // What remains after the refusal must also save and load again. The second graph has a
        // test node of its own, so the final count covers both graphs.
        kvcReference* again = kvRoundTrip(root);
        ASSERT_NE(again, nullptr);
        again->Release();
        root->Release();
        EXPECT_EQ(kvcTestNode::live, live);
    }
}

TEST_F(kvOwnershipTest, OnlyTheClosingReferenceIsDropped)
{
    kvcReference* root = kvLoad(kvContainerOf({
        {kvClassNode, {}},
        {kvClassSkin, {kvRefChunk("bone", 1), kvRefChunk("bone", 0), kvRefChunk("bone", 1)}},
        {kvClassScene, {kvRefChunk("chld", 0), kvRefChunk("chld", 1), kvRefChunk("link", 2)}},
    }));
    ASSERT_NE(root, nullptr);
    auto* scene = static_cast<kvcScene*>(root);
    // The scene's link to itself, row 2, is refused.
    EXPECT_EQ(scene->links.Count(), 0);
    ASSERT_EQ(scene->ChildCount(), 2);
    auto* skin = static_cast<kvcSkin*>(scene->Child(1));
    // The skin lists itself, the node and itself again. Both self-references go and leave no gap,
    // so the node ends up at index 0.
    ASSERT_EQ(skin->bones.Count(), 1);
    // The node is held twice, as the scene's child and as the skin's bone. Sharing is no cycle, so
    // both references stay.
    EXPECT_EQ(skin->bones[0], scene->Child(0));
    // The refused bones left no count behind; only the scene holds the skin.
    EXPECT_EQ(skin->RefCount(), 1);
    root->Release();
}

TEST_F(kvOwnershipTest, AttachRefusesAParentTheNodeReaches)
{
    // kvMake hands over one reference for each object, given back at the end of the test.
    auto* scene = kvMake<kvcScene>(kvClassScene);
    auto* skin = kvMake<kvcSkin>(kvClassSkin);
    auto* sector = kvMake<kvcSector>(kvClassSector);
    EXPECT_EQ(sector->AttachTo(scene), 0);
    skin->bones.Append(sector);
    // The skin already holds the sector as a bone, so hanging it below the sector would make the
    // two hold each other. A node itself and null are refused as parents too.
    EXPECT_EQ(skin->AttachTo(sector), -1);
    EXPECT_EQ(skin->AttachTo(skin), -1);
    EXPECT_EQ(skin->AttachTo(nullptr), -1);
    // A refused call changes neither side: the sector gains no child and the skin no parent.
    EXPECT_EQ(sector->ChildCount(), 0);
    EXPECT_EQ(skin->GetParent(), nullptr);
    // Beside its bone the skin holds nothing above it.
    EXPECT_EQ(skin->AttachTo(scene), 0);
    // The sector is a child of the scene, so the scene cannot go below it.
    EXPECT_EQ(scene->AttachTo(sector), -1);
    skin->Release();
    sector->Release();
    scene->Release();
}

// Guards against a check that refuses too much: objects reached by several paths, but with no path
// back to themselves, must keep every reference.
TEST_F(kvOwnershipTest, ValidGraphsKeepEveryReference)
{
    // A skeleton beside the skin, a sector linking its own child and a sibling, a camera
    // that is both a child and listed, a multi-animation over the skeleton.
    kvcReference* root = kvLoad(kvContainerOf({
        {kvClassNode, {}},                                               // 0 bone
        {kvClassNode, {kvRefChunk("chld", 0)}},                          // 1 bone, skeleton root
        {kvClassSkin, {kvRefChunk("bone", 1), kvRefChunk("bone", 0)}},   // 2
        {kvClassMultiAnim, {{"node", Refs({1, 0})}}},                    // 3
        {kvClassSector, {kvRefChunk("chld", 2), kvRefChunk("link", 2), kvRefChunk("link", 1),
                         kvRefChunk("link", 3)}},                        // 4
        {kvClassCamera, {}},                                             // 5
        {kvClassScene, {kvRefChunk("chld", 1), kvRefChunk("chld", 4), kvRefChunk("chld", 5),
                        kvRefChunk("came", 5)}},                         // 6
    }));
    ASSERT_NE(root, nullptr);
    auto* scene = static_cast<kvcScene*>(root);
    ASSERT_EQ(scene->ChildCount(), 3);
    EXPECT_EQ(scene->cameras.Count(), 1);
    // Children keep the order of their chunks, rows 1, 4 and 5, so index 1 is the sector.
    auto* sector = static_cast<kvcSector*>(scene->Child(1));
    // The link to the sector's own child counts as well: the same object is held twice, but it
    // does not hold the sector.
    EXPECT_EQ(sector->links.Count(), 3);
    ASSERT_EQ(sector->ChildCount(), 1);
    EXPECT_EQ(static_cast<kvcSkin*>(sector->Child(0))->bones.Count(), 2);
    // The links were stored as rows 2, 1 and 3, so the third is the multi-animation.
    auto* anim = static_cast<kvcMultiAnim*>(sector->links[2]);
    ASSERT_EQ(anim->nodes.Count(), 2);
    // The count alone would not reveal an entry that is present but null.
    EXPECT_NE(anim->nodes[0], nullptr);
    EXPECT_NE(anim->nodes[1], nullptr);
    root->Release();
}
