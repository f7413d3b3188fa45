// A generated scene of the show's shape for the frame benchmark and the allocation test:
// groups of objects under animated nodes, a skin, lines, lights, frames and two cameras,
// all driven by one clock.
#pragma once

#include "kvSceneBuild.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMeshSkinEx.h"
#include "kvcObject.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcSkin.h"

#include <cmath>
#include <vector>

// The key count must be at least 2, because key times divide by keys - 1. Only groups are animated
// by controllers: 250 nodes make 41 groups, so the default 45 animates all of them.
struct kvGeneratedSceneShape {
    int nodes = 250;       // nodes below the scene, roughly
    int controllers = 45;  // animated nodes
    int keys = 800;        // keys per linear track
};

// Linear tracks from 0 to one frame past the range end [0, 1500].
inline kvcKeys* kvGeneratedPositions(int keys, float phase)
{
    std::vector<kvKeyPoint3f> data;
    for (int i = 0; i < keys; ++i) {
        // The first key falls on 0 and the last on 1501 whatever the count; 800 keys stand about
        // 1.88 frames apart.
        float t = 1501.0f * float(i) / float(keys - 1);
        data.push_back({t, {std::sin(t / 40 + phase) * 50, float(i % 7), std::cos(t / 40 + phase) * 50}});
    }
    return kvMakePointTrack(data.data(), int32_t(data.size()));
}

inline kvcKeys* kvGeneratedRotations(int keys, float phase)
{
    std::vector<kvKeyQuat> data;
    for (int i = 0; i < keys; ++i) {
        float t = 1501.0f * float(i) / float(keys - 1);
        float a = t / 100 + phase;
        // A turn by a about the y axis: the quaternion takes half the angle and stores w last.
        data.push_back({t, {0, std::sin(a / 2), 0, std::cos(a / 2)}});
    }
    return kvMakeQuatTrack(data.data(), int32_t(data.size()));
}

// Returns the scene with one reference taken.
inline kvcScene* kvGenerateScene(const kvGeneratedSceneShape& shape)
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->AddRef();
    kvcClock* clock = kvMakeClock(0, 1500, 30, 0, 1);
    scene->clocks.Append(clock);
    auto* mesh = static_cast<kvcMesh*>(CreateObject(kvClassMesh));
    mesh->sphere = {0, 0, 0, 5};
    kvcKeys* still = kvMakeConstantQuat({0, 0, 0, 1});
    kvcKeys* unit = kvMakeConstantPoint({1, 1, 1});

    const int perGroup = 5;
    // A group is one node plus its five objects, so 250 / 6 gives 41 groups, or 246 nodes; the
    // remainder is dropped.
    int groups = shape.nodes / (perGroup + 1);
    int made = 0;
    for (int g = 0; g < groups; ++g) {
        kvcNode* group = kvAddNode(kvClassNode, "group", scene);
        ++made;
        for (int i = 0; i < perGroup; ++i, ++made) {
            auto* object = kvAddNodeOf<kvcObject>(kvClassObject, "object", group);
            object->SetMesh(mesh);
            object->local = kvIdentityMatrix;
            object->local.m[12] = float(i) * 10;
        }
        if (g < shape.controllers) {
            // Odd groups turn with tracks of their own, even groups share one constant track. The
            // group number is the phase, which keeps the groups out of step.
            kvcKeys* rotation = g % 2 ? kvGeneratedRotations(shape.keys, float(g)) : still;
            kvMakePosRotScl(clock, kvGeneratedPositions(shape.keys, float(g)), rotation, unit, group);
        }
    }
    for (const char* name : {"NEW CAMERA 1", "NEW CAMERA 2"}) {
        auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, name, scene);
        kvMakePosRotScl(clock, kvGeneratedPositions(shape.keys, 7), kvGeneratedRotations(shape.keys, 3), unit, camera);
        ++made;
    }
    scene->cameras.Append(static_cast<kvcCamera*>(scene->FindNode("NEW CAMERA 1")));
    // For the default shape made is 248, the 246 group nodes plus two cameras, and 248 % 3 is 2,
    // so all three lights hang below the third group.
    for (uint32_t id : {kvClassLightDirectional, kvClassLightOmni, kvClassLightSpot})
        kvAddNode(id, "light", scene->Child(made % 3));

    auto* skin = kvAddNodeOf<kvcSkin>(kvClassSkin, "skin", scene);
    auto* skinMesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    for (int i = 0; i < 4; ++i) {
        skinMesh->boneMatrices.Add(kvBoneMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
        // One identity matrix is added per bone, so both lists keep the same length and order. The
        // bones are the scene's first four children, all groups once shape.nodes reaches 24.
        skin->bones.Append(scene->Child(i));
    }
    skin->SetMesh(skinMesh);
    auto* lines = kvAddNodeOf<kvcLines>(kvClassLines, "lines", scene);
    kvLineSegment segments[3] = {{0, 0, 0, 1, 1, 1, 0xFFFFFFFF}, {1, 1, 1, 2, 0, 2, 0xFFFF0000}, {2, 0, 2, 0, 0, 0, 0}};
    lines->AppendSegments(segments, 3);
    // The depths neither rise nor fall throughout, so the frames are not appended in depth order.
    for (float depth : {0.5f, 0.1f, 0.3f}) {
        auto* frame = static_cast<kvcFrame*>(CreateObject(kvClassFrame));
        frame->bounds.depth = depth;
        scene->frames.Append(frame);
    }
    return scene;
}
