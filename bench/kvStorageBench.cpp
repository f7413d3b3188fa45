// Load and Save of generated scene containers, throughput as bytes of container per
// second:
// - the show-like scene of 650 objects and about 2 MB: 40 groups holding 128 objects (112
//   of them animated by a controller with three tracks), sharing 24 meshes of 1100 faces
//   and 8 materials, on one clock;
// - a wide scene of 100,000 nodes (1,000 groups of 99), where the cost of finding an
//   object already registered shows;
// - a chain of 100,000 nested nodes, where the cost of walks through the depth shows.
// A load's figure includes destroying what it loaded.
#include "kvClassTable.h"
#include "kvSceneBuild.h"
#include "kvcClock.h"
#include "kvcFileMem.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshEx.h"
#include "kvcObject.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Measures writing a scene graph into a container in memory and reading it back. A build function
// makes the scene, Scene wraps it in a Fixture that saves it once, and the benchmarks then either
// save that live scene again or load the stored bytes. The fixture registers the class table
// before anything is created and frees it after releasing its own objects, so a benchmark asks for
// its fixture first. Scene keeps that fixture until a different build function is passed.
constexpr int kvMeshCount = 24;
constexpr int kvFacesPerMesh = 1100;
constexpr int kvMaterialCount = 8;
constexpr int kvGroupCount = 40;
constexpr int kvAnimatedCount = 112;
constexpr int kvStillCount = 16;
constexpr int kvKeyCount = 16;

// Faces do not share corners, so 1100 faces give 3300 positions and as many normals. The seed's
// step of 7919 is larger than 3299, the last offset inside a mesh, so no two meshes use the same
// arguments.
kvcMeshEx* MakeMesh(int seed)
{
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    for (int f = 0; f < kvFacesPerMesh; ++f) {
        for (int c = 0; c < 3; ++c) {
            float a = float(seed * 7919 + f * 3 + c);
            mesh->positions.Add({std::sin(a), std::cos(a * 0.5f), float(c)});
            mesh->normals.Add({0, 0, 1});
        }
        mesh->materialIds.Add(0);
    }
    return mesh;
}

// The keys run from 0 to 15 * 100 = 1500, matching the 1500 given to kvMakeClock. Each rotation
// holds the sine and cosine of one angle, which keeps the quaternion at unit length.
void Animate(kvcObject* object, kvcClock* clock, int seed)
{
    std::vector<kvKeyPoint3f> positions;
    std::vector<kvKeyQuat> rotations;
    for (int k = 0; k < kvKeyCount; ++k) {
        float t = float(k) * 100;
        positions.push_back({t, {float(seed), float(k), 0}});
        rotations.push_back({t, {0, 0, std::sin(t * 0.001f), std::cos(t * 0.001f)}});
    }
    kvMakePosRotScl(clock, kvMakePointTrack(positions.data(), kvKeyCount),
                    kvMakeQuatTrack(rotations.data(), kvKeyCount), kvMakeConstantPoint({1, 1, 1}), object);
}

// The total of 650 is 1 scene, 1 clock, 24 meshes, 8 materials, 40 groups, 128 objects and 112 * 4
// for the controllers with their three tracks. No reference is added to the returned scene here;
// Fixture does that.
kvcReference* BuildScene()
{
    kvcNode* scene = kvAddNode(kvClassScene, "BENCH", nullptr);
    kvcClock* clock = kvMakeClock(0, 1500, 30, 0, 1);
    std::vector<kvcMeshEx*> meshes;
    for (int m = 0; m < kvMeshCount; ++m)
        meshes.push_back(MakeMesh(m));
    std::vector<kvcMaterialStandard*> materials;
    for (int m = 0; m < kvMaterialCount; ++m) {
        auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
        material->SetName(("MATERIAL " + std::to_string(m)).c_str());
        materials.push_back(material);
    }
    std::vector<kvcNode*> groups;
    for (int g = 0; g < kvGroupCount; ++g)
        groups.push_back(kvAddNode(kvClassNode, ("GROUP " + std::to_string(g)).c_str(), scene));
    // The remainders spread the sharing: groups 0 to 7 get four objects and the other 32 get
    // three, and each material serves 16 objects.
    for (int i = 0; i < kvAnimatedCount + kvStillCount; ++i) {
        auto* object = kvAddNodeOf<kvcObject>(kvClassObject, ("OBJECT " + std::to_string(i)).c_str(),
                                              groups[size_t(i % kvGroupCount)]);
        object->SetMesh(meshes[size_t(i % kvMeshCount)]);
        object->AddMaterial(materials[size_t(i % kvMaterialCount)]);
        if (i < kvAnimatedCount)
            Animate(object, clock, i);
    }
    return scene;
}

constexpr int kvLargeCount = 100000;
constexpr int kvWideGroups = 1000;

kvcReference* BuildWideScene()
{
    kvcNode* scene = kvAddNode(kvClassScene, "WIDE", nullptr);
    for (int g = 0; g < kvWideGroups; ++g) {
        kvcNode* group = kvAddNode(kvClassNode, nullptr, scene);
        // Starts at 1 because the group itself counts as a node: 1000 * (1 + 99) = 100000 below
        // the scene.
        for (int i = 1; i < kvLargeCount / kvWideGroups; ++i)
            kvAddNode(kvClassNode, nullptr, group);
    }
    return scene;
}

kvcReference* BuildChain()
{
    kvcNode* scene = kvAddNode(kvClassScene, "CHAIN", nullptr);
    kvcNode* last = scene;
    for (int i = 0; i < kvLargeCount; ++i)
        last = kvAddNode(kvClassNode, nullptr, last);
    return scene;
}

struct Fixture {
    explicit Fixture(kvcReference* (*build)())
    {
        RegisterClasses();
        root = build();
        root->AddRef();
        storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
        storage->AddRef();
        auto* file = new kvcTestMemoryFile;
        file->AddRef();
        storage->Save(file, root);
        container.assign(file->bytes.data, file->bytes.data + file->bytes.count);
        // The object count is read from bytes 8 to 11, lowest byte first: 650 is stored as 8A 02
        // 00 00, which gives 138 + 2 * 256.
        objects = int32_t(container[8] | container[9] << 8 | container[10] << 16 | container[11] << 24);
        file->Release();
    }
    // The class table goes last, once the storage and the scene created with it have been
    // released.
    ~Fixture()
    {
        storage->Release();
        root->Release();
        FreeClassTable();
    }

    kvcReference* root = nullptr;
    kvcStorage* storage = nullptr;
    std::vector<uint8_t> container;
    int32_t objects = 0;
};

// One fixture at a time holds the class table.
Fixture& Scene(kvcReference* (*build)())
{
    static Fixture* fixture = nullptr;
    static kvcReference* (*built)() = nullptr;
    if (built != build) {
        // The old fixture must go before the new one is built: its destructor frees the class
        // table, and in the other order it would take away the one just registered. With an
        // unchanged build function nothing is rebuilt, so the library's repeated calls to settle
        // the iteration count reuse the scene.
        delete fixture;
        fixture = new Fixture(build);
        built = build;
    }
    return *fixture;
}

void Report(benchmark::State& state, const Fixture& scene)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.container.size()));
    state.counters["objects"] = double(scene.objects);
    state.counters["MB"] = double(scene.container.size()) / (1024.0 * 1024.0);
}

void BM_StorageSave(benchmark::State& state, kvcReference* (*build)())
{
    Fixture& scene = Scene(build);
    for (auto _ : state) {
        // A new file for each pass, so that no save meets the bytes of an earlier one. Creating
        // and releasing it is part of the time.
        auto* file = new kvcTestMemoryFile;
        file->AddRef();
        int result = scene.storage->Save(file, scene.root);
        benchmark::DoNotOptimize(result);
        file->Release();
    }
    Report(state, scene);
}

void BM_StorageLoad(benchmark::State& state, kvcReference* (*build)())
{
    // Has to come before CreateObject, since it may replace the class table.
    Fixture& scene = Scene(build);
    auto* file = static_cast<kvcFileMem*>(CreateObject(kvClassFileMem));
    file->AddRef();
    for (auto _ : state) {
        file->Open(scene.container.data(), int32_t(scene.container.size()));
        kvcReference* loaded = scene.storage->Load(file);
        if (!loaded) {
            state.SkipWithError("the container did not load");
            // SkipWithError does not end a range-based loop, so the break does; the file is still
            // released below.
            break;
        }
        // Taking and dropping the only reference destroys the loaded scene, so that scenes do not
        // pile up from pass to pass.
        loaded->AddRef();
        loaded->Release();
    }
    file->Release();
    Report(state, scene);
}

// Save and load of the same scene stand next to each other so that they share a fixture: run in
// this order, the six benchmarks build three scenes.
BENCHMARK_CAPTURE(BM_StorageSave, Show, BuildScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StorageLoad, Show, BuildScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StorageSave, Wide100k, BuildWideScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StorageLoad, Wide100k, BuildWideScene)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StorageSave, Chain100k, BuildChain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StorageLoad, Chain100k, BuildChain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
