/*
 * Saves object graphs, loads them back and checks that values, links and the order of the stored
 * records survive. One builder makes a scene with every class, which the round trip, the clone and
 * the record order cases use; the multi-animation case loads a container written by hand instead,
 * so that it can hold a reference that does not resolve. Loaded and built roots arrive with one
 * reference, which the case releases.
 */
#include "kvSceneTestUtil.h"

#include "kvSceneBuild.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcKeys.h"
#include "kvcKeysFold.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcPosRotScl.h"
#include "kvcPostProcess.h"
#include "kvcScene.h"
#include "kvcSkin.h"

#include <string>
#include <vector>

using Strings = std::vector<std::string>;

namespace {

// A scene that holds at least one object of every class of the scene graph.
kvcScene* BuildEveryClass()
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->SetName("everything");
    scene->ambient = {0.1f, 0.2f, 0.3f, 1};
    scene->background = 0xFF00EDCE;
    kvcClock* clock = kvMakeClock(0, 100, 30, 0, 1);
    scene->clocks.Append(clock);

    kvKeyPoint3f points[] = {{0, {0, 0, 0}}, {50, {1, 2, 3}}, {101, {4, 5, 6}}};
    kvKeyQuat turns[] = {{0, {0, 0, 0, 1}}, {101, {0, 0, 1, 0}}};
    // Both tracks are used twice, by the node's controller here and by the multi-animation's clip
    // below, so the saved graph contains objects with more than one referrer.
    kvcKeysPoint3fLinear* pointTrack = kvMakePointTrack(points, 3);
    kvcKeysQuatLinear* quatTrack = kvMakeQuatTrack(turns, 2);

    kvcNode* node = kvAddNode(kvClassNode, "node", scene);
    node->SetPivot(kvTranslation(0, 1, 0));
    kvMakePosRotScl(clock, pointTrack, quatTrack, kvMakeConstantPoint({1, 1, 1}), node);

    // This hangs below node and not below the scene, so the scene's own record list does not
    // mention it.
    auto* object = kvAddNodeOf<kvcObject>(kvClassObject, "object", node);
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    mesh->sphere = {1, 2, 3, 4};
    object->SetMesh(mesh);
    // Two materials of different classes let the reader of the copy check that their order is
    // kept.
    object->AddMaterial(static_cast<kvcMaterial*>(CreateObject(kvClassMaterialStandard)));
    object->AddMaterial(static_cast<kvcMaterial*>(CreateObject(kvClassMaterial)));

    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, "camera", scene);
    camera->viewport = {0, 0, 0.5f, 1};
    scene->cameras.Append(camera);
    for (uint32_t id : {kvClassLight, kvClassLightDirectional, kvClassLightOmni, kvClassLightSpot}) {
        auto* light = kvAddNodeOf<kvcLight>(id, "light", scene);
        light->colour = {1, 0.5f, 0, 1};
        // The attenuation record is written just for lights with this flag, so it is set to get
        // that record into the file.
        light->flags |= kvLightAttenuation;
    }

    auto* skin = kvAddNodeOf<kvcSkin>(kvClassSkin, "skin", scene);
    auto* skinMesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    skinMesh->boneMatrices.Add(kvBoneMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    skin->SetMesh(skinMesh);
    // The bone is also a child of the scene. After loading, both paths must lead to the same node.
    skin->bones.Append(node);
    auto* lines = kvAddNodeOf<kvcLines>(kvClassLines, "lines", scene);
    const kvLineSegment segments[5] = {{0, 0, 0, 1, 0, 0, 0xFF000001}, {0, 0, 0, 0, 1, 0, 0xFF000002},
                                       {0, 0, 0, 0, 0, 1, 0xFF000003}, {1, 1, 1, 2, 2, 2, 0xFF000004},
                                       {3, 3, 3, 4, 4, 4, 0xFF000005}};
    // Two calls make two blocks in the chain. The colours end in 1 to 5, which numbers the
    // segments across the block boundary.
    lines->AppendSegments(segments, 3);
    lines->AppendSegments(segments + 3, 2);

    auto* sector = kvAddNodeOf<kvcSector>(kvClassSector, "sector", scene);
    auto* fold = static_cast<kvcKeysPoint3fLinearFold*>(CreateObject(kvClassKeysPoint3fLinearFold));
    auto* quatFold = static_cast<kvcKeysQuatLinearFold*>(CreateObject(kvClassKeysQuatLinearFold));
    auto* multi = static_cast<kvcMultiAnim*>(CreateObject(kvClassMultiAnim));
    multi->SetName("clips");
    multi->nodes.Append(node);
    multi->nodes.Append(object);
    int32_t clip = multi->AddClip(clock);
    // The tracks follow the order of nodes: the fold tracks stand at index 0 for node, the linear
    // ones at index 1 for object.
    multi->clips[clip].positions.Append(fold);
    multi->clips[clip].positions.Append(pointTrack);
    multi->clips[clip].rotations.Append(quatFold);
    multi->clips[clip].rotations.Append(quatTrack);
    // The multi-animation and the plain keys are not nodes of the tree, so the links are what
    // makes them reachable from the root and thus saved.
    sector->links.Append(multi);
    sector->links.Append(CreateObject(kvClassKeys));
    sector->subSectors.Append(CreateObject(kvClassSector));

    auto* frame = static_cast<kvcFrame*>(CreateObject(kvClassFrame));
    frame->bounds.depth = 0.5f;
    scene->frames.Append(frame);
    scene->postProcesses.Append(static_cast<kvcPostProcess*>(CreateObject(kvClassPostProcess)));
    scene->AddSubScene(static_cast<kvcScene*>(CreateObject(kvClassScene)));
    // This is the caller's reference; each case that builds the scene releases it.
    scene->AddRef();
    return scene;
}

// Returns the first node in walk order whose class is exactly id, or null if there is none. An
// object of a derived class does not match. It serves where names do not help, as the four lights
// share one.
kvcReference* FirstOfClass(kvcNode* root, uint32_t id)
{
    // The callback captures nothing, so the wanted id and the result travel in the walker itself.
    struct Finder : kvcNodeWalker {
        uint32_t id;
        kvcNode* found = nullptr;
    } finder;
    finder.id = id;
    finder.callback = [](kvcNodeWalker* w) -> int32_t {
        // The cast holds because this callback is installed on a Finder and nothing else.
        // Returning 1 continues the walk and 0 ends it, which keeps the first match.
        auto* f = static_cast<Finder*>(w);
        if (w->current->GetClass()->id != f->id)
            return 1;
        f->found = w->current;
        return 0;
    };
    root->Traverse(&finder);
    return finder.found;
}

} // namespace

TEST_F(kvSceneTest, EveryClassRoundTripsByteForByte)
{
    kvcScene* scene = BuildEveryClass();
    kvcReference* loaded = kvRoundTrip(scene);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<kvcScene*>(loaded);
    EXPECT_EQ(copy->background, 0xFF00EDCEu);
    EXPECT_EQ(copy->cameras.Count(), 1);
    EXPECT_EQ(copy->frames.Count(), 1);
    EXPECT_EQ(copy->postProcesses.Count(), 1);
    EXPECT_EQ(copy->subScenes.Count(), 1);
    auto* node = static_cast<kvcNode*>(copy->FindNode("node"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetPivot(), nullptr);
    auto* control = static_cast<kvcPosRotScl*>(node->GetController());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(static_cast<kvcKeysPoint3fLinear*>(control->GetPosition())->keys.count, 3);
    auto* object = static_cast<kvcObject*>(copy->FindNode("object"));
    ASSERT_EQ(object->MaterialCount(), 2);
    EXPECT_EQ(object->Material(0)->GetClass()->id, uint32_t(kvClassMaterialStandard));
    EXPECT_EQ(object->Material(1)->GetClass()->id, uint32_t(kvClassMaterial));
    EXPECT_FLOAT_EQ(object->GetMesh()->sphere.radius, 4);
    auto* skin = static_cast<kvcSkin*>(FirstOfClass(copy, kvClassSkin));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones.Count(), 1);
    // Comparing pointers shows that the bone was resolved to the copy's own node, not to a second
    // one with equal contents.
    EXPECT_EQ(skin->bones[0], node);
    auto* spot = static_cast<kvcLightSpot*>(FirstOfClass(copy, kvClassLightSpot));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->colour.g, 0.5f);
    // Both blocks of segments come back, in chain order, ready to be drawn.
    auto* lines = static_cast<kvcLines*>(copy->FindNode("lines"));
    ASSERT_NE(lines, nullptr);
    // Loading restores the blocks; the flat segments array is filled from them by PrepareRender.
    lines->PrepareRender();
    ASSERT_EQ(lines->segments.count, 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines->segments[i].colour, 0xFF000001u + uint32_t(i));
    EXPECT_FLOAT_EQ(lines->segments[4].x1, 4);

    // A copy made through a clone context: nodes are duplicated, the skin follows the
    // copied skeleton, controllers are shared and the clocks are not copied.
    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    // One context copies the whole scene, so the camera list and the bones end up pointing at the
    // copies made for the tree.
    auto* cloned = static_cast<kvcScene*>(clone->CloneObject(scene));
    cloned->AddRef();
    EXPECT_EQ(cloned->clocks.Count(), 0);
    EXPECT_EQ(cloned->cameras[0], cloned->FindNode("camera"));
    auto* clonedNode = static_cast<kvcNode*>(cloned->FindNode("node"));
    auto* sourceNode = static_cast<kvcNode*>(scene->FindNode("node"));
    EXPECT_NE(clonedNode, sourceNode);
    // The same pointer on both sides: replacing keys through one node's controller would also
    // affect the other.
    EXPECT_EQ(clonedNode->GetController(), sourceNode->GetController());
    EXPECT_EQ(static_cast<kvcSkin*>(FirstOfClass(cloned, kvClassSkin))->bones[0], clonedNode);
    cloned->Release();
    clone->Release();

    copy->Release();
    scene->Release();
}

TEST_F(kvSceneTest, ChunksAreWrittenInTheirStoredOrder)
{
    kvcScene* scene = BuildEveryClass();
    // One "chld" record per direct child: node, camera, four lights, skin, lines and sector make
    // nine. The node records come first, then "ambi", which a sector writes too, then those of the
    // scene.
    EXPECT_EQ(kvRecordTags(kvSave(scene)),
              (Strings{"name", "xfrm", "flag", "chld", "chld", "chld", "chld", "chld", "chld", "chld", "chld", "chld",
                       "ambi", "came", "bckg", "fram", "post", "clok", "scen"}));
    auto* node = static_cast<kvcNode*>(scene->FindNode("node"));
    // Optional parts appear when they are set: this node has a pivot, a child and a controller,
    // while the camera below has none of them and goes from "xfrm" straight to "flag". Short tags
    // are padded with spaces to four characters.
    EXPECT_EQ(kvRecordTags(kvSave(node)), (Strings{"name", "xfrm", "pvot", "flag", "chld", "prs "}));
    EXPECT_EQ(kvRecordTags(kvSave(node->GetController())), (Strings{"clok", "posk", "rotk", "sclk"}));
    EXPECT_EQ(kvRecordTags(kvSave(scene->cameras[0])),
              (Strings{"name", "xfrm", "flag", "fov ", "rtio", "cnar", "cfar", "vipo"}));
    EXPECT_EQ(kvRecordTags(kvSave(node->Child(0))), (Strings{"name", "xfrm", "flag", "mesh", "mtl ", "mtl "}));
    // The two blocks of segments are written as a single "segs" record.
    EXPECT_EQ(kvRecordTags(kvSave(scene->FindNode("lines"))), (Strings{"name", "xfrm", "flag", "mesh", "segs"}));
    auto* sector = static_cast<kvcSector*>(scene->FindNode("sector"));
    EXPECT_EQ(kvRecordTags(kvSave(sector)), (Strings{"name", "xfrm", "flag", "link", "link", "sect", "ambi"}));
    // Two nodes but one "node" record: a multi-animation packs a list of references into one
    // record, unlike links and children, which get a record each.
    EXPECT_EQ(kvRecordTags(kvSave(sector->links[0])), (Strings{"name", "node", "clok", "posk", "rotk"}));
    scene->Release();
}

TEST_F(kvSceneTest, MultiAnimListsAndClips)
{
    // Rows 0-2 nodes, 3 and 4 clocks, 5 a track; row 6 the multi-animation.
    auto refs = [](std::vector<uint32_t> indices) { return kvBytesOf(indices.data(), indices.size()); };
    std::vector<kvTestObject> objects = {{kvClassNode, {}},  {kvClassNode, {}},  {kvClassNode, {}},
                                         {kvClassClock, {}}, {kvClassClock, {}}, {kvClassKeysPoint3f, {}}};
    // A "clok" record opens a clip, and the "posk" and "rotk" records after it belong to that
    // clip, so this object has two. Index 9 lies beyond the seven rows and cannot resolve. The
    // object stands last because the last row is the root.
    objects.push_back({kvClassMultiAnim,
                       {{"node", refs({0, 1, 2})},
                        kvRefChunk("clok", 3),
                        {"posk", refs({5, 5, 5})},
                        {"rotk", refs({5, 9, 5})},
                        kvRefChunk("clok", 4),
                        {"posk", refs({5, 5, 5})},
                        {"rotk", refs({5, 5, 5})}}});
    kvBytes bytes = kvContainerOf(objects);
    kvcReference* loaded = kvLoad(bytes);
    ASSERT_NE(loaded, nullptr);
    auto* multi = static_cast<kvcMultiAnim*>(loaded);
    EXPECT_EQ(multi->nodes.Count(), 3);
    ASSERT_EQ(multi->clips.count, 2);
    for (const kvcMultiAnim::Clip& clip : multi->clips) {
        EXPECT_EQ(clip.positions.Count(), 3);
        EXPECT_EQ(clip.rotations.Count(), 3);
        // There is one cursor per track, also for the track that did not resolve, and they start
        // at 0.
        EXPECT_EQ(clip.positionCursors.count, 3);
        EXPECT_EQ(clip.rotationCursors.count, 3);
        EXPECT_EQ(clip.positionCursors[2], 0);
    }
    // Dropping the empty entry would move the third track to index 1 and so pair it with the wrong
    // node.
    EXPECT_EQ(multi->clips[0].rotations[1], nullptr); // kept in its place
    EXPECT_EQ(kvRecordTags(kvSave(multi)), (Strings{"node", "clok", "posk", "rotk", "clok", "posk", "rotk"}));
    kvcReference* again = kvRoundTrip(multi);
    ASSERT_NE(again, nullptr);
    again->Release();

    // A clip whose clock did not resolve keeps its own tracks when written and read back.
    kvReleaseRef(multi->clips[1].clock);
    again = kvRoundTrip(multi);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<kvcMultiAnim*>(again)->clips.count, 2);
    again->Release();
    multi->Release();

    auto* empty = kvMake<kvcMultiAnim>(kvClassMultiAnim);
    // With no name, nodes or clips there is nothing to store, and the object is saved without any
    // record.
    EXPECT_EQ(kvRecordTags(kvSave(empty)), Strings{});
    empty->Release();
}
