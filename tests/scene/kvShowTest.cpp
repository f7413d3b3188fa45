// The show container the demo embeds: what the demo relies on, and cameras that keep the
// centre of the scene in view over the whole timeline.
#include "kvSceneTestUtil.h"

#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcObject.h"
#include "kvcScene.h"

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;

TEST_F(kvSceneTest, ShowHasCamerasClockAndKeepsThePlinthInView)
{
    kvBytes bytes(kvShowContainer, kvShowContainer + kvShowContainer_size);
    kvcReference* root = kvLoad(bytes);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(IsKindOf(root->GetClass(), kvClassScene));
    auto* scene = static_cast<kvcScene*>(root);
    EXPECT_EQ(kvSave(scene), bytes);
    ASSERT_EQ(scene->clocks.Count(), 1);
    kvcClock* clock = scene->clocks[0];
    EXPECT_EQ(clock->end, 1500);
    EXPECT_EQ(clock->framesPerSecond, 30);
    kvcNode* first = scene->FindNode("NEW CAMERA 1");
    kvcNode* second = scene->FindNode("NEW CAMERA 2");
    ASSERT_TRUE(first && IsKindOf(first->GetClass(), kvClassCamera));
    ASSERT_TRUE(second && IsKindOf(second->GetClass(), kvClassCamera));
    kvcNode* plinth = scene->FindNode("PLINTH");
    ASSERT_TRUE(plinth && IsKindOf(plinth->GetClass(), kvClassObject));

    clock->afterMode = kvClockHold;
    for (int frame = 0; frame <= 1500; frame += 15) {
        SCOPED_TRACE(frame);
        auto* camera = static_cast<kvcCamera*>(clock->currentFrame < 360 ? first : second);
        scene->cameras.PopAll();
        scene->cameras.Append(camera);
        scene->UpdateTransforms();
        scene->PrepareRender();
        camera->SetupCamera(0);
        kvSphere centre = static_cast<kvcObject*>(plinth)->drawnSphere;
        centre.radius = 1;
        EXPECT_TRUE(SphereInFrustum(centre, camera->planes));
        // The camera looks at the centre: straight ahead in view space.
        kvVec3 seen = TransformPoint({0, 25, 0}, camera->view);
        EXPECT_NEAR(seen.x / seen.z, 0, 1e-3);
        EXPECT_NEAR(seen.y / seen.z, 0, 1e-3);
        EXPECT_GT(seen.z, 0);
        scene->AdvanceClocks(0.5f);
    }
    root->Release();
}
