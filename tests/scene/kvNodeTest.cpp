/*
 * Checks how a tree of nodes computes its matrices, is searched and walked, shares ownership, is
 * copied and is loaded. The tests build small trees in which a parent holds a reference on each
 * child, so releasing the root frees whatever nothing else holds. Local matrices and pivots are
 * set first, then UpdateTransforms fills the world matrices, and PrepareRender copies the results
 * for drawing.
 */
#include "kvSceneTestUtil.h"

#include "kvcClonage.h"
#include "kvcNode.h"
#include "kvcPosRotScl.h"

#include <string>
#include <vector>

namespace {

// A new object starts without references. With a parent, the parent takes the only one and the
// caller just borrows the pointer; without a parent, the caller owns one and must release it.
kvcNode* MakeNode(const char* name, kvcNode* parent = nullptr)
{
    auto* node = static_cast<kvcNode*>(CreateObject(kvClassNode));
    node->SetName(name);
    if (parent)
        node->AttachTo(parent);
    else
        node->AddRef();
    return node;
}

struct NameWalker : kvcNodeWalker {
    std::vector<std::string> visited;
    std::string stopAt;
};

// The name is recorded before it is compared, so the node that stops the walk is the last one in
// visited. Returning 0 stops the walk and 1 continues it. Walked nodes need a name, since a string
// cannot be built from null.
int32_t RecordName(kvcNodeWalker* walker)
{
    auto* w = static_cast<NameWalker*>(walker);
    w->visited.emplace_back(walker->current->GetName());
    return w->visited.back() == w->stopAt ? 0 : 1;
}

} // namespace

TEST_F(kvSceneTest, NodeUpdateWithParentAndPivot)
{
    kvcNode* root = MakeNode("root");
    kvcNode* child = MakeNode("child", root);
    kvcNode* grandchild = MakeNode("grandchild", child);
    root->local = kvTranslation(10, 0, 0);
    child->local = kvQuarterTurnZ();
    grandchild->local = kvTranslation(1, 0, 0);
    root->UpdateTransforms();

    kvMatrix expected;
    // The child's own matrix comes first and the parent's second; swapped, the quarter turn would
    // also turn the root's offset of 10.
    MatrixMultiplyAffine(expected, child->local, root->world);
    kvExpectMatrixNear(child->world, expected);
    // Without a pivot the object matrix is the world matrix itself, not an equal copy, hence the
    // comparison of addresses.
    EXPECT_EQ(&child->GetObjectMatrix(), &child->world);
    // Turned onto y, then moved by the root: (10, 1, 0).
    EXPECT_NEAR(grandchild->world.m[12], 10, 1e-6);
    EXPECT_NEAR(grandchild->world.m[13], 1, 1e-6);

    kvMatrix pivot = kvTranslation(0, 0, 5);
    pivot.m[3] = 4; // a stored fourth column is not kept
    child->SetPivot(pivot);
    EXPECT_EQ(child->GetPivot()->m[3], 0);
    root->UpdateTransforms();
    // The pivot is applied before the world matrix, so it moves only what the child itself draws:
    // the object matrix sits at (10, 0, 5) while world stays at (10, 0, 0).
    MatrixMultiplyAffine(expected, *child->GetPivot(), child->world);
    kvExpectMatrixNear(child->GetObjectMatrix(), expected);
    EXPECT_NEAR(grandchild->world.m[14], 0, 1e-6); // children do not see the pivot

    root->PrepareRender();
    kvExpectMatrixNear(child->drawnMatrix, child->GetObjectMatrix(), 0);
    EXPECT_EQ(grandchild->drawnFlags, grandchild->flags);
    root->Release();
}

TEST_F(kvSceneTest, FindNodeIsExactAndPreOrder)
{
    kvcNode* root = MakeNode(nullptr);
    kvcNode* a = MakeNode("A", root);
    kvcNode* deep = MakeNode("NEW CAMERA 1", a);
    MakeNode("NEW CAMERA 1", root);
    // Pre-order goes down into A before reaching its sibling, so the deeper of the two equal names
    // is found.
    EXPECT_EQ(root->FindNode("NEW CAMERA 1"), deep);
    EXPECT_EQ(root->FindNode("new camera 1"), nullptr);
    EXPECT_EQ(root->FindNode("NEW CAMERA"), nullptr);
    // The root has no name either, yet a null search must not match it.
    EXPECT_EQ(root->FindNode(nullptr), nullptr);
    root->Release();
}

TEST_F(kvSceneTest, TraverseStopsEverywhere)
{
    kvcNode* root = MakeNode("R");
    kvcNode* a = MakeNode("A", root);
    MakeNode("A1", a);
    MakeNode("A2", a);
    MakeNode("B", root);
    struct Case {
        const char* stopAt;
        std::vector<std::string> visited;
        int32_t result;
    } cases[] = {
        {"", {"R", "A", "A1", "A2", "B"}, 1},
        {"A", {"R", "A"}, 0},
        {"A1", {"R", "A", "A1"}, 0},
    };
    for (const Case& c : cases) {
        NameWalker walker;
        walker.callback = RecordName;
        walker.stopAt = c.stopAt;
        EXPECT_EQ(root->Traverse(&walker), c.result);
        EXPECT_EQ(walker.visited, c.visited);
    }
    root->Release();
}

TEST_F(kvSceneTest, AttachAndDetachOwnership)
{
    kvcNode* root = MakeNode("R");
    kvcNode* a = MakeNode("A", root);
    kvcNode* b = MakeNode("B", root);
    // Attaching to the present parent moves the node to the end of the child list, without a
    // second entry or an extra reference.
    a->AttachTo(root);
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->Child(0), b);
    EXPECT_EQ(root->Child(1), a);
    EXPECT_EQ(a->RefCount(), 1);

    kvcNode* other = MakeNode("O");
    b->AttachTo(other);
    EXPECT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(b->GetParent(), other);

    // Held only by its parent, a detached node goes.
    kvcNode* watch = MakeNode("W", root);
    // This second reference keeps the node alive through Detach, which drops the parent's; without
    // it the checks below would read a freed node.
    watch->AddRef();
    watch->Detach();
    EXPECT_EQ(watch->RefCount(), 1);
    EXPECT_EQ(watch->GetParent(), nullptr);
    watch->Release();

    // A child that outlives its parent no longer points at it.
    b->AddRef();
    other->Release();
    EXPECT_EQ(b->GetParent(), nullptr);
    // With no parent left, Detach must not drop a reference, or the Release after it would act on
    // a freed node.
    b->Detach();
    b->Release();
    root->Release();
}

TEST_F(kvSceneTest, NodeCopyClonesChildrenAndSharesController)
{
    kvcNode* root = MakeNode("R");
    MakeNode("child", root);
    root->local = kvTranslation(1, 2, 3);
    root->local.m[3] = 5;
    root->flags = kvNodeVisible | kvNodeClearStencil;
    auto* control = static_cast<kvcControl*>(CreateObject(kvClassPosRotScl));
    root->SetController(control);
    auto* clone = kvMake<kvcClonage>(kvClassClonage);
    auto* copy = static_cast<kvcNode*>(clone->CloneObject(root));
    copy->AddRef();
    clone->Release();
    EXPECT_STREQ(copy->GetName(), "R");
    EXPECT_EQ(copy->local.m[12], 1);
    EXPECT_EQ(copy->local.m[3], 0); // the destination keeps its fourth column
    EXPECT_EQ(copy->flags, uint32_t(kvNodeVisible | kvNodeClearStencil));
    ASSERT_EQ(copy->ChildCount(), 1);
    EXPECT_NE(copy->Child(0), root->Child(0));
    EXPECT_EQ(copy->Child(0)->GetParent(), copy);
    EXPECT_EQ(copy->GetController(), control);
    // One reference from the root and one from its copy: the controller is shared, while the child
    // was cloned.
    EXPECT_EQ(control->RefCount(), 2);
    copy->Release();
    root->Release();
}

TEST_F(kvSceneTest, ChildChunksCannotMakeCycles)
{
    // Node 0 names node 1 as child and node 1 names node 0; node 2 names itself.
    kvcReference* loaded = kvLoad(kvContainerOf({
        {kvClassNode, {{"name", {'a', 0}}, kvRefChunk("chld", 1)}},
        {kvClassNode, {{"name", {'b', 0}}, kvRefChunk("chld", 0)}},
        {kvClassNode, {{"name", {'c', 0}}, kvRefChunk("chld", 2), kvRefChunk("chld", 0)}},
    }));
    ASSERT_NE(loaded, nullptr);
    auto* c = static_cast<kvcNode*>(loaded);
    // The last row is the root. Its link to itself is refused and its link to a is kept; a keeps
    // b, and b's link back to a is refused, which leaves the chain c, a, b.
    ASSERT_EQ(c->ChildCount(), 1);
    kvcNode* a = c->Child(0);
    ASSERT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(a->Child(0)->ChildCount(), 0);
    // Both calls have to visit the whole tree, as no node has the name sought, so a remaining
    // cycle would keep them from finishing.
    c->UpdateTransforms();
    EXPECT_EQ(c->FindNode("missing"), nullptr);
    loaded->Release();
}
