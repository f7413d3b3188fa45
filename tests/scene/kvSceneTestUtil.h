// Helpers of the scene tests: containers of several hand-built objects, matrices, small
// graphs and running a frame.
#pragma once

#include "../render/kvRenderTestUtil.h"
#include "kvMatrix.h"
#include "kvcCamera.h"
#include "kvcClonage.h"
#include "kvcObject.h"
#include "kvcScene.h"
#include "kvcTestNode.h"

#include <gtest/gtest.h>

#include <vector>

// One stored object: class id and chunks. Its registration index is its row.
struct kvTestObject {
    uint32_t id;
    std::vector<kvTestChunk> chunks;
};

// A container of these objects in this order; the last one is the root.
inline kvBytes kvContainerOf(const std::vector<kvTestObject>& objects)
{
    kvBytes out = {'-', 'K', 'V', '-'};
    kvPut32(out, 0);
    kvPut32(out, uint32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        kvPut32(out, objects[i].id);
        kvPut32(out, uint32_t(i));
    }
    for (const kvTestObject& object : objects) {
        uint32_t payload = 0;
        for (const kvTestChunk& chunk : object.chunks)
            payload += 8 + uint32_t(chunk.data.size());
        kvPut32(out, MakeTag("KVTG"));
        kvPut32(out, payload);
        for (const kvTestChunk& chunk : object.chunks) {
            kvPut32(out, MakeTag(chunk.tag));
            kvPut32(out, uint32_t(chunk.data.size()));
            out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    return out;
}

// A 4-byte reference chunk to the object in row index.
inline kvTestChunk kvRefChunk(const char* tag, uint32_t index)
{
    return {tag, kvBytesOf(index)};
}

inline kvMatrix kvTranslation(float x, float y, float z)
{
    kvMatrix m = kvIdentityMatrix;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

inline kvMatrix kvScaling(float s)
{
    kvMatrix m = kvIdentityMatrix;
    m.m[0] = m.m[5] = m.m[10] = s;
    return m;
}

// A rotation by 90 degrees about z: x goes to y.
inline kvMatrix kvQuarterTurnZ()
{
    kvMatrix m = kvIdentityMatrix;
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    return m;
}

inline void kvExpectMatrixNear(const kvMatrix& a, const kvMatrix& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// A test fixture with the class table installed.
using kvSceneTest = kvRenderTest;

// The class table and the test classes: the test node counts its instances, so that a
// case sees whether a graph it loaded was freed.
class kvTestClassesTest : public kvSceneTest {
protected:
    void SetUp() override
    {
        kvSceneTest::SetUp();
        ASSERT_EQ(kvInstallTestClasses(), 0);
    }
    void TearDown() override
    {
        kvRemoveTestClasses();
        kvSceneTest::TearDown();
    }
};

// Creates an object by id and takes one reference (released by the caller).
template <class T>
T* kvMake(uint32_t id)
{
    auto* object = static_cast<T*>(CreateObject(id));
    if (object)
        object->AddRef();
    return object;
}

// One frame of the main-thread sequence, then the neutral render side.
inline void kvRunSceneFrame(kvcScene* scene, float seconds)
{
    scene->AdvanceClocks(seconds);
    scene->UpdateTransforms();
    scene->PrepareRender();
    for (kvcCamera* camera : scene->drawnCameras)
        camera->SetupCamera(0);
    for (kvcObject* object : scene->objects)
        object->Render(scene, nullptr);
    scene->DrawScene();
}
