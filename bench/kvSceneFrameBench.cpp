// One frame of the scene graph on the main thread, on a generated scene of the show's
// size: AdvanceClocks, UpdateTransforms and PrepareRender.
#include "kvClassTable.h"
#include "kvGeneratedScene.h"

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

BENCHMARK_MAIN();
