// One frame of the scene graph on the main thread, on a generated scene of the show's
// size: AdvanceClocks, UpdateTransforms and PrepareRender; and the same on a chain of
// 100,000 nested nodes, where the cost of walking the depth shows.
#include "kvClassTable.h"
#include "kvGeneratedScene.h"
#include "kvSceneBuild.h"

#include <benchmark/benchmark.h>

static void kvSceneFrame(benchmark::State& state)
{
    RegisterClasses();
    kvGeneratedSceneShape shape;
    shape.nodes = int(state.range(0));
    shape.controllers = int(state.range(1));
    shape.keys = int(state.range(2));
    kvcScene* scene = kvGenerateScene(shape);
    for (auto _ : state) {
        scene->AdvanceClocks(1.0f / 60);
        scene->UpdateTransforms();
        scene->PrepareRender();
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = double(scene->allNodes.Count());
    scene->Release();
    FreeClassTable();
}
BENCHMARK(kvSceneFrame)->Args({250, 45, 800})->Args({1000, 180, 800})->Unit(benchmark::kMicrosecond);

static void kvChainFrame(benchmark::State& state)
{
    RegisterClasses();
    kvcNode* root = kvAddNode(kvClassScene, "CHAIN", nullptr);
    root->AddRef();
    auto* scene = static_cast<kvcScene*>(root);
    kvcNode* last = scene;
    for (int64_t i = 0; i < state.range(0); ++i)
        last = kvAddNode(kvClassNode, nullptr, last);
    for (auto _ : state) {
        scene->UpdateTransforms();
        scene->PrepareRender();
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = double(scene->allNodes.Count());
    scene->Release();
    FreeClassTable();
}
BENCHMARK(kvChainFrame)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
