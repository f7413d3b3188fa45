// Load and Save of a generated scene-sized container: 650 objects, about 2 MB (shared
// meshes with large payloads, a hierarchy of named nodes, a clock). Throughput is
// reported as bytes per second of container.
#include "kvClassTable.h"
#include "kvcClock.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"
#include "kvcTestNode.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kvMeshCount = 48;
constexpr int32_t kvMeshBytes = 32 * 1024;
constexpr int kvGroupCount = 40;
constexpr int kvNodesPerGroup = 15;
constexpr int32_t kvNodeBytes = 768;

void Fill(kvByteArray& bytes, int32_t count, uint32_t seed)
{
    bytes.Resize(count);
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((seed * 2654435761u + uint32_t(i) * 40503u) >> 13);
}

// 1 root, 1 clock, 48 meshes, 40 groups of 15 nodes (each group a chain of three levels);
// every node refers to one of the meshes.
kvcReference* BuildScene()
{
    auto* root = new kvcTestNode;
    root->SetName("scene");
    auto* clock = new kvcClock;
    clock->end = 1500;
    root->AddChild(clock);
    std::vector<kvcTestNode*> meshes;
    for (int m = 0; m < kvMeshCount; ++m) {
        auto* mesh = new kvcTestNode;
        mesh->SetName(("mesh" + std::to_string(m)).c_str());
        Fill(mesh->payload, kvMeshBytes, uint32_t(m));
        meshes.push_back(mesh);
    }
    int next = 0;
    for (int g = 0; g < kvGroupCount; ++g) {
        kvcTestNode* parent = root;
        for (int n = 0; n < kvNodesPerGroup; ++n) {
            auto* node = new kvcTestNode;
            node->SetName(("node" + std::to_string(g) + "." + std::to_string(n)).c_str());
            Fill(node->payload, kvNodeBytes, uint32_t(1000 + next));
            node->mark = uint32_t(next);
            node->AddChild(meshes[size_t(next++ % kvMeshCount)]);
            parent->AddChild(node);
            if (n % 5 == 4)
                parent = node;
        }
    }
    return root;
}

struct Fixture {
    Fixture()
    {
        RegisterClasses();
        kvInstallTestClasses();
        root = BuildScene();
        root->AddRef();
        storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
        storage->AddRef();
        auto* file = new kvcTestMemoryFile;
        file->AddRef();
        storage->Save(file, root);
        container.assign(file->bytes.data, file->bytes.data + file->bytes.count);
        file->Release();
    }
    ~Fixture()
    {
        storage->Release();
        root->Release();
        kvRemoveTestClasses();
        FreeClassTable();
    }

    kvcReference* root = nullptr;
    kvcStorage* storage = nullptr;
    std::vector<uint8_t> container;
};

Fixture& Scene()
{
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state, const Fixture& scene)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.container.size()));
    state.counters["objects"] = double(kvcTestNode::live + 1);
    state.counters["MB"] = double(scene.container.size()) / (1024.0 * 1024.0);
}

void BM_StorageSave(benchmark::State& state)
{
    Fixture& scene = Scene();
    for (auto _ : state) {
        auto* file = new kvcTestMemoryFile;
        file->AddRef();
        int result = scene.storage->Save(file, scene.root);
        benchmark::DoNotOptimize(result);
        file->Release();
    }
    Report(state, scene);
}
BENCHMARK(BM_StorageSave)->Unit(benchmark::kMillisecond);

void BM_StorageLoad(benchmark::State& state)
{
    Fixture& scene = Scene();
    auto* file = static_cast<kvcFileMem*>(CreateObject(kvClassFileMem));
    file->AddRef();
    for (auto _ : state) {
        file->Open(scene.container.data(), int32_t(scene.container.size()));
        kvcReference* loaded = scene.storage->Load(file);
        if (!loaded) {
            state.SkipWithError("the container did not load");
            break;
        }
        loaded->AddRef();
        loaded->Release();
    }
    file->Release();
    Report(state, scene);
}
BENCHMARK(BM_StorageLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
