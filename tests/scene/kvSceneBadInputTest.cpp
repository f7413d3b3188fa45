// Damaged containers: every stored count and reference is checked before it is used, so
// loading them and running frames over what loaded must stay inside every array.
#include "kvSceneTestUtil.h"

#include "kvcCamera.h"
#include "kvcMeshSkinEx.h"
#include "kvcObject.h"
#include "kvcScene.h"
#include "kvcSkin.h"

#include <string>
#include <vector>

namespace {

// Runs a few frames of the main-thread sequence and the neutral drawing over root.
void RunFrames(kvcReference* root)
{
    // Two rows have a root that is no scene, the multi-animation and the folded track; they skip
    // the frames and are only loaded, saved and released.
    if (!IsKindOf(root->GetClass(), kvClassScene))
        return;
    auto* scene = static_cast<kvcScene*>(root);
    // Three half-second frames, so that the later ones also run over lists and render copies that
    // an earlier frame filled.
    for (int frame = 0; frame < 3; ++frame)
        kvRunSceneFrame(scene, 0.5f);
}

// Packs row indices back to back, 4 bytes each, so that one chunk carries several references:
// Refs({0, 1, 2}) is a 12-byte payload.
kvBytes Refs(std::vector<uint32_t> indices)
{
    return kvBytesOf(indices.data(), indices.size());
}

} // namespace

// Each row must load to a root, run its frames, save and be released without a crash; which
// references survive is left to the cases below.
TEST_F(kvSceneTest, DamagedContainersLoadSafely)
{
    // Sixteen bytes, the whole of a track with a single key: there is no second key to interpolate
    // towards.
    float oneKey[4] = {0, 1, 2, 3};
    // One identity matrix of 64 bytes. The first row gives its mesh only this one while the skin
    // names three bones, so a loop over the bones alone would run past the matrices.
    float bone[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* what;
        std::vector<kvTestObject> objects; // the last one is the root
    } cases[] = {
        {"skin with more bones than bone matrices",
         {{kvClassNode, {}},
          {kvClassMeshSkinEx, {{"lctm", kvBytesOf(bone, 16)}}},
          {kvClassSkin, {kvRefChunk("mesh", 1), kvRefChunk("bone", 0), kvRefChunk("bone", 0), kvRefChunk("bone", 0)}},
          {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"skin without bones or mesh", {{kvClassSkin, {}}, {kvClassScene, {kvRefChunk("chld", 0)}}}},
        {"skin whose bone is a clock", {{kvClassClock, {}}, {kvClassSkin, {kvRefChunk("bone", 0)}},
                                        {kvClassScene, {kvRefChunk("chld", 1)}}}},
        {"controller with a one-key track and no clock",
         {{kvClassKeysPoint3fLinear, {{"keys", kvBytesOf(oneKey, 4)}}},
          {kvClassPosRotScl, {kvRefChunk("posk", 0), kvRefChunk("rotk", 0), kvRefChunk("sclk", 0)}},
          {kvClassNode, {kvRefChunk("prs ", 1)}},
          {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"controller naming a node as a track",
         {{kvClassClock, {}},
          {kvClassNode, {}},
          {kvClassPosRotScl, {kvRefChunk("clok", 0), kvRefChunk("posk", 1), kvRefChunk("rotk", 1), kvRefChunk("sclk", 1)}},
          {kvClassNode, {kvRefChunk("prs ", 2)}},
          {kvClassScene, {kvRefChunk("chld", 3), kvRefChunk("clok", 0)}}}},
        {"node naming a track as controller and a clock as child",
         {{kvClassKeysQuat, {}}, {kvClassClock, {}},
          {kvClassNode, {kvRefChunk("prs ", 0), kvRefChunk("chld", 1)}},
          {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"object whose mesh is a material and materials a mesh",
         {{kvClassMaterial, {}}, {kvClassMesh, {}},
          {kvClassObject, {kvRefChunk("mesh", 0), kvRefChunk("mtl ", 1)}},
          {kvClassScene, {kvRefChunk("chld", 2)}}}},
        {"scene lists naming the wrong classes",
         {{kvClassNode, {}},
          {kvClassScene, {kvRefChunk("came", 0), kvRefChunk("fram", 0), kvRefChunk("post", 0), kvRefChunk("clok", 0),
                          kvRefChunk("scen", 0), kvRefChunk("scen", 1)}}}},
        {"sub-scenes naming each other",
         {{kvClassScene, {kvRefChunk("scen", 1)}}, {kvClassScene, {kvRefChunk("scen", 0)}}}},
        {"references past the table and short chunks",
         {{kvClassCamera, {{"fov ", {1}}, {"vipo", {1, 2, 3}}, {"xfrm", {0, 0}}, kvRefChunk("chld", 99)}},
          {kvClassScene, {kvRefChunk("came", 0), kvRefChunk("chld", 0), {"bckg", {}}, {"ambi", {1}}}}}},
        {"lines whose stored mesh is a plain mesh",
         {{kvClassMesh, {}}, {kvClassLines, {kvRefChunk("mesh", 0)}}, {kvClassScene, {kvRefChunk("chld", 1)}}}},
        {"multi-animation tracks before any clip, odd list sizes",
         {{kvClassNode, {}},
          {kvClassMultiAnim, {{"posk", Refs({0, 0})}, {"node", {0, 0, 0, 0, 1, 0}}, kvRefChunk("clok", 7),
                              {"rotk", Refs({0, 1, 2})}}}}},
        {"sector linking itself (a cycle that would never be freed)",
         {{kvClassSector, {kvRefChunk("link", 0), kvRefChunk("sect", 0)}}, {kvClassScene, {kvRefChunk("chld", 0)}}}},
        {"folded track inside a folded track",
         {{kvClassKeysPoint3fLinear, {}}, {kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 0)}},
          {kvClassKeysPoint3fLinearFold, {kvRefChunk("keys", 1)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvcReference* root = kvLoad(kvContainerOf(c.objects));
        // ASSERT leaves the whole test, so the rows after a failed load do not run. Damage may
        // cost the bad references, but not the root.
        ASSERT_NE(root, nullptr);
        RunFrames(root);
        // Saving comes after the frames and walks the loaded graph once more, which also covers
        // the rows that ran no frames.
        kvBytes saved = kvSave(root);
        EXPECT_FALSE(saved.empty());
        root->Release();
    }
}

// A lines object whose mesh reference names a node must come out of loading with a line mesh, not
// with null or the node.
TEST_F(kvSceneTest, LinesKeepTheirLineMeshWhenTheStoredOneDoesNotResolve)
{
    kvcReference* root = kvLoad(kvContainerOf({{kvClassNode, {}}, {kvClassLines, {kvRefChunk("mesh", 0)}}}));
    ASSERT_NE(root, nullptr);
    auto* lines = static_cast<kvcObject*>(root);
    ASSERT_NE(lines->GetMesh(), nullptr);
    EXPECT_TRUE(IsKindOf(lines->GetMesh()->GetClass(), kvClassMeshLines));
    kvcReference* again = kvRoundTrip(root);
    ASSERT_NE(again, nullptr);
    again->Release();
    root->Release();
}

TEST_F(kvSceneTest, WrongClassReferencesAreDropped)
{
    // Rows 0 to 3 are node, material, object and scene. The object names the material as its mesh
    // and the node as its first material; the scene names the node as a camera and itself as a
    // sub-scene.
    kvcReference* root = kvLoad(kvContainerOf({
        {kvClassNode, {}},
        {kvClassMaterial, {}},
        {kvClassObject, {kvRefChunk("mesh", 1), kvRefChunk("mtl ", 0), kvRefChunk("mtl ", 1)}},
        {kvClassScene, {kvRefChunk("chld", 2), kvRefChunk("came", 0), kvRefChunk("scen", 3)}},
    }));
    ASSERT_NE(root, nullptr);
    auto* scene = static_cast<kvcScene*>(root);
    EXPECT_EQ(scene->cameras.Count(), 0);
    EXPECT_EQ(scene->subScenes.Count(), 0);
    ASSERT_EQ(scene->ChildCount(), 1);
    auto* object = static_cast<kvcObject*>(scene->Child(0));
    EXPECT_EQ(object->GetMesh(), nullptr);
    // Of the two stored material references the node is dropped and the material kept, and the
    // dropped one leaves no empty slot in the count.
    EXPECT_EQ(object->MaterialCount(), 1);
    root->Release();
}
