// Scene drawing: a lit object through a camera lands on its pixels, with the winding the
// object's culling flag asks for; culled and invisible objects draw nothing and clear
// their drawn bit; solid objects before line objects; the sector's lights; cameras'
// viewports; release and re-creation.
#include "kvDxnsTestScene.h"
#include "kvcDxnsObject.h"
#include "kvcDxnsSectorCommon.h"
#include "kvcLines.h"

#include <limits>
#include <string>

namespace {

constexpr uint32_t kvRed = 0xFF0000;
constexpr uint32_t kvBlueBackground = 0x000040;

TEST_F(kvDxnsTest, ALitObjectSeenThroughTheCameraLandsOnItsPixels)
{
    // A counter-clockwise quad facing the camera is its front: the device's clockwise
    // culling keeps it (the view's z flip turns the right-handed winding into Direct3D's),
    // the object's counter-clockwise culling removes it.
    const struct {
        uint32_t flags;
        bool drawn;
    } cases[] = {{kvNodeVisible, true}, {kvNodeVisible | kvObjectAltCulling, false}};
    for (const auto& c : cases) {
        NewScene();
        AddCamera(50);
        AddSun();
        kvcObject* object = AddObject(Quad(25), Material({1, 0, 0, 1}), c.flags);
        ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
        DrawFrame();
        ASSERT_EQ(capture.width, kvViewSize);
        // Full diffuse (N.L = 1), no ambient, no specular; the quad spans pixels 16..47.
        EXPECT_EQ(Pixel(32, 32), c.drawn ? kvRed : kvBlueBackground) << "flags " << c.flags;
        EXPECT_EQ(Pixel(20, 44), c.drawn ? kvRed : kvBlueBackground);
        EXPECT_EQ(Pixel(8, 8), kvBlueBackground);
        EXPECT_EQ(Pixel(56, 32), kvBlueBackground);
        // Drawn means sent to the device, whatever the culling did to its faces.
        EXPECT_TRUE(object->drawnFlags & kvNodeDrawn);
    }
}

TEST_F(kvDxnsTest, ObjectsOutsideTheFrustumOrInvisibleDrawNothing)
{
    AddCamera(50);
    AddSun();
    kvcMaterialStandard* red = Material({1, 0, 0, 1});
    kvcObject* aside = AddObject(Quad(25), red, kvNodeVisible, 500);
    kvcObject* hidden = AddObject(Quad(25), red, 0);
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    aside->drawnFlags = hidden->drawnFlags = kvNodeDrawn; // as if drawn the frame before
    aside->flags |= kvNodeDrawn;
    hidden->flags |= kvNodeDrawn;
    DrawFrame();
    for (int y = 0; y < kvViewSize; y += 4)
        for (int x = 0; x < kvViewSize; x += 4)
            ASSERT_EQ(Pixel(x, y), kvBlueBackground) << x << ", " << y;
    EXPECT_FALSE(aside->drawnFlags & kvNodeDrawn);
    EXPECT_FALSE(hidden->drawnFlags & kvNodeDrawn);
}

// An object that notes its name when it is drawn; its class record makes it a line
// object or a solid one.
class kvDrawProbe : public kvcObject {
public:
    kvDrawProbe(kvcClassInfo* record, char name, std::string* log) : record(record), name(name), log(log) {}
    kvcClassInfo* GetClass() const override { return record; }
    void Render(kvcScene*, const kvPlane*) override { *log += name; }

private:
    kvcClassInfo* record;
    char name;
    std::string* log;
};

TEST_F(kvDxnsTest, SolidObjectsDrawBeforeLineObjectsEachInListOrder)
{
    static const kvcClassInfo* const solidBases[] = {&kvcObject::Class};
    static const kvcClassInfo* const linesBases[] = {&kvcLines::Class};
    static kvcClassInfo solid = {0x7F0001, 1, solidBases, "SolidProbe", nullptr, nullptr};
    static kvcClassInfo lines = {0x7F0002, 1, linesBases, "LinesProbe", nullptr, nullptr};
    // Lowercase names are line objects.
    const struct {
        const char* list;
        const char* drawn;
    } cases[] = {{"aBCdeF", "BCFade"}, {"ABC", "ABC"}, {"ab", "ab"}, {"aBaB", "BBaa"}};
    for (const auto& c : cases) {
        NewScene();
        std::string log;
        for (const char* name = c.list; *name; ++name)
            scene->objects.Append(new kvDrawProbe(*name >= 'a' ? &lines : &solid, *name, &log));
        kvcDxnsSectorCommon::DrawSector(scene, scene, nullptr);
        EXPECT_EQ(log, c.drawn) << c.list;
    }
}

TEST_F(kvDxnsTest, TheSectorEnablesItsFirstEightLightsOnly)
{
    const struct {
        int lights;
        int enabled; // lights on after the sector, 0..7
    } cases[] = {{10, 8}, {3, 3}, {0, -1}};
    for (const auto& c : cases) {
        NewScene();
        for (int i = 0; i < c.lights; ++i) {
            auto* light = kvAddNodeOf<kvcLightOmni>(kvClassLightOmni, "OMNI", scene);
            light->colour = {0.5f, 0.5f, 0.5f, 1};
            light->local.m[12] = float(i);
        }
        for (DWORD i = 0; i < 8; ++i)
            device->LightEnable(i, i == 5);
        scene->UpdateTransforms();
        scene->PrepareRender();
        kvcDxnsSectorCommon::DrawSector(scene, scene, nullptr);
        for (DWORD i = 0; i < 8; ++i) {
            BOOL on = FALSE;
            device->GetLightEnable(i, &on);
            const bool expected = c.enabled < 0 ? i == 5 : int(i) < c.enabled;
            EXPECT_EQ(bool(on), expected) << c.lights << " lights, light " << i;
        }
        if (c.lights == 3) {
            D3DLIGHT9 light = {};
            device->GetLight(2, &light);
            EXPECT_EQ(light.Type, D3DLIGHT_POINT);
            EXPECT_FLOAT_EQ(light.Position.x, 2);
            EXPECT_FLOAT_EQ(light.Attenuation0, 1);
            EXPECT_FLOAT_EQ(light.Diffuse.r, 0.5f);
            EXPECT_FLOAT_EQ(light.Ambient.r, 0);
        }
    }
}

TEST_F(kvDxnsTest, LightRecordsFollowTheLightsClass)
{
    auto* spot = kvAddNodeOf<kvcLightSpot>(kvClassLightSpot, "SPOT", scene);
    spot->cone[0] = 0.25f;
    spot->cone[1] = 0.5f;
    spot->local.m[8] = 1; // third row (1, 0, 0): shines along -x
    spot->local.m[10] = 0;
    spot->local.m[13] = 7;
    kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "SUN", scene);
    kvAddNodeOf<kvcLight>(kvClassLight, "PLAIN", scene); // no kind: its slot is switched off
    scene->UpdateTransforms();
    scene->PrepareRender();
    kvcDxnsSectorCommon::DrawSector(scene, scene, nullptr);
    D3DLIGHT9 light = {};
    device->GetLight(0, &light);
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(light.Direction.x, -1);
    EXPECT_FLOAT_EQ(light.Position.y, 7);
    EXPECT_FLOAT_EQ(light.Theta, 0.25f);
    EXPECT_FLOAT_EQ(light.Phi, 0.5f);
    EXPECT_FLOAT_EQ(light.Falloff, 1);
    EXPECT_FLOAT_EQ(light.Range, 1e10f);
    device->GetLight(1, &light);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.Direction.z, -1);
    BOOL on = TRUE;
    device->GetLightEnable(2, &on);
    EXPECT_FALSE(on);
}

TEST_F(kvDxnsTest, TwoCamerasDrawIntoTheirOwnViewports)
{
    kvcCamera* left = AddCamera(50);
    kvcCamera* right = AddCamera(50);
    left->viewport = {0, 0, 0.5f, 1};
    right->viewport = {0.5f, 0, 1, 1};
    left->ratio = right->ratio = 0.5f;
    AddSun();
    AddObject(Quad(10), Material({1, 0, 0, 1}));
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    // One quad in the middle of each half; the seam between them stays clear.
    EXPECT_EQ(Pixel(16, 32), kvRed);
    EXPECT_EQ(Pixel(48, 32), kvRed);
    EXPECT_EQ(Pixel(32, 32), kvBlueBackground);
    EXPECT_EQ(gfx->viewport.right, float(kvViewSize)); // the device rectangle again
}

// Stored fractions far outside 0 to 1, or not numbers, keep the viewport on the device.
TEST_F(kvDxnsTest, AViewportBeyondTheDeviceStaysOnIt)
{
    kvcCamera* camera = AddCamera(50);
    camera->viewport = {-1e30f, std::numeric_limits<float>::quiet_NaN(), 1e30f, 2};
    AddSun();
    AddObject(Quad(10), Material({1, 0, 0, 1}));
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    EXPECT_EQ(Pixel(32, 32), kvRed);
    EXPECT_EQ(Pixel(2, 2), kvBlueBackground);
}

TEST_F(kvDxnsTest, DeviceObjectsAreReleasedAndCreatedAgain)
{
    AddCamera(50);
    AddSun();
    kvcObject* object = AddObject(Quad(25), Material({1, 0, 0, 1}));
    auto* common = dynamic_cast<kvcDxnsObject*>(object);
    ASSERT_NE(common, nullptr);
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    EXPECT_EQ(common->subsets.count, 1);
    DrawFrame();
    EXPECT_EQ(Pixel(32, 32), kvRed);

    ReleaseDeviceObjectsLocked(scene, 1);
    EXPECT_EQ(common->subsets.count, 0);
    DrawFrame();
    EXPECT_EQ(Pixel(32, 32), kvBlueBackground);

    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    EXPECT_EQ(common->subsets.count, 1);
    DrawFrame();
    EXPECT_EQ(Pixel(32, 32), kvRed);
}

TEST_F(kvDxnsTest, AmbientPacksToTheDeviceAmbientState)
{
    const struct {
        kvColor ambient;
        DWORD packed;
    } cases[] = {{{1, 1, 1, 1}, 0xFFFFFFFF}, {{0.5f, 0.5f, 0.5f, 1}, 0xFF7F7F7F}, {{0, 0.25f, 1, 0}, 0x00003FFF}};
    for (const auto& c : cases) {
        scene->ambient = c.ambient;
        DrawFrame();
        DWORD ambient = 0;
        device->GetRenderState(D3DRS_AMBIENT, &ambient);
        EXPECT_EQ(ambient, c.packed);
    }
}

} // namespace
