/*
 * Saves graphs of counted objects into a container in memory and loads them back. Some tests save
 * a graph, inspect the bytes through a layout reader and compare the loaded objects; others build
 * the container by hand, to choose row order and chunk contents or to damage single fields.
 * Objects refer to each other by registration index, and index 0 is the root that a load returns.
 * The fixture sets up the class registry for each test and compares the number of live nodes at
 * the end, so a reference lost or kept too long shows up as a failure.
 */
#include "kvByteWriter.h"
#include "kvClassTable.h"
#include "kvContainerLayout.h"
#include "kvcClock.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"
#include "kvcTestNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// unique_ptr does not call its deleter for a null pointer, so no check is needed here.
struct Releaser {
    void operator()(kvcReference* object) const { object->Release(); }
};
// A counted reference held by a test.
using Ref = std::unique_ptr<kvcReference, Releaser>;

// Objects arrive from CreateObject and from a load without a counted reference, so this one makes
// the count 1 and its end frees an object that nobody else holds. Null passes through, which lets
// a failed load be compared with nullptr.
Ref Hold(kvcReference* object)
{
    if (object)
        object->AddRef();
    return Ref(object);
}

// The node comes back uncounted: Hold or a parent's AddChild has to take it. Without a name it
// writes no name chunk.
kvcTestNode* Node(const char* name = nullptr)
{
    auto* node = static_cast<kvcTestNode*>(CreateObject(kvcTestNode::Class.id));
    node->SetName(name);
    return node;
}

// The storage and the registry with the test classes, fresh for every test.
class Storage : public testing::Test {
protected:
    // The test classes go into a registry that must already exist, so RegisterClasses runs first
    // and TearDown undoes both in reverse.
    void SetUp() override
    {
        ASSERT_EQ(RegisterClasses(), 0);
        ASSERT_EQ(kvInstallTestClasses(), 0);
        // A baseline, so that the checks compare differences and do not depend on the counter
        // being zero.
        liveBefore = kvcTestNode::live;
    }
    void TearDown() override
    {
        // The references local to the test body are gone by now, so any surplus node is held by a
        // count that was never released.
        EXPECT_EQ(kvcTestNode::live, liveBefore) << "test nodes left alive";
        kvRemoveTestClasses();
        FreeClassTable();
    }

    // Saves root into memory; the result of Save goes to *result.
    Bytes Save(kvcReference* root, int* result = nullptr, int32_t failAfter = -1)
    {
        Ref file = Hold(new kvcTestMemoryFile);
        Ref storage = Hold(CreateObject(kvClassStorage));
        auto* memory = static_cast<kvcTestMemoryFile*>(file.get());
        // With the default of -1 the file takes everything; from 0 up it is the number of bytes
        // accepted before writes fail.
        memory->failAfter = failAfter;
        int saved = static_cast<kvcStorage*>(storage.get())->Save(memory, root);
        if (result)
            *result = saved;
        // Copied because the buffer belongs to the memory file, which is released on return.
        return Bytes(memory->bytes.data, memory->bytes.data + memory->bytes.count);
    }

    // Loads bytes through a memory file; the root comes back held.
    Ref Load(const Bytes& bytes)
    {
        Ref file = Hold(CreateObject(kvClassFileMem));
        Ref storage = Hold(CreateObject(kvClassStorage));
        if (static_cast<kvcFileMem*>(file.get())->Open(bytes.data(), int32_t(bytes.size())) != 0)
            return nullptr;
        // The root is held before the storage and the file go out of scope and drop their
        // references.
        return Hold(static_cast<kvcStorage*>(storage.get())->Load(static_cast<kvcBaseFile*>(file.get())));
    }

    static kvContainerLayout Layout(const Bytes& bytes)
    {
        kvContainerLayout layout;
        std::string error = kvReadContainerLayout(bytes.data(), bytes.size(), layout);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_EQ(error, "");
        return layout;
    }

    // The chunks of one row, as (tag, data) pairs.
    static std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& bytes, const kvContainerLayout& layout, size_t row)
    {
        std::vector<std::pair<std::string, Bytes>> chunks;
        // The chunks of all rows lie in one flat list; firstChunk and chunkCount select the part
        // of this row. Their offsets count from the start of the container.
        for (size_t i = 0; i < layout.rows[row].chunkCount; ++i) {
            const kvLayoutChunk& chunk = layout.chunks[layout.rows[row].firstChunk + i];
            chunks.emplace_back(kvTagText(chunk.tag),
                                Bytes(bytes.begin() + long(chunk.offset), bytes.begin() + long(chunk.offset + chunk.size)));
        }
        return chunks;
    }

    int32_t liveBefore = 0;
};

// The four bytes of an index as the file stores them, lowest first: 2 becomes 2, 0, 0, 0.
Bytes Index(uint32_t index)
{
    return Bytes{uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)};
}

// The casts are unchecked: both the parent and the child must be test nodes, so the clock in the
// next test is reached without this helper.
kvcTestNode* Child(kvcReference* node, int32_t i)
{
    return static_cast<kvcTestNode*>(static_cast<kvcTestNode*>(node)->children[i]);
}

// root -> a -> mesh, root -> b -> mesh, root -> clock: the mesh is written once.
TEST_F(Storage, ASharedObjectIsWrittenOnceAndLoadsShared)
{
    Ref root = Hold(Node("root"));
    auto* rootNode = static_cast<kvcTestNode*>(root.get());
    kvcTestNode* a = Node("a");
    kvcTestNode* b = Node("b");
    kvcTestNode* mesh = Node("mesh");
    mesh->payload.AppendBytes("vertices", 8);
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->end = 1500;
    a->AddChild(mesh);
    b->AddChild(mesh);
    rootNode->AddChild(a);
    rootNode->AddChild(b);
    rootNode->AddChild(clock);

    // Starts at a value other than success, so the 0 must have been written by Save.
    int result = -1;
    Bytes bytes = Save(root.get(), &result);
    EXPECT_EQ(result, 0);
    kvContainerLayout layout = Layout(bytes);
    ASSERT_EQ(layout.count, 5);
    EXPECT_EQ(layout.version, 0u);
    EXPECT_EQ(layout.end, bytes.size());
    // Registration order: root 0, a 1, mesh 2, b 3, clock 4; the deepest (mesh) first.
    EXPECT_EQ(layout.rows[0].index, 2u);
    EXPECT_EQ(layout.rows[4].index, 0u);
    EXPECT_EQ(layout.rows[4].classId, kvcTestNode::Class.id);
    // A reference is a chld chunk that holds the index of its target. Two of them name the mesh,
    // one in a and one in b, although it has a single row.
    int meshReferences = 0;
    for (size_t row = 0; row < 5; ++row)
        for (const auto& [tag, data] : Chunks(bytes, layout, row))
            if (tag == "chld" && data == Index(2))
                ++meshReferences;
    EXPECT_EQ(meshReferences, 2);

    Ref loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    auto* loadedRoot = static_cast<kvcTestNode*>(loaded.get());
    // The single count is the one held here: the loader and its storage keep none.
    EXPECT_EQ(loadedRoot->RefCount(), 1);
    EXPECT_STREQ(loadedRoot->GetName(), "root");
    ASSERT_EQ(loadedRoot->children.Count(), 3);
    kvcTestNode* loadedMesh = Child(Child(loadedRoot, 0), 0);
    EXPECT_EQ(loadedMesh, Child(Child(loadedRoot, 1), 0));
    // One count for each parent, which shows that both hold the same object and that the loader
    // dropped its own.
    EXPECT_EQ(loadedMesh->RefCount(), 2);
    EXPECT_STREQ(loadedMesh->GetName(), "mesh");
    EXPECT_EQ(Bytes(loadedMesh->payload.begin(), loadedMesh->payload.end()), Bytes({'v', 'e', 'r', 't', 'i', 'c', 'e', 's'}));
    auto* loadedClock = static_cast<kvcClock*>(loadedRoot->children[2]);
    ASSERT_EQ(loadedClock->GetClass(), &kvcClock::Class);
    EXPECT_EQ(loadedClock->end, 1500);
    // The loaded graph saves to the same bytes.
    EXPECT_EQ(Save(loaded.get()), bytes);
}

// root -> [m, a -> b -> m]: m is first reached at depth 1, so its row may follow the row
// of b, whose record refers to it; references resolve because every object exists first.
TEST_F(Storage, RowsGoDeepestFirstAndLaterRowsStillResolve)
{
    Ref root = Hold(Node("root"));
    kvcTestNode* m = Node("m");
    kvcTestNode* a = Node("a");
    kvcTestNode* b = Node("b");
    b->AddChild(m);
    a->AddChild(b);
    static_cast<kvcTestNode*>(root.get())->AddChild(m);
    static_cast<kvcTestNode*>(root.get())->AddChild(a);

    Bytes bytes = Save(root.get());
    kvContainerLayout layout = Layout(bytes);
    ASSERT_EQ(layout.count, 4);
    // Indices: root 0, m 1, a 2, b 3. Depths: b 2, m and a 1, root 0.
    EXPECT_EQ(layout.rows[0].index, 3u);
    // Both have depth 1, and the order within a depth is left open.
    EXPECT_TRUE((layout.rows[1].index == 1 && layout.rows[2].index == 2)
                || (layout.rows[1].index == 2 && layout.rows[2].index == 1));
    EXPECT_EQ(layout.rows[3].index, 0u);

    Ref loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    auto* loadedRoot = static_cast<kvcTestNode*>(loaded.get());
    ASSERT_EQ(loadedRoot->children.Count(), 2);
    kvcTestNode* loadedB = Child(Child(loadedRoot, 1), 0);
    ASSERT_EQ(loadedB->children.Count(), 1);
    // The root and b must share one object, although b's record may come before the row of m.
    EXPECT_EQ(loadedB->children[0], loadedRoot->children[0]);
    EXPECT_EQ(Save(loaded.get()), bytes);
}

// Unknown chunks, chunks read only in part and records without chunks do not move the
// reader off the next chunk or record.
TEST_F(Storage, UnknownAndPartlyReadChunksAreSkipped)
{
    Ref root = Hold(Node("root"));
    auto* rootNode = static_cast<kvcTestNode*>(root.get());
    rootNode->unknownTag = MakeTag("zzzz");
    rootNode->mark = 0xC0FFEE;
    // The mark chunk becomes 4 + 21 = 25 bytes, of which the reader takes the first four; the rest
    // has to be skipped.
    rootNode->markPadding = 21;
    rootNode->payload.AppendBytes("tail", 4);
    kvcTestNode* empty = Node();
    kvcTestNode* named = Node("after");
    named->mark = 7;
    named->markPadding = 3;
    rootNode->AddChild(empty);
    rootNode->AddChild(named);

    Bytes bytes = Save(root.get());
    kvContainerLayout layout = Layout(bytes);
    ASSERT_EQ(layout.count, 3);
    bool sawEmpty = false;
    // The unnamed node has index 1 but shares its depth with index 2, so its row is searched for
    // instead of assumed.
    for (const kvLayoutRow& row : layout.rows)
        sawEmpty |= row.index == 1 && row.recordSize == 0 && row.chunkCount == 0;
    EXPECT_TRUE(sawEmpty);
    std::vector<std::string> tags;
    for (const auto& chunk : Chunks(bytes, layout, 2))
        tags.push_back(chunk.first + ":" + std::to_string(chunk.second.size()));
    // The name takes 5 bytes because its terminating zero is stored too.
    EXPECT_EQ(tags, (std::vector<std::string>{"name:5", "mark:25", "blob:4", "zzzz:4", "chld:4", "chld:4"}));

    Ref loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    auto* loadedRoot = static_cast<kvcTestNode*>(loaded.get());
    EXPECT_EQ(loadedRoot->mark, 0xC0FFEEu);
    EXPECT_EQ(loadedRoot->payload.count, 4);
    ASSERT_EQ(loadedRoot->children.Count(), 2);
    EXPECT_EQ(Child(loadedRoot, 0)->GetName(), nullptr);
    EXPECT_STREQ(Child(loadedRoot, 1)->GetName(), "after");
    EXPECT_EQ(Child(loadedRoot, 1)->mark, 7u);
}

TEST_F(Storage, NullReferencesWriteNoChunk)
{
    Ref root = Hold(Node());
    auto* rootNode = static_cast<kvcTestNode*>(root.get());
    rootNode->children.Append(nullptr);
    rootNode->AddChild(Node());
    rootNode->children.Append(nullptr);
    Bytes bytes = Save(root.get());
    kvContainerLayout layout = Layout(bytes);
    ASSERT_EQ(layout.count, 2);
    // Neither node has a name, so the root's one chunk is the reference to its real child; the two
    // null entries leave no trace.
    EXPECT_EQ(layout.rows[1].chunkCount, 1u);
}

TEST_F(Storage, SaveReportsAFileThatRefusesWrites)
{
    Ref root = Hold(Node("root"));
    static_cast<kvcTestNode*>(root.get())->AddChild(Node("child"));
    int result = 0;
    Bytes whole = Save(root.get(), &result);
    ASSERT_EQ(result, 0);
    // The limits sit at edges: 0 refuses the first byte, 11 cuts the 12-byte header, 12 lets just
    // the header through, and the last lacks a single byte of the whole.
    for (int32_t failAfter : {0, 11, 12, int32_t(whole.size()) - 1}) {
        Save(root.get(), &result, failAfter);
        EXPECT_EQ(result, 2) << "failing after " << failAfter << " bytes";
    }
    // A limit of exactly the full size must still succeed.
    Save(root.get(), &result, int32_t(whole.size()));
    EXPECT_EQ(result, 0);
}

// Saving no root writes an empty container, which loads as nothing.
TEST_F(Storage, AnEmptyGraphSavesAsNoObjects)
{
    int result = -1;
    Bytes bytes = Save(nullptr, &result);
    EXPECT_EQ(result, 0);
    // The header alone: 4 bytes each for the magic, the version and the count.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(bytes.data(), "-KV-\0\0\0\0\0\0\0\0", 12), 0);
    EXPECT_EQ(Load(bytes), nullptr);
}

// A container put together chunk by chunk, to state what files hold.
struct RawChunk {
    const char* tag;
    Bytes data;
};
// The index is given by hand, so a row's place in the table need not match it.
struct RawRow {
    uint32_t classId;
    uint32_t index;
    std::vector<RawChunk> chunks;
};

void Put(Bytes& out, uint32_t value)
{
    Bytes bytes = Index(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes Build(const std::vector<RawRow>& rows)
{
    Bytes out{'-', 'K', 'V', '-'};
    Put(out, 0);
    Put(out, uint32_t(rows.size()));
    // The table comes first with 8 bytes a row, then the records in the same order. With two rows
    // the first record starts at 12 + 2 * 8 = 28.
    for (const RawRow& row : rows) {
        Put(out, row.classId);
        Put(out, row.index);
    }
    for (const RawRow& row : rows) {
        Put(out, MakeTag("KVTG"));
        // The size covers the chunks with their 8-byte headers but not the record's own tag and
        // size: one chunk of 2 bytes gives 10.
        uint32_t size = 0;
        for (const RawChunk& chunk : row.chunks)
            size += 8 + uint32_t(chunk.data.size());
        Put(out, size);
        for (const RawChunk& chunk : row.chunks) {
            Put(out, MakeTag(chunk.tag));
            Put(out, uint32_t(chunk.data.size()));
            out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    return out;
}

// The explicit size decides whether the terminating zero is included, and keeps zeroes inside the
// text.
Bytes Text(const char* text, size_t size)
{
    return Bytes(text, text + size);
}

TEST_F(Storage, NamesKeepTheirZeroAndGainOneWhenTheFileLacksIt)
{
    struct {
        Bytes stored;
        const char* name;
    } cases[] = {
        {Text("hello", 6), "hello"}, {Text("abc", 3), "abc"}, {Text("", 0), ""}, {Text("ab\0cd", 6), "ab"},
    };
    for (const auto& c : cases) {
        Ref loaded = Load(Build({{kvClassNamable, 0, {{"name", c.stored}}}}));
        ASSERT_NE(loaded, nullptr);
        // An empty chunk still gives an empty name, not a missing one.
        ASSERT_NE(static_cast<kvcNamable*>(loaded.get())->GetName(), nullptr);
        EXPECT_STREQ(static_cast<kvcNamable*>(loaded.get())->GetName(), c.name);
    }
}

// A reader that asks for more than its chunk holds gets zeroes and a failure, and the
// next chunk is still read from its own start.
TEST_F(Storage, ReadsStopAtTheEndOfTheirChunk)
{
    Ref loaded = Load(Build({{kvcTestNode::Class.id, 0, {{"mark", Text("\x01\x02", 2)}, {"name", Text("x", 2)}}}}));
    ASSERT_NE(loaded, nullptr);
    // The reader wants four bytes and the chunk has two, so mark is 0 and not 0x0201.
    EXPECT_EQ(static_cast<kvcTestNode*>(loaded.get())->mark, 0u);
    EXPECT_STREQ(static_cast<kvcTestNode*>(loaded.get())->GetName(), "x");
}

// References name objects by registration index; one outside the table resolves to
// nothing and the load goes on.
TEST_F(Storage, ReferencesResolveByRegistrationIndex)
{
    Ref loaded = Load(Build({
        {kvcTestNode::Class.id, 2, {{"name", Text("two", 4)}}},
        {kvcTestNode::Class.id, 1, {{"name", Text("one", 4)}}},
        {kvcTestNode::Class.id, 0, {{"chld", Index(1)}, {"chld", Index(3)}, {"chld", Index(2)}, {"chld", Text("", 0)}}},
    }));
    ASSERT_NE(loaded, nullptr);
    auto* root = static_cast<kvcTestNode*>(loaded.get());
    // Four chunks give two children: index 3 lies outside 0 to 2, and the empty chunk holds no
    // index. Were references resolved by row position, index 2 would be the root itself.
    ASSERT_EQ(root->children.Count(), 2);
    EXPECT_STREQ(Child(root, 0)->GetName(), "one");
    EXPECT_STREQ(Child(root, 1)->GetName(), "two");
}

// Objects that nothing in the graph refers to are freed when the load ends.
TEST_F(Storage, ObjectsOutsideTheGraphAreFreed)
{
    Ref loaded = Load(Build({
        {kvcTestNode::Class.id, 1, {}},
        {kvcTestNode::Class.id, 2, {}},
        {kvcTestNode::Class.id, 0, {{"chld", Index(2)}}},
    }));
    ASSERT_NE(loaded, nullptr);
    // Three nodes were made; the root and index 2 remain, and index 1 is gone.
    EXPECT_EQ(kvcTestNode::live, liveBefore + 2);
}

TEST_F(Storage, BadContainersLoadNothingAndFreeWhatTheyMade)
{
    const uint32_t node = kvcTestNode::Class.id;
    Bytes good = Build({{node, 1, {{"name", Text("a", 2)}}}, {node, 0, {{"chld", Index(1)}}}});
    // The undamaged container must load, so that a null below can be put down to the change made
    // in its case.
    ASSERT_NE(Load(good), nullptr);
    // Overwrites four bytes in a fresh copy, so each patched case differs from the good container
    // in one field. Setting the first row's index at 16 to 0, for instance, repeats the index of
    // the second row; a chunk size of 3 at 40 exceeds a record that has room for 2.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        kvPut32(&bytes[at], value);
        return bytes;
    };
    // Offsets: count 8, rows 12 and 20, first record 28 (S at 32, chunk size at 40).
    struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"bad magic", patched(0, MakeTag("-KW-"))},
        {"count 0", patched(8, 0)},
        {"negative count", patched(8, 0xFFFFFFFF)},
        {"count beyond the file", patched(8, 3)},
        {"huge count", patched(8, 0x7FFFFFFF)},
        {"index outside the table", patched(16, 2)},
        {"index repeated", patched(16, 0)},
        {"unknown class", patched(12, 49)},
        {"abstract class", patched(12, kvClassBaseFile)},
        {"empty group 2 slot", patched(12, 0x2000000)},
        {"bad record tag", patched(28, MakeTag("KVTH"))},
        {"record beyond the file", patched(32, 0x7FFFFFFF)},
        {"record cuts a chunk header", patched(32, 4)},
        {"chunk beyond the record", patched(40, 3)},
        {"chunk size huge", patched(40, 0xFFFFFFF0)},
        {"header only", Bytes(good.begin(), good.begin() + 12)},
        {"empty", Bytes{}},
    };
    // Only the result is checked here; nodes made before a load failed would show in TearDown's
    // count.
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
    // Any cut before the end takes part of the last record.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + long(size))), nullptr) << "cut at " << size;
}

// A file of the wrong kind stays referenced by the storage until its next use.
TEST_F(Storage, LoadingAgainReleasesThePreviousFile)
{
    Bytes bad = Text("-KW-\0\0\0\0\1\0\0\0", 12);
    Ref file = Hold(CreateObject(kvClassFileMem));
    Ref storage = Hold(CreateObject(kvClassStorage));
    auto* memory = static_cast<kvcFileMem*>(file.get());
    auto* reader = static_cast<kvcStorage*>(storage.get());
    ASSERT_EQ(memory->Open(bad.data(), int32_t(bad.size())), 0);
    EXPECT_EQ(reader->Load(memory), nullptr);
    // One count is the test's own, the other is kept by the storage after the failed load.
    EXPECT_EQ(memory->RefCount(), 2);
    // A load without a file fails too, but it still lets go of the file from before.
    EXPECT_EQ(reader->Load(nullptr), nullptr);
    EXPECT_EQ(memory->RefCount(), 1);
}

TEST_F(Storage, AClockStartsAtTheStartOfItsRange)
{
    float range[2] = {5, 9};
    int32_t modes[2] = {2, 0};
    float fps = 25;
    Ref loaded = Load(Build({{kvClassClock,
                              0,
                              {{"ort ", Text(reinterpret_cast<const char*>(modes), 8)},
                               {"rang", Text(reinterpret_cast<const char*>(range), 8)},
                               {"fps ", Text(reinterpret_cast<const char*>(&fps), 4)}}}}));
    ASSERT_NE(loaded, nullptr);
    auto* clock = static_cast<kvcClock*>(loaded.get());
    EXPECT_EQ(clock->start, 5);
    EXPECT_EQ(clock->end, 9);
    // The container holds no current frame: both frame fields are set from the start of the loaded
    // range.
    EXPECT_EQ(clock->currentFrame, 5);
    EXPECT_EQ(clock->unwrappedFrame, 5);
    EXPECT_EQ(clock->beforeMode, 2);
    EXPECT_EQ(clock->afterMode, 0);
    EXPECT_EQ(clock->framesPerSecond, 25);
    Bytes saved = Save(clock);
    kvContainerLayout layout = Layout(saved);
    std::vector<std::string> tags;
    for (const auto& chunk : Chunks(saved, layout, 0))
        tags.push_back(chunk.first);
    // The frames get no chunk on saving either, so a clock's progress is not kept.
    EXPECT_EQ(tags, (std::vector<std::string>{"ort ", "rang", "fps "}));
}

} // namespace
