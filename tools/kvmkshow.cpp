// kvmkshow: builds the show's scene graph with the engine and saves it as the container
// that the demo embeds.
//   kvmkshow OUTPUT.kv
//
// The show: a ring of crystals circling a plinth, lit by a sun, a glow and a beam, seen
// through two cameras. One clock drives everything: frames 0 to 1500 at 30 frames per
// second. "NEW CAMERA 1" circles the ring until frame 360, then "NEW CAMERA 2" sweeps
// down through it. Every linear track carries one key beyond the clock's range end.
#include "kvClassTable.h"
#include "kvSceneBuild.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcKeys.h"
#include "kvcLight.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshEx.h"
#include "kvcObject.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcStorage.h"
#include "kvcWin32File.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr float kvShowEnd = 1500;
constexpr float kvKeyStep = 10;   // frames between keys of the sampled tracks
constexpr int kvCrystalCount = 12;
constexpr float kvPi = 3.14159265f;
// Visible, with the device's clockwise culling: the view's z flip turns these right-handed,
// counter-clockwise fronts into Direct3D's clockwise ones.
constexpr uint32_t kvObjectFlags = 0x01;

kvVec3 Add(kvVec3 a, kvVec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

kvVec3 Sub(kvVec3 a, kvVec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

kvVec3 Cross(kvVec3 a, kvVec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

kvVec3 Normalised(kvVec3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? kvVec3{v.x / length, v.y / length, v.z / length} : v;
}

// The rotation whose rows are the axes x, y, z (the row-vector convention of MatrixFromQuat).
kvQuat QuatFromAxes(kvVec3 x, kvVec3 y, kvVec3 z)
{
    float m[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
    }
    if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        return {s / 4, (m[0][1] + m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s};
    }
    if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        return {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    float s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    return {(m[2][0] + m[0][2]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[0][1] - m[1][0]) / s};
}

// The rotation of a camera or light at eye that looks at target (along its -z), y up.
kvQuat LookAt(kvVec3 eye, kvVec3 target)
{
    kvVec3 back = Normalised(Sub(eye, target));
    kvVec3 right = Normalised(Cross({0, 1, 0}, back));
    return QuatFromAxes(right, Cross(back, right), back);
}

kvQuat Turn(kvVec3 axis, float angle)
{
    float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// The frames at which sampled tracks get keys: every kvKeyStep, and one past the end.
std::vector<float> KeyTimes()
{
    std::vector<float> times;
    for (float t = 0; t <= kvShowEnd; t += kvKeyStep)
        times.push_back(t);
    times.push_back(kvShowEnd + 1);
    return times;
}

template <class PathFunction>
kvcKeys* SampledPositions(PathFunction path)
{
    std::vector<kvKeyPoint3f> keys;
    for (float t : KeyTimes())
        keys.push_back({t, path(t)});
    return kvMakePointTrack(keys.data(), int32_t(keys.size()));
}

// Quaternion keys are blended component by component: neighbours are kept on the same
// side so that the blend takes the short way round.
template <class RotationFunction>
kvcKeys* SampledRotations(RotationFunction rotation)
{
    std::vector<kvKeyQuat> keys;
    for (float t : KeyTimes()) {
        kvQuat q = rotation(t);
        if (!keys.empty()) {
            const kvQuat& p = keys.back().value;
            if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0)
                q = {-q.x, -q.y, -q.z, -q.w};
        }
        keys.push_back({t, q});
    }
    return kvMakeQuatTrack(keys.data(), int32_t(keys.size()));
}

kvcKeys* Unscaled()
{
    return kvMakeConstantPoint({1, 1, 1});
}

kvcKeys* Unturned()
{
    return kvMakeConstantQuat({0, 0, 0, 1});
}

// Appends one flat-shaded triangle (counter-clockwise seen from outside).
void AddFace(kvcMeshEx* mesh, kvVec3 a, kvVec3 b, kvVec3 c)
{
    kvVec3 n = Normalised(Cross(Sub(b, a), Sub(c, a)));
    for (kvVec3 p : {a, b, c}) {
        mesh->positions.Add({p.x, p.y, p.z});
        mesh->normals.Add({n.x, n.y, n.z});
    }
    mesh->materialIds.Add(0);
}

// An octahedron with half-height h and half-width w.
kvcMeshEx* MakeCrystalMesh(float w, float h)
{
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    kvVec3 top = {0, h, 0}, bottom = {0, -h, 0};
    kvVec3 ring[4] = {{w, 0, 0}, {0, 0, -w}, {-w, 0, 0}, {0, 0, w}};
    for (int i = 0; i < 4; ++i) {
        kvVec3 a = ring[i], b = ring[(i + 1) % 4];
        AddFace(mesh, top, a, b);
        AddFace(mesh, bottom, b, a);
    }
    mesh->sphere = {0, 0, 0, h > w ? h : w};
    return mesh;
}

// A box from (-w, 0, -w) to (w, h, w).
kvcMeshEx* MakePlinthMesh(float w, float h)
{
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    kvVec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = {i & 1 ? w : -w, i & 2 ? h : 0, i & 4 ? w : -w};
    const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& q : quads) {
        AddFace(mesh, c[q[0]], c[q[1]], c[q[2]]);
        AddFace(mesh, c[q[0]], c[q[2]], c[q[3]]);
    }
    mesh->sphere = {0, h / 2, 0, std::sqrt(2 * w * w + h * h / 4)};
    return mesh;
}

kvcMaterialStandard* MakeMaterial(const char* name, kvColor diffuse, kvColor specular)
{
    auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
    material->SetName(name);
    material->ambient = {diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f, 1};
    material->diffuse = diffuse;
    material->specular = specular;
    return material;
}

kvcObject* AddObject(const char* name, kvcNode* parent, kvcMesh* mesh, kvcMaterial* material)
{
    auto* object = kvAddNodeOf<kvcObject>(kvClassObject, name, parent);
    object->flags = kvObjectFlags;
    object->SetMesh(mesh);
    object->AddMaterial(material);
    return object;
}

// Twelve crystals on a slowly turning ring; each bobs and spins on its own.
void AddCrystalRing(kvcScene* scene, kvcClock* clock)
{
    kvcNode* ring = kvAddNode(kvClassNode, "RING", scene);
    kvMakePosRotScl(clock, kvMakeConstantPoint({0, 0, 0}),
                    SampledRotations([](float t) { return Turn({0, 1, 0}, t / kvShowEnd * 2 * kvPi); }), Unscaled(),
                    ring);
    kvcMeshEx* mesh = MakeCrystalMesh(6, 14);
    kvcMaterial* warm = MakeMaterial("CRYSTAL WARM", {1, 0.55f, 0.2f, 1}, {1, 1, 1, 24});
    kvcMaterial* cool = MakeMaterial("CRYSTAL COOL", {0.3f, 0.7f, 1, 1}, {1, 1, 1, 24});
    for (int i = 0; i < kvCrystalCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "CRYSTAL %02d", i + 1);
        float angle = float(i) / kvCrystalCount * 2 * kvPi;
        kvVec3 home = {80 * std::cos(angle), 30, 80 * std::sin(angle)};
        float phase = float(i);
        kvcObject* crystal = AddObject(name, ring, mesh, i % 2 ? cool : warm);
        kvMakePosRotScl(
            clock,
            SampledPositions([=](float t) { return Add(home, {0, 8 * std::sin(t / 45 + phase), 0}); }),
            SampledRotations([=](float t) { return Turn({0, 1, 0}, t / 60 + phase); }),
            kvMakeConstantPoint({1, 1 + 0.1f * float(i % 3), 1}), crystal);
    }
}

kvcCamera* AddCamera(kvcScene* scene, const char* name)
{
    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, name, scene);
    camera->nearZ = 1;
    camera->farZ = 42000;
    return camera;
}

// Camera 1 circles the ring at a distance; camera 2 sweeps down from high above and
// through the ring towards the plinth.
void AddCameras(kvcScene* scene, kvcClock* clock)
{
    kvVec3 centre = {0, 25, 0};
    auto orbit = [](float t) {
        float a = t / 360 * kvPi;
        return kvVec3{220 * std::cos(a), 90, 220 * std::sin(a)};
    };
    auto sweep = [](float t) {
        float u = t < 360 ? 0 : (t - 360) / (kvShowEnd - 360);
        float a = 0.3f + u * 1.5f * kvPi;
        float r = 260 - 150 * u;
        return kvVec3{r * std::cos(a), 240 - 190 * u, r * std::sin(a)};
    };
    kvcCamera* first = AddCamera(scene, "NEW CAMERA 1");
    kvMakePosRotScl(clock, SampledPositions(orbit),
                    SampledRotations([=](float t) { return LookAt(orbit(t), centre); }), Unscaled(), first);
    kvcCamera* second = AddCamera(scene, "NEW CAMERA 2");
    kvMakePosRotScl(clock, SampledPositions(sweep),
                    SampledRotations([=](float t) { return LookAt(sweep(t), centre); }), Unscaled(), second);
}

void AddLights(kvcScene* scene, kvcClock* clock)
{
    auto* sun = kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "SUN", scene);
    sun->colour = {0.9f, 0.85f, 0.75f, 1};
    kvMatrix r = kvIdentityMatrix;
    MatrixFromQuat(r, LookAt({100, 300, 150}, {0, 0, 0}));
    sun->local = r;

    auto* glow = kvAddNodeOf<kvcLightOmni>(kvClassLightOmni, "GLOW", scene);
    glow->colour = {1, 0.5f, 0.9f, 1};
    kvMakePosRotScl(clock, SampledPositions([](float t) { return kvVec3{0, 40 + 20 * std::sin(t / 50), 0}; }),
                    Unturned(), Unscaled(), glow);

    auto* beam = kvAddNodeOf<kvcLightSpot>(kvClassLightSpot, "BEAM", scene);
    beam->colour = {0.6f, 0.8f, 1, 1};
    beam->cone[0] = 0.3f;
    beam->cone[1] = 0.6f;
    kvVec3 beamAt = {0, 260, 0};
    kvMakePosRotScl(clock, kvMakeConstantPoint(beamAt),
                    SampledRotations([=](float t) {
                        float a = t / 120;
                        return LookAt(beamAt, {80 * std::cos(a), 30, 80 * std::sin(a)});
                    }),
                    Unscaled(), beam);
}

kvcScene* BuildShow()
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->SetName("GLIMMERDROP");
    scene->ambient = {0.2f, 0.2f, 0.25f, 1};
    scene->background = 0xFF0A1428;
    kvcClock* clock = kvMakeClock(0, kvShowEnd, 30, kvClockHold, kvClockLoop);
    scene->clocks.Append(clock);

    AddObject("PLINTH", scene, MakePlinthMesh(30, 20), MakeMaterial("STONE", {0.5f, 0.5f, 0.55f, 1}, {0, 0, 0, 0}));
    AddCrystalRing(scene, clock);
    AddCameras(scene, clock);
    AddLights(scene, clock);
    // Stored matrices hold the pose of the first frame.
    scene->UpdateTransforms();
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: kvmkshow OUTPUT.kv\n");
        return argc == 2 ? 0 : 2;
    }
    if (RegisterClasses() != 0) {
        std::fprintf(stderr, "kvmkshow: cannot register the engine classes\n");
        return 1;
    }
    kvcReference* root = BuildShow();
    root->AddRef();
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    file->AddRef();
    storage->AddRef();
    int result = file->Open(argv[1], kvFileCreate);
    if (result == 0)
        result = storage->Save(file, root);
    storage->Release();
    file->Release();
    root->Release();
    FreeClassTable();
    if (result != 0) {
        std::fprintf(stderr, "kvmkshow: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
