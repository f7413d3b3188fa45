/*
 * Builds small graphs by hand and checks what a frame makes of them: node lists, clocks, world
 * matrices and spheres, render copies, camera planes, skin palettes and line segments. Most cases
 * set live fields, call UpdateTransforms for the world values and then PrepareRender for the lists
 * and copies that drawing reads, so the order of these calls matters. Objects from kvMake carry
 * one reference that the case gives back at its end. Those from CreateObject are handed to a
 * parent, a list or an owning object and are not released by the case.
 */
#include "kvSceneTestUtil.h"

#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcGfx.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMeshSkinEx.h"
#include "kvcObject.h"
#include "kvcScene.h"
#include "kvcSkin.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Creates a node of class id, names it and attaches it to parent (which then holds it).
template <class T = kvcNode>
T* Add(uint32_t id, const char* name, kvcNode* parent)
{
    auto* node = static_cast<T*>(CreateObject(id));
    node->SetName(name);
    // The caller gets a borrowed pointer: it stays valid as long as the parent, or a list, holds
    // the node.
    node->AttachTo(parent);
    return node;
}

// Gives the names in list order, so that one comparison checks members, count and order together.
template <class T>
std::vector<std::string> Names(const kvRefArray<T>& list)
{
    std::vector<std::string> names;
    for (T* node : list)
        names.emplace_back(node->GetName());
    return names;
}

using Strings = std::vector<std::string>;

} // namespace

// The lists follow a depth-first walk, parent before children. A sector is listed itself, but E
// below D is not. X, attached to N after the sector S, is missing too, while N and F, which follow
// D directly under the scene, are still walked.
TEST_F(kvSceneTest, SectorListsStopAtNestedSectors)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    kvcNode* a = Add(kvClassNode, "A", scene);
    Add(kvClassObject, "B", a);
    Add(kvClassLightOmni, "C", a);
    kvcNode* d = Add(kvClassSector, "D", scene);
    Add(kvClassObject, "E", d);
    kvcNode* n = Add(kvClassNode, "N", scene);
    Add(kvClassSector, "S", n);
    Add(kvClassObject, "X", n);
    kvcNode* f = Add(kvClassObject, "F", scene);
    Add(kvClassLines, "G", f); // objects carry objects
    Add(kvClassSkin, "H", f);

    scene->PrepareRender();
    EXPECT_EQ(Names(scene->allNodes), (Strings{"A", "B", "C", "D", "N", "S", "F", "G", "H"}));
    EXPECT_EQ(Names(scene->lights), (Strings{"C"}));
    EXPECT_EQ(Names(scene->objects), (Strings{"B", "F", "G", "H"}));

    // The lists are rebuilt, not appended to, and hold their own references.
    scene->PrepareRender();
    EXPECT_EQ(scene->allNodes.Count(), 9);
    kvcNode* b = a->Child(0);
    // Detaching gives up the parent's reference; b stays usable only because the lists from the
    // last PrepareRender still hold it.
    b->Detach();
    EXPECT_EQ(b->RefCount(), 2); // allNodes and objects
    // The rebuild drops the last two references to B, so b must not be used from here on.
    scene->PrepareRender();
    EXPECT_EQ(Names(scene->objects), (Strings{"F", "G", "H"}));
    scene->Release();
}

TEST_F(kvSceneTest, SceneUpdateIgnoresItsOwnMatrixAndNeverNests)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    EXPECT_EQ(scene->flags, 0x15u);
    // If the scene's own matrix took part, the child's x would be 101 instead of 1.
    scene->local = kvTranslation(100, 0, 0);
    kvcNode* child = Add(kvClassNode, "child", scene);
    child->local = kvTranslation(1, 2, 3);
    scene->UpdateTransforms();
    kvExpectMatrixNear(child->world, child->local, 0);

    auto* other = kvMake<kvcScene>(kvClassScene);
    // A scene is refused as a child of another scene; AddSubScene is the way to combine them.
    scene->AttachTo(other);
    EXPECT_EQ(other->ChildCount(), 0);
    EXPECT_EQ(scene->AddSubScene(other), 0);
    // Returns -1 because scene already contains other: the reverse link would close a cycle, as
    // would a scene added to itself.
    EXPECT_EQ(other->AddSubScene(scene), -1);
    EXPECT_EQ(scene->AddSubScene(scene), -1);
    other->Release();
    scene->Release();
}

TEST_F(kvSceneTest, AdvanceClocksWrapsAndReachesSubScenes)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    auto* sub = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->AddSubScene(sub);
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->end = 1500;
    // Half a second adds 15 frames, which is 30 per second. The unwrapped value runs on from 1490
    // to 1505, while the current one loops at the end of 1500 and lands on 5.
    clock->currentFrame = clock->unwrappedFrame = 1490;
    scene->clocks.Append(clock);
    auto* subClock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    subClock->end = 100;
    sub->clocks.Append(subClock);
    scene->AdvanceClocks(0.5f);
    EXPECT_FLOAT_EQ(clock->unwrappedFrame, 1505);
    EXPECT_FLOAT_EQ(clock->currentFrame, 5);
    EXPECT_FLOAT_EQ(subClock->currentFrame, 15);
    scene->Release();
}

TEST_F(kvSceneTest, ScenePrepareCopiesCamerasAndSortsFrames)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    auto* camera = Add<kvcCamera>(kvClassCamera, "cam", scene);
    camera->local = kvTranslation(0, 0, 10);
    scene->cameras.Append(camera);
    // Appended out of order, so that the sorted copy below differs from the live list.
    for (float depth : {0.5f, 0.1f, 0.3f}) {
        auto* frame = static_cast<kvcFrame*>(CreateObject(kvClassFrame));
        frame->bounds.depth = depth;
        scene->frames.Append(frame);
    }
    scene->UpdateTransforms();
    scene->PrepareRender();
    ASSERT_EQ(scene->drawnCameras.Count(), 1);
    EXPECT_EQ(scene->drawnCameras[0]->drawnMatrix.m[14], 10);
    ASSERT_EQ(scene->drawnFrames.Count(), 3);
    std::vector<float> depths;
    for (kvcFrame* frame : scene->drawnFrames)
        depths.push_back(frame->renderBounds.depth);
    EXPECT_EQ(depths, (std::vector<float>{0.1f, 0.3f, 0.5f}));
    // The live list keeps its order.
    EXPECT_EQ(scene->frames[0]->bounds.depth, 0.5f);

    // A depth that is not a number may land anywhere, but the sort stays in the list.
    scene->frames[1]->bounds.depth = std::nanf("");
    scene->PrepareRender();
    // NaN compares false with every number, so no order is defined; only the three entries are
    // required.
    EXPECT_EQ(scene->drawnFrames.Count(), 3);
    scene->Release();
}

TEST_F(kvSceneTest, NeutralRenderSceneDrawsSynchronously)
{
    // Notes when RenderScene calls the two halves of a frame: preparing must happen while gfx is
    // not busy, drawing while it is.
    struct CountingScene : kvcScene {
        int prepared = 0;
        int drawn = 0;
        kvcGfx* gfx = nullptr;
        void PrepareRender() override
        {
            ++prepared;
            EXPECT_FALSE(gfx->IsBusy());
            // The base version still does the real preparation; DrawScene below only records the
            // call.
            kvcScene::PrepareRender();
        }
        void DrawScene() override
        {
            ++drawn;
            EXPECT_TRUE(gfx->IsBusy());
        }
    };
    auto* gfx = kvMake<kvcGfx>(kvClassGfx);
    CountingScene scene;
    // The scene is a local variable and must not be deleted. This reference keeps its count above
    // zero while RenderScene runs, and DropReference gives it back at the end.
    scene.AddRef();
    scene.gfx = gfx;
    // Starts below zero, so the check at the end fails unless RenderScene has written a time. The
    // second call passes null, as the time is optional.
    float seconds = -1;
    gfx->RenderScene(&scene, &seconds);
    gfx->RenderScene(&scene, nullptr);
    // Both counts are read right after the calls return, so the drawing cannot have been left for
    // later.
    EXPECT_EQ(scene.prepared, 2);
    EXPECT_EQ(scene.drawn, 2);
    EXPECT_EQ(gfx->frameCount, 2);
    EXPECT_FALSE(gfx->IsBusy());
    EXPECT_GE(seconds, 0);
    scene.DropReference();
    gfx->Release();
}

namespace {

// The mesh has no geometry, only the sphere that the world sphere is worked out from. No reference
// is taken; the result goes straight to SetMesh.
kvcMesh* MeshWithSphere(kvSphere sphere)
{
    auto* mesh = static_cast<kvcMesh*>(CreateObject(kvClassMesh));
    mesh->sphere = sphere;
    return mesh;
}

} // namespace

TEST_F(kvSceneTest, ObjectWorldSphere)
{
    auto* object = kvMake<kvcObject>(kvClassObject);
    object->SetMesh(MeshWithSphere({1, 2, 3, 10}));
    object->UpdateTransforms();
    EXPECT_FLOAT_EQ(object->worldSphere.x, 1);
    // Even under the identity matrix the radius grows, from 10 to 15.538. Moving the object must
    // not change it again.
    EXPECT_NEAR(object->worldSphere.radius, 15.538, 1e-3);

    object->local = kvTranslation(100, 0, 0);
    object->UpdateTransforms();
    EXPECT_FLOAT_EQ(object->worldSphere.x, 101);
    EXPECT_NEAR(object->worldSphere.radius, 15.538, 1e-3);

    object->local = kvIdentityMatrix;
    // The pivot shifts the mesh inside its object: centre z 3 plus 5 gives 8.
    object->SetPivot(kvTranslation(0, 0, 5));
    object->UpdateTransforms();
    EXPECT_FLOAT_EQ(object->worldSphere.z, 8);
    EXPECT_EQ(object->drawnSphere.z, 0); // the render copy waits for PrepareRender
    object->PrepareRender();
    EXPECT_FLOAT_EQ(object->drawnSphere.z, 8);

    // Without a mesh the sphere is a point at the object's origin.
    object->SetMesh(nullptr);
    object->local = kvTranslation(4, 0, 0);
    object->UpdateTransforms();
    EXPECT_FLOAT_EQ(object->worldSphere.x, 4);
    EXPECT_EQ(object->worldSphere.radius, 0);
    object->Release();
}

TEST_F(kvSceneTest, CameraSetUp)
{
    auto* camera = kvMake<kvcCamera>(kvClassCamera);
    // SetupCamera reads drawnMatrix, the render copy, so this case can set that field directly
    // without running PrepareRender.
    camera->SetupCamera(0);
    kvMatrix flipped = kvIdentityMatrix;
    flipped.m[10] = -1;
    kvExpectMatrixNear(camera->view, flipped, 0);
    // 2.4142 is 1 / tan(22.5 degrees), a 45 degree field of view, and 3.2189 is 4/3 of it. The
    // last value is -1.0001 times a near distance of 10.
    EXPECT_NEAR(camera->projection.m[0], 2.4142, 1e-4);
    EXPECT_NEAR(camera->projection.m[5], 3.2189, 1e-4);
    EXPECT_NEAR(camera->projection.m[10], 1.0001, 1e-4);
    EXPECT_NEAR(camera->projection.m[14], -10.001, 1e-3);

    camera->nearZ = 1;
    camera->farZ = 100;
    // The camera sits at z 10 and looks down -z, so with near 1 and far 100 it sees z from 9 to
    // -90. A sphere at z -95 is 105 away: radius 0 stays outside, radius 6 reaches back to 99.
    camera->drawnMatrix = kvTranslation(0, 0, 10);
    camera->SetupCamera(0);
    kvVec3 origin = TransformPoint({0, 0, 0}, camera->view);
    EXPECT_FLOAT_EQ(origin.z, 10);
    struct Case {
        kvSphere sphere;
        bool inside;
    } cases[] = {
        {{0, 0, 0, 0}, true},
        {{0, 0, 20, 0}, false},   // behind the camera
        {{0, 0, 9.5f, 0}, false}, // nearer than near
        {{0, 0, -95, 0}, false},  // beyond far
        {{0, 0, -95, 6}, true},   // crosses the far plane
        {{0, 0, 10, 1}, false},   // centre at distance 1 outside near, radius 1
        {{1000, 0, 0, 1}, false}, // far to the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(SphereInFrustum(c.sphere, camera->planes), c.inside) << c.sphere.x << " " << c.sphere.z;

    camera->fov = 3.14159265f / 2;
    camera->ratio = 1;
    camera->drawnMatrix = kvIdentityMatrix;
    camera->SetupCamera(0);
    // Plane normals point out of the view: a point far to the left gives a positive distance. At
    // 90 degrees the side planes lean by 45, hence 0.7071, and d is 0 as they pass through the
    // camera at the origin.
    const kvPlane& left = camera->planes[kvPlaneLeft];
    EXPECT_NEAR(left.a, -0.70710677, 1e-6);
    EXPECT_NEAR(left.c, 0.70710677, 1e-6);
    EXPECT_EQ(left.d, 0);
    EXPECT_NEAR(camera->planes[kvPlaneRight].a, 0.70710677, 1e-6);
    EXPECT_NEAR(camera->planes[kvPlaneTop].b, 0.70710677, 1e-6);
    EXPECT_NEAR(camera->planes[kvPlaneBottom].b, -0.70710677, 1e-6);

    // SetupCamera overwrites the planes in place, so the old ones have to be copied first.
    kvPlane before[kvPlaneCount];
    std::memcpy(before, camera->planes, sizeof before);
    camera->drawnMatrix = kvTranslation(5, 0, 0);
    camera->SetupCamera(0);
    // Moving the camera by 5 along x keeps the normals and changes d by -5 * a. For the left plane
    // that is 0 + 5 * 0.7071 = 3.5355.
    for (int i = 0; i < kvPlaneCount; ++i)
        EXPECT_NEAR(camera->planes[i].d, before[i].d - 5 * before[i].a, 1e-5) << "plane " << i;
    EXPECT_NEAR(camera->view.m[12], -5, 1e-6);
    camera->Release();
}

TEST_F(kvSceneTest, SkinPaletteAndSphereFollowTheBones)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    auto* skin = Add<kvcSkin>(kvClassSkin, "skin", scene);
    kvcNode* bone0 = Add(kvClassNode, "b0", scene);
    kvcNode* bone1 = Add(kvClassNode, "b1", scene);
    bone0->local = kvTranslation(1, 0, 0);
    bone1->local = kvQuarterTurnZ();
    auto* mesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    mesh->sphere = {0, 0, 0, 1};
    kvBoneMatrix bind[2];
    // Copies the 16 floats, 64 bytes, because the bone matrix is a type of its own.
    std::memcpy(bind[0].m, kvIdentityMatrix.m, 64);
    kvMatrix back = kvTranslation(0, 0, -5);
    std::memcpy(bind[1].m, back.m, 64);
    mesh->boneMatrices.Add(bind[0]);
    mesh->boneMatrices.Add(bind[1]);
    skin->SetMesh(mesh);
    // Bones and bone matrices are paired by index, so the bones must be appended in the order of
    // the matrices.
    skin->bones.Append(bone0);
    skin->bones.Append(bone1);
    skin->local = kvTranslation(50, 50, 50); // moves neither palette nor sphere

    // The bones come after the skin in the walk: the first update's sphere lags.
    scene->UpdateTransforms();
    // The skin now reads the bone matrices the first update left. Its sphere sits at the first
    // bone, x 1, and not at the skin's own 50.
    scene->UpdateTransforms();
    EXPECT_FLOAT_EQ(skin->worldSphere.x, 1);
    scene->PrepareRender();
    ASSERT_EQ(skin->palette.count, 2);
    kvExpectMatrixNear(skin->palette[0], kvTranslation(1, 0, 0));
    // (1, 0, 0) moves to (1, 0, -5) and turns onto (0, 1, -5).
    kvVec3 p = TransformPoint({1, 0, 0}, skin->palette[1]);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_NEAR(p.z, -5, 1e-6);

    // A pivot on the first bone moves the sphere, not the palette.
    bone0->SetPivot(kvTranslation(0, 3, 0));
    scene->UpdateTransforms();
    scene->UpdateTransforms();
    scene->PrepareRender();
    EXPECT_FLOAT_EQ(skin->worldSphere.y, 3);
    kvExpectMatrixNear(skin->palette[0], kvTranslation(1, 0, 0));

    // Counts that disagree: more bones than matrices, then no bones at all.
    mesh->boneMatrices.count = 1;
    scene->PrepareRender();
    EXPECT_EQ(skin->palette.count, 1);
    skin->bones.PopAll();
    mesh->boneMatrices.count = 2;
    scene->UpdateTransforms();
    scene->PrepareRender();
    // Without bones the palette still has an entry for each matrix, holding the stored matrix
    // alone, and the sphere falls back to the skin's own position.
    ASSERT_EQ(skin->palette.count, 2);
    kvExpectMatrixNear(skin->palette[1], back);
    EXPECT_FLOAT_EQ(skin->worldSphere.x, 50);
    skin->SetMesh(nullptr);
    scene->PrepareRender();
    EXPECT_EQ(skin->palette.count, 0);
    scene->Release();
}

namespace {

// Stands in for the line mesh and records each upload and its segment count, without passing the
// segments on.
struct CountingMeshLines : kvcMeshLines {
    int uploads = 0;
    int32_t lastCount = 0;
    void UploadSegments(const kvArray<kvLineSegment>& segments) override
    {
        ++uploads;
        lastCount = segments.count;
    }
};

// A line from (x, 0, 0) to (x, 1, 0); x identifies the segment in the checks on order.
kvLineSegment Segment(float x)
{
    return {x, 0, 0, x, 1, 0, 0xFF00FF00};
}

} // namespace

// Follows the changed flag through a frame: AppendSegments sets it, PrepareRender flattens the
// blocks into one array and moves the flag to drawnFlags, and Render uploads when it finds it
// there.
TEST_F(kvSceneTest, LinesFlattenOnceAndUploadOnce)
{
    auto* lines = kvMake<kvcLines>(kvClassLines);
    ASSERT_NE(lines->GetMesh(), nullptr);
    EXPECT_TRUE(IsKindOf(lines->GetMesh()->GetClass(), kvClassMeshLines));
    auto* mesh = new CountingMeshLines;
    lines->SetMesh(mesh);
    kvLineSegment header = Segment(-1);
    // This points at a local variable, so it has to be set back to null before the lines are
    // released.
    lines->blocks.segments = &header; // the header's own segments are never drawn
    lines->blocks.count = 1;
    kvLineSegment first[3] = {Segment(0), Segment(1), Segment(2)};
    kvLineSegment second[2] = {Segment(3), Segment(4)};
    ASSERT_EQ(lines->AppendSegments(first, 3), 0);
    ASSERT_EQ(lines->AppendSegments(second, 2), 0);
    EXPECT_TRUE(lines->flags & kvLinesChanged);

    lines->PrepareRender();
    ASSERT_EQ(lines->segments.count, 5);
    // The x values run from 0 to 4 across both blocks, which shows that blocks keep their order
    // and that the header's -1 was left out.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines->segments[i].x0, float(i));
    EXPECT_FALSE(lines->flags & kvLinesChanged);
    EXPECT_TRUE(lines->drawnFlags & kvLinesChanged);
    lines->Render(nullptr, nullptr);
    EXPECT_EQ(mesh->uploads, 1);
    EXPECT_EQ(mesh->lastCount, 5);

    // Nothing changed since the last frame: the flat array stays, and no second upload follows.
    lines->PrepareRender();
    lines->Render(nullptr, nullptr);
    EXPECT_EQ(mesh->uploads, 1);
    EXPECT_EQ(lines->segments.count, 5);

    // Clearing empties the array; an empty array is never uploaded.
    lines->ClearSegments();
    lines->PrepareRender();
    lines->Render(nullptr, nullptr);
    EXPECT_EQ(lines->segments.count, 0);
    EXPECT_EQ(mesh->uploads, 1);

    // A stored mesh of another kind is never handed segments.
    lines->AppendSegments(first, 1);
    // The lines may have held the last reference to the counting mesh, so mesh must not be read
    // after this.
    lines->SetMesh(static_cast<kvcMesh*>(CreateObject(kvClassMesh)));
    lines->PrepareRender();
    lines->Render(nullptr, nullptr);
    lines->blocks.segments = nullptr;
    lines->Release();
}

TEST_F(kvSceneTest, LightsKeepWalkOrderAndWriteAttenuationByFlag)
{
    auto* scene = kvMake<kvcScene>(kvClassScene);
    for (int i = 0; i < 10; ++i) {
        std::string name = "L";
        name += std::to_string(i);
        // Odd lights hang below the even one made just before, L1 under L0 and L3 under L2, so a
        // depth-first walk meets them in number order. Spot and directional lights share the one
        // list.
        kvcNode* parent = i % 2 ? scene->Child(scene->ChildCount() - 1) : static_cast<kvcNode*>(scene);
        Add(i % 3 == 0 ? kvClassLightSpot : kvClassLightDirectional, name.c_str(), parent);
    }
    scene->PrepareRender();
    EXPECT_EQ(Names(scene->lights), (Strings{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"}));

    auto* omni = kvMake<kvcLightOmni>(kvClassLightOmni);
    omni->colour = {1, 0.5f, 0, 1};
    // Replaces the whole flag word, so the attenuation bit is clear for the first save and its
    // chunk must be absent.
    omni->flags = kvNodeVisible;
    std::vector<std::string> tags = kvRecordTags(kvSave(omni));
    EXPECT_EQ(tags, (Strings{"xfrm", "flag", "colr"}));
    omni->flags = kvNodeVisible | kvLightAttenuation;
    tags = kvRecordTags(kvSave(omni));
    EXPECT_EQ(tags, (Strings{"xfrm", "flag", "colr", "atte"}));
    omni->Release();
    scene->Release();
}
