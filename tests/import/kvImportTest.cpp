// The importer on small glTF files of our own, each showing one mapping: transforms,
// primitive modes, materials, cameras, lights, skins, the three interpolations, several
// clips, and the refusals of malformed input. Every scene goes through the container the
// demo loads (import, save, load), so the mappings are checked as the demo plays them.
#include "kvGltfFixture.h"

#include "kvClassIds.h"
#include "kvClassTable.h"
#include "kvGltfImporter.h"
#include "kvLoadContainer.h"
#include "kvcCamera.h"
#include "kvcClassInfo.h"
#include "kvcClock.h"
#include "kvcLight.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcScene.h"
#include "kvcSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kvPi = 3.14159265358979323846;

// What one import leaves behind. It owns its scene reference and releases it at the end of the
// test, so it is passed by reference: a copy would release the same scene twice.
struct kvImported {
    kvcScene* scene = nullptr; // one reference, from the loaded container
    kvImportSummary summary;
    std::string error;
    kvFileBytes container;

    ~kvImported()
    {
        if (scene)
            scene->Release();
    }
    template <class T = kvcNode>
    T* Node(const char* name) const
    {
        // The cast is unchecked: T has to be a class the named node really has, and a test that is
        // not sure of it checks the class before reading members.
        return static_cast<T*>(scene->FindNode(name));
    }
    // The scene at frame f of its clock.
    void At(float frame) const
    {
        // Sets the clock directly instead of advancing it, so frames can be visited in any order.
        // Tests call this before they read world matrices or animated values, which are worked out
        // by UpdateTransforms.
        scene->clocks[0]->currentFrame = frame;
        scene->UpdateTransforms();
    }
};

class kvImportTest : public ::testing::Test {
protected:
    // Registered once for the suite rather than per test. A suite derived from this class gets its
    // own pair of calls.
    static void SetUpTestSuite() { RegisterClasses(); }
    static void TearDownTestSuite() { FreeClassTable(); }

    // Imports gltf's document with members; the scene is loaded back from its container.
    static void Import(const kvGltfFixture& gltf, const std::string& members, kvImported& out)
    {
        // Kept in a local, because the importer is given a pointer into this text. On failure
        // scene stays null and error holds the reason, which is why the tests assert the scene and
        // print the error.
        const std::string json = gltf.Document(members);
        if (!kvImportGltfBytes(reinterpret_cast<const uint8_t*>(json.data()), json.size(), "test.gltf",
                               kvImportOptions(), out.summary, out.container, out.error))
            return;
        out.scene = kvAs<kvcScene>(kvLoadContainer(out.container.data(), out.container.size()), kvClassScene);
    }
};

// One quad mesh (mesh 0) and the given nodes, scene and further members.
std::string WithQuad(kvGltfFixture& gltf, const std::string& nodes, const std::string& more = "",
                     const char* material = "")
{
    // Only node 0 is a root of the scene, so further nodes must be its descendants to be shown.
    // material is pasted into the primitive and brings its own leading comma, while more gets its
    // comma here. Accessors the caller added earlier keep their indices, as the quad's are
    // appended after them.
    return "\"meshes\":[{\"primitives\":[" + kvQuadPrimitive(gltf, 1, material) + "]}],\"nodes\":[" + nodes +
           "],\"scenes\":[{\"nodes\":[0]}],\"scene\":0" + (more.empty() ? "" : "," + more);
}

// glTF's own column-vector product of a translation, rotation and scale, applied to p.
kvVec3 GltfTransform(const float t[3], const float q[4], const float s[3], kvVec3 p)
{
    // Worked out independently of the engine's matrices, so that a shared mistake cannot hide. The
    // quaternion must be of unit length, as the formula does not normalise it.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    // Scale comes first, then rotation, then translation, the order glTF prescribes; with a
    // non-uniform scale any other order gives a different point.
    const double v[3] = {p.x * s[0], p.y * s[1], p.z * s[2]};
    kvVec3 out;
    float* o = &out.x;
    for (int i = 0; i < 3; ++i)
        o[i] = float(r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] + t[i]);
    return out;
}

// The angle in degrees of the rotation a node's local matrix holds about y.
double YawDegrees(const kvMatrix& m)
{
    // A rotation by a about y has cos a in m[0] and -sin a in m[2], hence the sign. The result
    // lies between -180 and 180, so angles to be compared must stay below a half turn.
    return std::atan2(-m.m[2], m.m[0]) * 180 / kvPi;
}

} // namespace

// A non-uniform scale above a rotated child shears it, which no single translation, rotation and
// scale can express, so only a true product of the two matrices passes. The child takes p to (2,
// 1.5, -0.75), and the parent, a 45 degree turn about y, takes that to about (3.563, 3.5, -0.094).
TEST_F(kvImportTest, NestedTransformsWithRotationAndNonUniformScaleMatchGltf)
{
    kvGltfFixture gltf;
    const float t1[3] = {1, 2, 3}, q1[4] = {0, 0.3826834f, 0, 0.9238795f}, s1[3] = {2, 1, 0.5f};
    const float t2[3] = {0, 1, 0}, q2[4] = {0.5f, 0.5f, 0.5f, 0.5f}, s2[3] = {1, 3, 1};
    kvImported in;
    Import(gltf,
           WithQuad(gltf, "{\"name\":\"PARENT\",\"children\":[1],\"translation\":[1,2,3],\"rotation\":[0,0.3826834,0,0.9238795],"
                          "\"scale\":[2,1,0.5]},"
                          "{\"name\":\"CHILD\",\"mesh\":0,\"translation\":[0,1,0],\"rotation\":[0.5,0.5,0.5,0.5],\"scale\":[1,3,1]}"),
           in);
    ASSERT_TRUE(in.scene) << in.error;
    in.At(0);
    const kvVec3 p = {0.5f, -0.25f, 2};
    const kvVec3 expected = GltfTransform(t1, q1, s1, GltfTransform(t2, q2, s2, p));
    const kvVec3 got = TransformPoint(p, in.Node("CHILD")->world);
    EXPECT_NEAR(got.x, expected.x, 1e-4);
    EXPECT_NEAR(got.y, expected.y, 1e-4);
    EXPECT_NEAR(got.z, expected.z, 1e-4);
}

TEST_F(kvImportTest, AMatrixNodeKeepsItsMatrix)
{
    kvGltfFixture gltf;
    kvImported in;
    Import(gltf, WithQuad(gltf, "{\"name\":\"M\",\"mesh\":0,\"matrix\":[0,0,-2,0, 0,1,0,0, 2,0,0,0, 5,6,7,1]}"), in);
    ASSERT_TRUE(in.scene) << in.error;
    const kvMatrix& local = in.Node("M")->local;
    // The same sixteen numbers in the same order: glTF's columns for column vectors are laid out
    // like rows for row vectors, so nothing is transposed and the translation stays in 12 to 14.
    // This matrix is a quarter turn about y with x and z doubled.
    const float expected[16] = {0, 0, -2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(local.m[i], expected[i]) << i;
}

TEST_F(kvImportTest, StripsAndFansUnrollIntoFacesAllFacingTheSameWay)
{
    // Mode 5 is a strip and 6 a fan. In a strip every second triangle runs the other way: vertices
    // 1, 2, 3 here are clockwise seen from +z, so two of them must be swapped or that face would
    // point to -z.
    for (int mode : {5, 6}) {
        SCOPED_TRACE(mode);
        kvGltfFixture gltf;
        // Five vertices of a convex fan / a zig-zag strip in the x-y plane, all facing +z.
        const int p = mode == 5 ? gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0}, "VEC3", true)
                                : gltf.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0.5f, 0}, "VEC3", true);
        kvImported in;
        Import(gltf,
               "\"meshes\":[{\"primitives\":[{\"mode\":" + std::to_string(mode) + ",\"attributes\":{\"POSITION\":" +
                   std::to_string(p) + "}}]}],\"nodes\":[{\"name\":\"S\",\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]",
               in);
        ASSERT_TRUE(in.scene) << in.error;
        EXPECT_EQ(in.summary.triangles, 3);
        auto* mesh = static_cast<kvcMeshEx*>(in.Node<kvcObject>("S")->GetMesh());
        // Normals are stored per face corner, not per vertex: three faces of three corners.
        ASSERT_EQ(mesh->normals.count, 9);
        for (const kvFloat3& n : mesh->normals)
            EXPECT_NEAR(n.z, 1, 1e-6); // generated normals follow the winding: every face is front-facing
    }
}

TEST_F(kvImportTest, MaterialsMapAlphaModesSidesUnlitEmissionAndTextureTransform)
{
    kvGltfFixture gltf;
    // All three meshes use the accessors of this one quad and differ only in their material.
    const std::string quad = kvQuadPrimitive(gltf, 1);
    auto primitive = [&](int material) {
        // Cuts off the primitive's closing brace so that the material can be added as one more
        // member, then closes it again.
        return "{\"primitives\":[" + quad.substr(0, quad.size() - 1) + ",\"material\":" + std::to_string(material) + "}]}";
    };
    kvImported in;
    Import(gltf,
           "\"materials\":["
           "{\"name\":\"MASKED\",\"alphaMode\":\"MASK\",\"alphaCutoff\":0.3,\"doubleSided\":true},"
           "{\"name\":\"BLENDED\",\"alphaMode\":\"BLEND\",\"emissiveFactor\":[0.5,0.25,0]},"
           "{\"name\":\"FLAT\",\"extensions\":{\"KHR_materials_unlit\":{}},\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.5,0,1]}}],"
           "\"meshes\":[" + primitive(0) + "," + primitive(1) + "," + primitive(2) + "],"
           "\"nodes\":[{\"children\":[1,2,3]},{\"name\":\"A\",\"mesh\":0},{\"name\":\"B\",\"mesh\":1},{\"name\":\"C\",\"mesh\":2}],"
           "\"scenes\":[{\"nodes\":[0]}]",
           in);
    ASSERT_TRUE(in.scene) << in.error;
    auto material = [&](const char* node) { return static_cast<kvcMaterialStandard*>(in.Node<kvcObject>(node)->Material(0)); };
    // The whole flag word is compared, so an additional flag would fail as well: the masked
    // material must not blend, and the blended one below must not be two-sided.
    EXPECT_EQ(material("A")->flags, uint32_t(kvMaterialAlphaTest | kvMaterialTwoSided));
    EXPECT_FLOAT_EQ(material("A")->alphaReference, 0.3f);
    EXPECT_EQ(material("B")->flags, uint32_t(kvMaterialBlend));
    EXPECT_NEAR(material("B")->ambient.r, 0.2 + 0.5, 1e-6); // a fifth of white, and the emission
    EXPECT_NEAR(material("B")->ambient.g, 0.2 + 0.25, 1e-6);
    // An unlit material must not react to lights: its diffuse colour is black and the base colour,
    // with its green of 0.5, sits in the ambient term.
    EXPECT_EQ(material("C")->diffuse.r, 0);
    EXPECT_EQ(material("C")->ambient.g, 0.5f);
}

TEST_F(kvImportTest, TheTextureTransformIsBakedIntoTheCoordinates)
{
    kvGltfFixture gltf;
    kvImported in;
    // A 1x1 PNG, so that the material has a texture to carry the transform.
    const char png[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    Import(gltf,
           WithQuad(gltf, "{\"name\":\"T\",\"mesh\":0}",
                    std::string("\"images\":[{\"uri\":\"data:image/png;base64,") + png +
                        "\"}],\"textures\":[{\"source\":0}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":"
                        "{\"index\":0,\"extensions\":{\"KHR_texture_transform\":{\"offset\":[0.5,0],\"rotation\":1.5707963,"
                        "\"scale\":[2,2]}}}}}],\"extensionsUsed\":[\"KHR_texture_transform\"]",
                    ",\"material\":0"),
           in);
    ASSERT_TRUE(in.scene) << in.error;
    auto* mesh = static_cast<kvcMeshEx*>(in.Node<kvcObject>("T")->GetMesh());
    const kvFloat4* uv = mesh->ChannelElements(1);
    // Fatal, as the lines below read through the pointer.
    ASSERT_NE(uv, nullptr);
    // Corner 1 is the quad's vertex (u, v) = (1, 1): rotated a quarter turn, scaled by 2, moved.
    EXPECT_NEAR(uv[1].x, 0 * 2 + 1 * 2 + 0.5, 1e-5);
    // With a quarter turn the cosine is 0 and the sine 1, so u becomes 2v + 0.5 = 2.5 and v
    // becomes -2u = -2. Turning the other way would change the signs.
    EXPECT_NEAR(uv[1].y, -1 * 2 + 0 * 2 + 0, 1e-5);
    EXPECT_EQ(in.summary.textures, 1);
}

TEST_F(kvImportTest, CamerasGetAHorizontalFieldOfViewAndAFarPlaneWhenInfinite)
{
    kvGltfFixture gltf;
    kvImported in;
    Import(gltf,
           WithQuad(gltf, "{\"children\":[1,2]},{\"name\":\"LENS\",\"camera\":0,\"translation\":[0,0,10]},{\"mesh\":0}",
                    "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"aspectRatio\":2,\"znear\":0.5}}]"),
           in);
    ASSERT_TRUE(in.scene) << in.error;
    auto* camera = in.Node<kvcCamera>("LENS");
    // Node has already cast without looking, so the class is asserted before any camera member is
    // read.
    ASSERT_TRUE(IsKindOf(camera->GetClass(), kvClassCamera));
    // glTF gives the vertical angle, and the aspect ratio widens its tangent, not the angle: tan
    // 0.4 is about 0.423, doubled 0.846, which makes about 1.404 radians, where doubling the angle
    // would give 1.6.
    EXPECT_NEAR(camera->fov, 2 * std::atan(std::tan(0.4) * 2), 1e-6);
    EXPECT_FLOAT_EQ(camera->nearZ, 0.5f);
    // The document leaves out zfar, which in glTF means an infinite projection; the camera must
    // still get a finite distance.
    EXPECT_TRUE(std::isfinite(camera->farZ));
    EXPECT_GT(camera->farZ, 11); // beyond the quad it looks at
    EXPECT_FALSE(in.summary.madeCamera);
}

// The quad is far from the origin and scaled up, so a made camera that looked at the origin or
// assumed a unit size would miss it.
TEST_F(kvImportTest, WithoutACameraOneIsMadeThatSeesTheWholeScene)
{
    kvGltfFixture gltf;
    kvImported in;
    Import(gltf, WithQuad(gltf, "{\"name\":\"FAR AWAY\",\"mesh\":0,\"translation\":[100,-40,20],\"scale\":[5,5,5]}"), in);
    ASSERT_TRUE(in.scene) << in.error;
    ASSERT_TRUE(in.summary.madeCamera);
    auto* camera = in.Node<kvcCamera>("CAMERA");
    // The order matters: the world matrices first, then the camera's preparation, and only then
    // the planes tested below.
    in.At(0);
    camera->PrepareRender();
    camera->SetupCamera(0);
    auto* quad = in.Node<kvcObject>("FAR AWAY");
    // Every corner of the quad is inside the frustum.
    for (kvVec3 corner : {kvVec3{-1, -1, 0}, kvVec3{1, -1, 0}, kvVec3{1, 1, 0}, kvVec3{-1, 1, 0}}) {
        // The corners are given in the mesh's own space and must be moved to the world first: (1,
        // 1, 0) becomes (105, -35, 20).
        const kvVec3 w = TransformPoint(corner, quad->world);
        EXPECT_TRUE(SphereInFrustum({w.x, w.y, w.z, -0.01f}, camera->planes)) << w.x << " " << w.y << " " << w.z;
    }
}

// The lights stand at chosen distances from a quad at the origin, so that each strength can be
// worked out by hand. A second document without lights then checks the one that is made.
TEST_F(kvImportTest, PunctualLightsOfEachKindAndADefaultWhenThereIsNone)
{
    kvGltfFixture gltf;
    kvImported in;
    Import(gltf,
           WithQuad(gltf,
                    "{\"children\":[1,2,3,4]},{\"mesh\":0},"
                    "{\"name\":\"SUN\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
                    "{\"name\":\"BULB\",\"translation\":[0,0,4],\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}},"
                    "{\"name\":\"BEAM\",\"translation\":[0,0,2],\"extensions\":{\"KHR_lights_punctual\":{\"light\":2}}}",
                    "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":["
                    "{\"type\":\"directional\",\"color\":[1,0.5,0.25],\"intensity\":0.5},"
                    "{\"type\":\"point\",\"intensity\":8},"
                    "{\"type\":\"spot\",\"intensity\":100,\"spot\":{\"innerConeAngle\":0.2,\"outerConeAngle\":0.5}}]}},"
                    "\"extensionsUsed\":[\"KHR_lights_punctual\"]"),
           in);
    ASSERT_TRUE(in.scene) << in.error;
    // Compares the exact class, so a light of the wrong kind fails even though all of them are
    // nodes.
    EXPECT_EQ(in.Node("SUN")->GetClass()->id, uint32_t(kvClassLightDirectional));
    EXPECT_EQ(in.Node("BULB")->GetClass()->id, uint32_t(kvClassLightOmni));
    EXPECT_EQ(in.Node("BEAM")->GetClass()->id, uint32_t(kvClassLightSpot));
    // Directional: lux as given; point: 8 cd at 4 units is half a lux at the centre.
    EXPECT_FLOAT_EQ(in.Node<kvcLight>("SUN")->colour.g, 0.25f);
    // Intensity falls with the square of the distance: 8 / (4 x 4) = 0.5.
    EXPECT_FLOAT_EQ(in.Node<kvcLight>("BULB")->colour.r, 0.5f);
    // The same rule gives 100 / (2 x 2) = 25, which is limited to 1.
    EXPECT_FLOAT_EQ(in.Node<kvcLight>("BEAM")->colour.r, 1); // 25 lux: full strength
    // glTF's cone angles are half-angles, Direct3D's whole ones.
    EXPECT_FLOAT_EQ(in.Node<kvcLightSpot>("BEAM")->cone[0], 0.4f);
    EXPECT_FLOAT_EQ(in.Node<kvcLightSpot>("BEAM")->cone[1], 1.0f);
    EXPECT_FALSE(in.summary.madeLight);

    // A separate fixture, so that nothing of the first document gets into this one.
    kvGltfFixture plain;
    kvImported dark;
    Import(plain, WithQuad(plain, "{\"mesh\":0}"), dark);
    ASSERT_TRUE(dark.scene) << dark.error;
    EXPECT_TRUE(dark.summary.madeLight);
    EXPECT_EQ(dark.Node("LIGHT")->GetClass()->id, uint32_t(kvClassLightDirectional));
}

// One node animated by one sampler of the given interpolation over keys at times.
void AnimatedNode(kvGltfFixture& gltf, const char* path, const char* interpolation, const std::vector<float>& times,
                  const std::vector<float>& values, const char* type, std::string& members)
{
    // glTF requires min and max on an animation's key times, so this accessor has bounds and the
    // output does without.
    const int input = gltf.Floats(times, "SCALAR", true);
    // The number of values must fit the interpolation: one per key, or three per key for
    // CUBICSPLINE.
    const int output = gltf.Floats(values, type);
    members = WithQuad(gltf, "{\"name\":\"MOVER\",\"mesh\":0}",
                       "\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(input) + ",\"output\":" +
                           std::to_string(output) + ",\"interpolation\":\"" + interpolation +
                           "\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"" + path + "\"}}]}]");
}

TEST_F(kvImportTest, StepKeysHoldUntilTheNextKey)
{
    kvGltfFixture gltf;
    std::string members;
    AnimatedNode(gltf, "translation", "STEP", {0, 1, 2}, {0, 0, 0, 5, 0, 0, 10, 0, 0}, "VEC3", members);
    kvImported in;
    Import(gltf, members, in);
    ASSERT_TRUE(in.scene) << in.error;
    // Key times are in seconds and the clock runs at 30 frames a second, so the last key at 2 s is
    // frame 60.
    EXPECT_FLOAT_EQ(in.scene->clocks[0]->end, 60);
    // Probes just before each key and exactly on it: at 29.9 the old value must still hold and at
    // 30 the new one applies, so blending between keys or switching too early fails.
    const std::pair<float, float> expected[] = {{0, 0}, {15, 0}, {29.9f, 0}, {30, 5}, {45, 5}, {59.9f, 5}, {60, 10}};
    for (auto [frame, x] : expected) {
        in.At(frame);
        // m[12] is the x of the translation.
        EXPECT_NEAR(in.Node("MOVER")->local.m[12], x, 1e-4) << frame;
    }
}

// The importer may approximate the curve with keys of its own, so the test compares the path at
// every frame with the exact Hermite curve and looks only at the largest distance.
TEST_F(kvImportTest, CubicSplineCurvesAreFollowedWithinTheTolerance)
{
    kvGltfFixture gltf;
    std::string members;
    // glTF's order per key: in-tangent, value, out-tangent.
    AnimatedNode(gltf, "translation", "CUBICSPLINE", {0, 2},
                 {0, 0, 0, 0, 0, 0, 9, -3, 0, /**/ -9, 6, 0, 4, 2, 0, 0, 0, 0}, "VEC3", members);
    kvImported in;
    Import(gltf, members, in);
    ASSERT_TRUE(in.scene) << in.error;
    double worst = 0;
    for (int i = 0; i <= 60; ++i) {
        const double u = i / 60.0, dt = 2;
        // The Hermite basis functions; the tangents are per second, so they are multiplied by the
        // 2 seconds between the keys. Halfway, at frame 30, h10 is 0.125, h01 0.5 and h11 -0.125,
        // which puts the point at x = 2.25 + 2 + 2.25 = 6.5 and y = -0.75 + 1 - 1.5 = -1.25.
        const double h10 = u * u * u - 2 * u * u + u, h01 = -2 * u * u * u + 3 * u * u,
                     h11 = u * u * u - u * u;
        // The first value is 0, so its basis function drops out.
        const double x = h10 * dt * 9 + h01 * 4 + h11 * dt * -9, y = h10 * dt * -3 + h01 * 2 + h11 * dt * 6;
        in.At(float(i));
        const kvMatrix& m = in.Node("MOVER")->local;
        // z is 0 in every value and tangent, so the distance in x and y is enough.
        worst = std::max(worst, std::hypot(m.m[12] - x, m.m[13] - y));
    }
    // The curve spans about 4.5 units: a thousandth of that, with rounding to spare.
    EXPECT_LT(worst, 0.006);
}

TEST_F(kvImportTest, LinearRotationsStayOnTheArcThroughTheComponentBlend)
{
    kvGltfFixture gltf;
    std::string members;
    // 170 degrees about y in one second: far enough that a plain component blend of the
    // two keys would leave the arc by several degrees.
    const float h = float(85 * kvPi / 180);
    AnimatedNode(gltf, "rotation", "LINEAR", {0, 1}, {0, 0, 0, 1, 0, std::sin(h), 0, std::cos(h)}, "VEC4", members);
    kvImported in;
    Import(gltf, members, in);
    ASSERT_TRUE(in.scene) << in.error;
    double worst = 0;
    for (int i = 0; i <= 120; ++i) {
        // Quarter frames, 120 of them to the second, so that the rotation is also checked between
        // whole frames.
        const float frame = float(i) / 4;
        in.At(frame);
        // glTF's linear rotation turns at a constant speed, so frame 15 must stand at 85 degrees.
        // The whole turn stays below 180, where YawDegrees would wrap round.
        worst = std::max(worst, std::fabs(YawDegrees(in.Node("MOVER")->local) - 170.0 * frame / 30));
    }
    EXPECT_LT(worst, 0.5);
}

TEST_F(kvImportTest, SeveralClipsBecomeAMultiAnimationAndTheLongestSetsTheClock)
{
    kvGltfFixture gltf;
    // Two lengths over the same values: WALK ends after 1 s, at frame 30, and RUN after 2.5 s, at
    // frame 75. No interpolation is given, which in glTF means LINEAR.
    const int t1 = gltf.Floats({0, 1}, "SCALAR", true), t2 = gltf.Floats({0, 2.5f}, "SCALAR", true);
    const int v = gltf.Floats({0, 0, 0, 3, 0, 0}, "VEC3");
    auto clip = [&](int input, const char* name) {
        return std::string("{\"name\":\"") + name + "\",\"samplers\":[{\"input\":" + std::to_string(input) +
               ",\"output\":" + std::to_string(v) + "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"translation\"}}]}";
    };
    kvImported in;
    Import(gltf, WithQuad(gltf, "{\"name\":\"MOVER\",\"mesh\":0}", "\"animations\":[" + clip(t1, "WALK") + "," + clip(t2, "RUN") + "]"), in);
    ASSERT_TRUE(in.scene) << in.error;
    EXPECT_EQ(in.summary.clips, 2);
    // The scene's clock has to cover the longer clip, although the first one is playing.
    EXPECT_FLOAT_EQ(in.scene->clocks[0]->end, 75);
    ASSERT_EQ(in.scene->links.Count(), 1);
    auto* clips = kvAs<kvcMultiAnim>(in.scene->links[0], kvClassMultiAnim);
    ASSERT_TRUE(clips);
    ASSERT_EQ(clips->clips.count, 2);
    EXPECT_FLOAT_EQ(clips->clips[0].clock->end, 30);
    EXPECT_FLOAT_EQ(clips->clips[1].clock->end, 75);
    // Both clips move the same node, which must be listed once and not once per clip.
    ASSERT_EQ(clips->nodes.Count(), 1);
    EXPECT_EQ(clips->nodes[0], in.Node("MOVER"));
    // The first clip drives the node, and holds its end until the longest is over.
    in.At(15);
    // Halfway through WALK. RUN would be at 15 / 75 x 3 = 0.6 here, so the value also tells which
    // clip is playing.
    EXPECT_NEAR(in.Node("MOVER")->local.m[12], 1.5, 1e-4);
    in.At(60);
    // WALK ended at frame 30 and holds 3; a looping clip would have started again, and RUN would
    // be at 2.4.
    EXPECT_NEAR(in.Node("MOVER")->local.m[12], 3, 1e-4);
}

TEST_F(kvImportTest, SkinsKeepTheirJointsBindMatricesAndTheFourLargestWeights)
{
    kvGltfFixture gltf;
    // One triangle, each vertex with eight joint weights over JOINTS_0/1 and WEIGHTS_0/1.
    const int p = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    const int j0 = gltf.Joints({0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0});
    const int j1 = gltf.Joints({3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const int w0 = gltf.Floats({0.1f, 0.2f, 0.3f, 0.05f, 1, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f}, "VEC4");
    const int w1 = gltf.Floats({0.05f, 0.1f, 0.1f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    std::vector<float> inverseBinds;
    // Bone b rests at height b, each joint being one unit above its parent, so its inverse bind
    // matrix moves down by b. glTF writes matrices column by column, which puts the translation in
    // the last four numbers.
    for (int b = 0; b < 4; ++b)
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(b), 0, 1});
    const int ibm = gltf.Floats(inverseBinds, "MAT4");
    auto attr = [](const char* name, int index) { return std::string("\"") + name + "\":" + std::to_string(index); };
    kvImported in;
    Import(gltf,
           "\"meshes\":[{\"primitives\":[{\"attributes\":{" + attr("POSITION", p) + "," + attr("JOINTS_0", j0) + "," +
               attr("JOINTS_1", j1) + "," + attr("WEIGHTS_0", w0) + "," + attr("WEIGHTS_1", w1) + "}}]}],"
               "\"skins\":[{\"joints\":[1,2,3,4],\"inverseBindMatrices\":" + std::to_string(ibm) + "}],"
               "\"nodes\":[{\"name\":\"BODY\",\"mesh\":0,\"skin\":0,\"children\":[1]},{\"name\":\"B0\",\"children\":[2]},"
               "{\"name\":\"B1\",\"translation\":[0,1,0],\"children\":[3]},{\"name\":\"B2\",\"translation\":[0,1,0],\"children\":[4]},"
               "{\"name\":\"B3\",\"translation\":[0,1,0]}],\"scenes\":[{\"nodes\":[0]}]",
           in);
    ASSERT_TRUE(in.scene) << in.error;
    auto* skin = kvAs<kvcSkin>(in.Node("BODY"), kvClassSkin);
    ASSERT_TRUE(skin);
    // Fatal, like the other counts here, because elements are read by index afterwards.
    ASSERT_EQ(skin->bones.Count(), 4);
    // Bones must keep the order of the skin's joints list, since the vertices name them by
    // position in it.
    EXPECT_EQ(skin->bones[3], in.Node("B3"));
    auto* mesh = kvAs<kvcMeshSkinEx>(skin->GetMesh(), kvClassMeshSkinEx);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->influences, 4);
    ASSERT_EQ(mesh->boneMatrices.count, 4);
    // Bone 2's inverse bind translation, kept as it was in the file.
    EXPECT_FLOAT_EQ(mesh->boneMatrices[2].m[13], -2);
    // Vertex 0: weights 0.1 0.2 0.3 0.05 0.05 0.1 0.1 0.1 on bones 0 1 2 3 3 2 1 0: the
    // four largest are 0.3 (2), 0.2 (1), then three of 0.1, renormalised over 0.7.
    float sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += mesh->weights[i];
    EXPECT_NEAR(sum, 1, 1e-6);
    EXPECT_EQ(mesh->boneIndices[0], 2);
    // Entries are ranked one by one and not added up per bone. Bone 2 has a second entry of 0.1,
    // and adding it would make its weight 0.4 instead of 0.3 / 0.7, about 0.429.
    EXPECT_NEAR(mesh->weights[0], 0.3 / 0.7, 1e-6);
    EXPECT_EQ(mesh->boneIndices[1], 1);
    // Vertex 1: one bone only, the rest weightless.
    EXPECT_EQ(mesh->boneIndices[4], 0);
    // Each vertex takes four places, so vertex 1 starts at index 4.
    EXPECT_FLOAT_EQ(mesh->weights[4], 1);
    EXPECT_FLOAT_EQ(mesh->weights[5], 0);
    bool warned = false;
    // Dropping influences changes the model's shape, so the importer has to say so. The warning
    // may stand anywhere in the list.
    for (const std::string& w : in.summary.warnings)
        warned = warned || w.find("four largest") != std::string::npos;
    EXPECT_TRUE(warned);
    // At rest the skin's palette moves nothing: bone world x inverse bind is the identity.
    in.At(0);
    // The palette is built from the bones' world matrices, so At has to come first.
    skin->PrepareRender();
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR(skin->palette[b].m[13], 0, 1e-5) << b;
}

// Imports the same document twice, once straight to a live scene and once through a container, and
// compares the two as text.
TEST_F(kvImportTest, TheContainerKeepsTheTreeTrianglesAndLength)
{
    kvGltfFixture gltf;
    std::string members;
    AnimatedNode(gltf, "translation", "LINEAR", {0, 4}, {0, 0, 0, 1, 0, 0}, "VEC3", members);
    const std::string json = gltf.Document(members);
    kvGltfDocument document;
    std::string error;
    ASSERT_TRUE(document.OpenBytes(reinterpret_cast<const uint8_t*>(json.data()), json.size(), "t.gltf", error)) << error;
    kvImportSummary summary;
    kvcScene* live = kvImportGltf(document, kvImportOptions(), summary, error);
    ASSERT_TRUE(live) << error;
    // The test takes a reference of its own to keep the live scene while it is compared, and gives
    // it back at the end.
    live->AddRef();
    kvImported loaded;
    Import(gltf, members, loaded);
    ASSERT_TRUE(loaded.scene) << loaded.error;
    // Writes each node as class:name(, with its children before the closing bracket, so the text
    // shows the nesting as well as the order. Faces are added up over the objects whose mesh can
    // be counted.
    auto tree = [](kvcScene* scene) {
        std::string text;
        int32_t faces = 0;
        scene->Walk(
            [&](kvcNode* node) {
                text += std::string(node->GetClass()->name) + ":" + (node->GetName() ? node->GetName() : "") + "(";
                if (auto* object = kvAs<kvcObject>(node, kvClassObject))
                    if (auto* mesh = kvAs<kvcMeshEx>(object->GetMesh(), kvClassMeshEx))
                        faces += mesh->FaceCount();
                return kvWalkStep::Children;
            },
            [&](kvcNode*) { text += ")"; });
        return text + " faces " + std::to_string(faces) + " end " + std::to_string(scene->clocks[0]->end);
    };
    EXPECT_EQ(tree(loaded.scene), tree(live));
    // Two scenes that were wrong in the same way would still be equal, so the live one is also
    // checked against known numbers: a quad has 2 faces, and 4 s are 120 frames.
    EXPECT_NE(tree(live).find("faces 2 end 120"), std::string::npos) << tree(live);
    live->Release();
}

// Malformed documents, each refused with a message naming what is wrong.
struct kvRefusal {
    // Becomes the test's name, so letters and digits only, and different for each row.
    const char* what;
    // Receives the test's fixture so that it can add accessors and put their indices into the text
    // it returns.
    std::function<std::string(kvGltfFixture&)> members;
    // Only a part of the message, which may say more around it.
    const char* reason;
};

// Takes Import and the class table from kvImportTest. That class is already a GoogleTest fixture,
// so only the parameter interface is added; TestWithParam would bring in a second Test base.
class kvImportRefusal : public kvImportTest, public ::testing::WithParamInterface<kvRefusal> {};

TEST_P(kvImportRefusal, IsRefusedWithItsReason)
{
    kvGltfFixture gltf;
    kvImported in;
    // members runs before Import is entered, so the accessors it adds are in the buffer by the
    // time the document is written.
    Import(gltf, GetParam().members(gltf), in);
    EXPECT_FALSE(in.scene);
    EXPECT_NE(in.error.find(GetParam().reason), std::string::npos) << in.error;
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, kvImportRefusal,
    ::testing::Values(
        kvRefusal{"RequiredExtension",
                  [](kvGltfFixture& g) { return WithQuad(g, "{\"mesh\":0}", "\"extensionsUsed\":[\"EXT_x\"],\"extensionsRequired\":[\"EXT_x\"]"); },
                  "requires the extension EXT_x"},
        kvRefusal{"TwoParents",
                  [](kvGltfFixture& g) { return WithQuad(g, "{\"children\":[2]},{\"children\":[2]},{\"mesh\":0}"); },
                  "not valid glTF"},
        kvRefusal{"NodeCycle",
                  [](kvGltfFixture& g) { return WithQuad(g, "{\"children\":[1]},{\"children\":[0]}"); },
                  "node cycle"},
        kvRefusal{"IndexOutOfRange",
                  [](kvGltfFixture& g) {
                      const int p = g.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
                      // Three vertices allow indices 0 to 2. The first two are good, so the
                      // message has to name the 7.
                      const int i = g.Indices({0, 1, 7});
                      return "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) +
                             "},\"indices\":" + std::to_string(i) + "}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]";
                  },
                  "index 7 is out of range (3 vertices)"},
        kvRefusal{"MeshOutOfRange",
                  [](kvGltfFixture& g) { return WithQuad(g, "{\"mesh\":4}"); },
                  "not valid glTF"},
        kvRefusal{"MissingBuffer",
                  [](kvGltfFixture& g) {
                      // The quad's buffer is embedded, so the image is the only thing looked for
                      // on disk. replace with a length of 0 inserts the extras in front without
                      // overwriting anything.
                      return WithQuad(g, "{\"mesh\":0}").replace(0, 0, "\"extras\":{},") + ",\"images\":[{\"uri\":\"gone.png\"}]";
                  },
                  "the image file gone.png is missing"},
        kvRefusal{"NoNodes", [](kvGltfFixture&) { return std::string("\"scenes\":[{\"nodes\":[]}]"); },
                  "no nodes to show"},
        kvRefusal{"InfinitePosition",
                  [](kvGltfFixture& g) {
                      // Added without bounds on purpose: infinity would be printed as "inf" in min
                      // and max, which is not JSON, and the document would fail to parse before
                      // its positions were looked at.
                      const int p = g.Floats({0, 0, 0, 1, 0, 0, 0, INFINITY, 0}, "VEC3");
                      return "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) +
                             "}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]";
                  },
                  "POSITION values are not all finite"}),
    [](const ::testing::TestParamInfo<kvRefusal>& info) { return std::string(info.param.what); });
