/*
 * Checks how meshes are saved, loaded and cloned, both with consistent geometry and with arrays
 * whose lengths disagree. MakeFullMesh builds the consistent kind, which goes through kvRoundTrip
 * or a kvcClonage context; irregular input is put together from chunks with kvContainer and read
 * by kvLoad. Loading keeps an array at the length it came with, and FaceCount, CornerArray,
 * ChannelElements and UsableInfluences then decide how much of it can be used.
 */
#include "kvRenderTestUtil.h"
#include "kvcClonage.h"
#include "kvcMeshSkinEx.h"

#include <vector>

namespace {

class MeshTest : public kvRenderTest {};

// A mesh of faces triangles with every per-corner array filled and two channels.
kvcMeshEx* MakeFullMesh(uint32_t classId, int32_t faces)
{
    // The cast requires classId to name kvcMeshEx or a class derived from it, such as
    // kvcMeshSkinEx. The caller has to release the reference taken next.
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(classId));
    mesh->AddRef();
    mesh->sphere = {1, 2, 3, 4};
    // One id per face but three entries per face in the corner arrays: four faces give 4 ids and
    // 12 positions.
    mesh->materialIds.Resize(faces);
    mesh->positions.Resize(3 * faces);
    mesh->normals.Resize(3 * faces);
    mesh->tangents.Resize(3 * faces);
    mesh->binormals.Resize(3 * faces);
    for (int32_t i = 0; i < 3 * faces; ++i) {
        mesh->positions[i] = {float(i), float(i + 1), float(i + 2)};
        mesh->normals[i] = {0, 0, 1};
        mesh->tangents[i] = {1, 0, 0};
        mesh->binormals[i] = {0, 1, 0};
    }
    for (int32_t f = 0; f < faces; ++f)
        mesh->materialIds[f] = uint32_t(f);
    // The ids go down on purpose of the order checks: a reader or writer that sorted channels by
    // id would swap 7 and 3.
    for (uint32_t id : {7u, 3u}) {
        kvcMeshChannel* channel = mesh->AddChannel(id);
        channel->elements.Resize(3 * faces);
        for (int32_t i = 0; i < 3 * faces; ++i)
            channel->elements[i] = {float(i) / 8, float(id), 0.5f, 0.25f};
    }
    return mesh;
}

TEST_F(MeshTest, FullMeshRoundTripsWithEveryChunkInOrder)
{
    kvcMeshEx* mesh = MakeFullMesh(kvClassMeshEx, 4);
    kvBytes saved = kvSave(mesh);
    EXPECT_EQ(kvRecordTags(saved),
        (std::vector<std::string>{"bsph", "vrtx", "mtid", "norm", "tang", "bino", "chan", "chan"}));
    auto* loaded = static_cast<kvcMeshEx*>(kvRoundTrip(mesh));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->channels.count, 2);
    EXPECT_EQ(loaded->channels[0].id, 7u);
    EXPECT_EQ(loaded->channels[1].id, 3u);
    EXPECT_EQ(loaded->sphere.radius, 4);
    EXPECT_EQ(loaded->FaceCount(), 4);
    loaded->Release();
    mesh->Release();
}

TEST_F(MeshTest, ZeroFacesWritesOnlyTheSphereAndBaseMeshToo)
{
    // An empty array gives no chunk at all rather than one of length zero, so the extended classes
    // write the same single chunk as the plain mesh.
    for (uint32_t id : {kvClassMesh, kvClassMeshEx, kvClassMeshSkinEx}) {
        kvcReference* mesh = CreateObject(id);
        mesh->AddRef();
        EXPECT_EQ(kvRecordTags(kvSave(mesh)), std::vector<std::string>{"bsph"});
        kvcReference* loaded = kvRoundTrip(mesh);
        loaded->Release();
        mesh->Release();
    }
}

TEST_F(MeshTest, MismatchedCornerArraysAreKeptButNotWrittenNorAddressed)
{
    float sphere[4] = {0, 0, 0, 1};
    std::vector<float> xyz(9 * 3, 1.0f); // nine positions: three faces
    std::vector<uint32_t> ids = {0, 1, 2, 3, 4}; // five face ids: only three faces have corners
    std::vector<float> normals(6 * 3, 0.0f);     // six normals: too few for three faces
    // Four bytes of id, then 16 bytes for an element of four floats.
    std::vector<uint8_t> chan(4 + 8 * 16, 0);    // a channel of eight elements
    chan[0] = 9;
    kvBytes bytes = kvContainer(kvClassMeshEx, {{"bsph", kvBytesOf(sphere, 4)}, {"vrtx", kvBytesOf(xyz.data(), xyz.size())},
        {"mtid", kvBytesOf(ids.data(), ids.size())}, {"norm", kvBytesOf(normals.data(), normals.size())}, {"chan", chan},
        {"chan", {1, 2}}});
    auto* mesh = static_cast<kvcMeshEx*>(kvLoad(bytes));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->normals.count, 6);
    EXPECT_EQ(mesh->channels.count, 1); // the two-byte "chan" is ignored
    // The smaller of the two limits counts: five ids, but 9 / 3 = 3 faces with corners.
    EXPECT_EQ(mesh->FaceCount(), 3);
    // Three faces need nine entries. Six normals and eight channel elements both fall short, so
    // the answer is null instead of a pointer that a caller would read past.
    EXPECT_EQ(mesh->CornerArray(mesh->normals), nullptr);
    EXPECT_EQ(mesh->ChannelElements(9), nullptr);
    EXPECT_EQ(mesh->CornerArray(mesh->positions), mesh->positions.data);
    // Arrays that are too short are left out of the file. The face ids are longer than needed,
    // which does not stop them from being written.
    EXPECT_EQ(kvRecordTags(kvSave(mesh)), (std::vector<std::string>{"bsph", "vrtx", "mtid"}));
    mesh->Release();
}

TEST_F(MeshTest, ArrayChunksTakeWholeElementsAndChannelsKeepFileOrder)
{
    // 41 bytes at 12 per position give three whole positions and 5 bytes over.
    std::vector<uint8_t> vrtx(12 * 3 + 5, 0); // trailing bytes beyond the last element stay unread
    // Past the id, chanA has 51 bytes: three elements of 16 and 3 bytes over.
    std::vector<uint8_t> chanA(4 + 3 * 16 + 3, 0), chanB(4 + 3 * 16, 0);
    chanA[0] = 5;
    chanB[0] = 5;
    chanB[4] = 0x80; // distinguishes the second channel of the same id
    // One face id and three positions make one face, so three elements per channel are just enough
    // for ChannelElements to answer.
    kvBytes bytes = kvContainer(kvClassMeshEx, {{"vrtx", vrtx}, {"mtid", {0, 0, 0, 0}}, {"chan", chanA}, {"chan", chanB}});
    auto* mesh = static_cast<kvcMeshEx*>(kvLoad(bytes));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions.count, 3);
    ASSERT_EQ(mesh->channels.count, 2);
    EXPECT_EQ(mesh->channels[0].elements.count, 3);
    // Two channels may carry the same id; the lookup takes the first one in file order.
    EXPECT_EQ(mesh->FindChannel(5), &mesh->channels[0]);
    EXPECT_EQ(mesh->ChannelElements(5), mesh->channels[0].elements.data);
    mesh->Release();
}

TEST_F(MeshTest, CopyIsDeepAndIndependent)
{
    kvcMeshEx* mesh = MakeFullMesh(kvClassMeshEx, 2);
    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* copy = static_cast<kvcMeshEx*>(clone->CloneObject(mesh));
    copy->AddRef();
    // Comparing the saved bytes covers every array that is written, without listing the fields.
    EXPECT_EQ(kvSave(copy), kvSave(mesh));
    EXPECT_NE(copy->channels[0].elements.data, mesh->channels[0].elements.data);
    // Writing to the copy must leave the source alone, whose first channel x is 0 / 8 = 0 and
    // whose first position x is 0.
    copy->channels[0].elements[0].x = 99;
    copy->positions[0].x = 99;
    EXPECT_EQ(mesh->channels[0].elements[0].x, 0);
    EXPECT_EQ(mesh->positions[0].x, 0);
    copy->Release();
    clone->Release();
    mesh->Release();
}

TEST_F(MeshTest, SkinDerivesInfluencesFromPositionCount)
{
    // The file holds no influence count; it is the whole-number quotient of indices and positions.
    // 600 / 300 gives 2, 500 / 300 gives 1, and no positions must give 0 without a division by
    // zero.
    struct Case {
        int32_t positions;
        int32_t indices;
        int32_t influences;
    } cases[] = {{300, 600, 2}, {300, 500, 1}, {0, 20, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> vrtx(size_t(c.positions) * 12, 0), bone(size_t(c.indices) * 4, 0);
        std::vector<kvTestChunk> chunks;
        if (c.positions)
            chunks.push_back({"vrtx", vrtx});
        chunks.push_back({"bone", bone});
        // A matrix of 16 floats takes 64 bytes, so 130 bytes hold two and leave 2 unread.
        chunks.push_back({"lctm", kvBytes(130, 0)});
        auto* mesh = static_cast<kvcMeshSkinEx*>(kvLoad(kvContainer(kvClassMeshSkinEx, chunks)));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->influences, c.influences) << c.positions << " " << c.indices;
        EXPECT_EQ(mesh->boneIndices.count, c.indices);
        EXPECT_EQ(mesh->boneMatrices.count, 2);
        mesh->Release();
    }
}

TEST_F(MeshTest, SkinRoundTripsCopiesAndGuardsShortLists)
{
    auto* mesh = static_cast<kvcMeshSkinEx*>(MakeFullMesh(kvClassMeshSkinEx, 2));
    mesh->influences = 2;
    // Two faces have 6 corners, and two influences per corner make 12 entries.
    mesh->boneIndices.Resize(12);
    mesh->weights.Resize(12);
    mesh->boneMatrices.Resize(3);
    for (int i = 0; i < 12; ++i) {
        // The remainder stays within 0 to 2, the valid indices for the three matrices.
        mesh->boneIndices[i] = i % 3;
        mesh->weights[i] = 0.5f;
    }
    mesh->boneMatrices[2].m[15] = 1;
    auto* loaded = static_cast<kvcMeshSkinEx*>(kvRoundTrip(mesh));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->influences, 2);
    EXPECT_EQ(loaded->UsableInfluences(), 2);
    loaded->weights.Resize(11); // one weight short for the last corner
    // 6 corners times 2 influences need 12 weights. With 11 the answer drops to 0 for the whole
    // mesh, not to 1.
    EXPECT_EQ(loaded->UsableInfluences(), 0);

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* empty = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    empty->AddRef();
    // A count worked out from the empty arrays would be 0, so a 3 in the copy shows that the field
    // itself is copied.
    empty->influences = 3;
    auto* copy = static_cast<kvcMeshSkinEx*>(clone->CloneObject(empty));
    copy->AddRef();
    EXPECT_EQ(copy->influences, 3);
    copy->Release();
    empty->Release();
    clone->Release();
    loaded->Release();
    mesh->Release();
}

} // namespace
