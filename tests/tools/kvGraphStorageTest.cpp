/*
 * Builds a small object graph with one shared node, collects it and compares the edges noted for
 * each object. Of turns an object's edges into pairs of tag and target index, which can be
 * compared with a literal list. The test classes go in after RegisterClasses and come out before
 * the class table is freed.
 */
#include "kvClassTable.h"
#include "kvGraphStorage.h"
#include "kvcClock.h"
#include "kvcTestNode.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Edges = std::vector<std::pair<uint32_t, int32_t>>;

Edges Of(const kvGraphStorage& graph, size_t index)
{
    Edges edges;
    for (const kvGraphStorage::Edge& edge : graph.EdgesOf(index))
        edges.emplace_back(edge.tag, edge.to);
    return edges;
}

// root -> [a -> mesh, b -> mesh, clock]: each stored reference is one edge, the shared
// mesh is one object reached twice.
TEST(kvGraphStorage, NotesEveryStoredReference)
{
    ASSERT_EQ(RegisterClasses(), 0);
    ASSERT_EQ(kvInstallTestClasses(), 0);
    {
        auto* root = new kvcTestNode;
        root->AddRef();
        auto* a = new kvcTestNode;
        auto* b = new kvcTestNode;
        auto* mesh = new kvcTestNode;
        a->AddChild(mesh);
        b->AddChild(mesh);
        root->AddChild(a);
        root->AddChild(b);
        root->AddChild(new kvcClock);

        auto* graph = new kvGraphStorage;
        graph->AddRef();
        graph->Collect(root);
        const uint32_t chld = MakeTag("chld");
        // Objects are expected in the order they are first reached, depth first: root 0, a 1, mesh
        // 2, b 3, clock 4.
        ASSERT_EQ(graph->objects.size(), 5u);
        EXPECT_EQ(graph->objects[0], root);
        EXPECT_EQ(graph->objects[2], mesh);
        EXPECT_EQ(Of(*graph, 0), (Edges{{chld, 1}, {chld, 3}, {chld, 4}}));
        EXPECT_EQ(Of(*graph, 1), (Edges{{chld, 2}}));
        EXPECT_EQ(Of(*graph, 3), (Edges{{chld, 2}}));
        EXPECT_EQ(Of(*graph, 2), Edges{});
        EXPECT_EQ(Of(*graph, 4), Edges{});
        graph->Release();
        root->Release();
    }
    // Only the root was released by hand, so zero shows that its children went with it.
    EXPECT_EQ(kvcTestNode::live, 0);
    kvRemoveTestClasses();
    FreeClassTable();
}

} // namespace
