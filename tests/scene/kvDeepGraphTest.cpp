// A container holding a chain of 100,000 nested nodes, built here: it loads, updates,
// prepares, saves, releases its device objects and is destroyed without overflowing the
// stack (the Windows exe reserves 2 MB) and in time linear in its length.
#include "kvSceneTestUtil.h"

#include "kvcScene.h"

#include <vector>

namespace {

constexpr uint32_t kvChainLength = 100000;

// While installed, the test node stands in for the namable class.
constexpr uint32_t kvClassSentinel = kvClassNamable;

using kvDeepGraphTest = kvTestClassesTest;

// Row 0 is a test node, which counts its instances, linked by the leaf (row 1, a sector
// named "leaf"); each node above holds the row before it and moves it by 1 along x; the
// scene (the last row) holds the top node. leafLinks are what the leaf links besides.
kvBytes ChainContainer(std::vector<kvTestChunk> leafLinks)
{
    const kvBytes step = kvBytesOf(kvTranslation(1, 0, 0));
    std::vector<kvTestObject> rows;
    rows.reserve(kvChainLength + 2);
    rows.push_back({kvClassSentinel, {}});
    leafLinks.push_back(kvRefChunk("link", 0));
    leafLinks.push_back({"name", kvBytes{'l', 'e', 'a', 'f', 0}});
    rows.push_back({kvClassSector, leafLinks});
    for (uint32_t row = 2; row < kvChainLength; ++row)
        rows.push_back({kvClassNode, {{"xfrm", step}, kvRefChunk("chld", row - 1)}});
    rows.push_back({kvClassScene, {kvRefChunk("chld", kvChainLength - 1)}});
    return kvContainerOf(rows);
}

int32_t Depth(kvcNode* node)
{
    int32_t depth = 0;
    for (; node->GetParent(); node = node->GetParent())
        ++depth;
    return depth;
}

struct kvCountingWalker : kvcNodeWalker {
    int32_t count;
};

int32_t CountNode(kvcNodeWalker* walker)
{
    ++static_cast<kvCountingWalker*>(walker)->count;
    return 1;
}

} // namespace

TEST_F(kvDeepGraphTest, AChainOfNestedNodesLivesAndDiesInLinearTime)
{
    const int32_t live = kvcTestNode::live;
    auto* scene = kvAs<kvcScene>(kvLoad(ChainContainer({})), kvClassScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(kvcTestNode::live, live + 1);

    scene->UpdateTransforms();
    kvcNode* leaf = scene->FindNode("leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(Depth(leaf), int32_t(kvChainLength) - 1);
    // Every node between the scene and the leaf moves it by one step.
    EXPECT_EQ(leaf->world.m[12], float(kvChainLength - 2));
    scene->PrepareRender();
    EXPECT_EQ(leaf->drawnMatrix.m[12], leaf->world.m[12]);
    auto* sector = static_cast<kvcSector*>(scene);
    EXPECT_EQ(sector->allNodes.Count(), int32_t(kvChainLength) - 1);

    kvCountingWalker counter;
    counter.current = nullptr;
    counter.callback = CountNode;
    counter.count = 0;
    EXPECT_EQ(scene->Traverse(&counter), 1);
    EXPECT_EQ(counter.count, int32_t(kvChainLength));

    EXPECT_EQ(scene->CreateDeviceObjects(nullptr), 0);
    scene->ReleaseDeviceObjects(1);

    kvcReference* again = kvRoundTrip(scene);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kvcTestNode::live, live + 2);
    auto* copy = kvAs<kvcScene>(again, kvClassScene);
    ASSERT_NE(copy, nullptr);
    kvcNode* copyLeaf = copy->FindNode("leaf");
    ASSERT_NE(copyLeaf, nullptr);
    EXPECT_EQ(Depth(copyLeaf), int32_t(kvChainLength) - 1);
    // Outside references to every node of the copy, dropped from the top once the scene
    // is gone: each node outlives its parent.
    std::vector<kvcNode*> held;
    copy->Walk(
        [&](kvcNode* node) {
            node->AddRef();
            held.push_back(node);
            return kvWalkStep::Children;
        },
        [](kvcNode*) {});
    again->Release();
    for (kvcNode* node : held)
        node->Release();
    scene->Release();
    EXPECT_EQ(kvcTestNode::live, live);
}

// The leaf links the scene: once the chain hangs below the scene, the two would hold each
// other. Records are read deepest first, so the reference that closes the cycle is the
// scene's child, read last, and it is refused; everything is freed.
TEST_F(kvDeepGraphTest, ACycleThroughTheWholeChainIsRefused)
{
    const int32_t live = kvcTestNode::live;
    auto* scene = kvAs<kvcScene>(kvLoad(ChainContainer({kvRefChunk("link", kvChainLength)})), kvClassScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->ChildCount(), 0);
    EXPECT_EQ(scene->RefCount(), 1);
    EXPECT_EQ(kvcTestNode::live, live);
    scene->Release();
}
