// The glTF importer: the time to import a document into container bytes (parse, checks,
// scene, save) and the process's peak memory, for the largest of Debian's test models and
// for a generated 10 MB .gltf (one grid mesh of 240,000 vertices, its buffer a base64 data
// URI). The goal is under one second for 10 MB.
#include "kvClassTable.h"
#include "kvGltfFixture.h"
#include "kvGltfImporter.h"
#include "kvcClassInfo.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double PeakMegabytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// A grid of side x side vertices with normals and texture coordinates, indexed.
std::string GridDocument(int side)
{
    kvGltfFixture gltf;
    std::vector<float> positions, normals, uvs;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            positions.insert(positions.end(), {float(x), float(y), float((x * y) % 7) * 0.1f});
            normals.insert(normals.end(), {0, 0, 1});
            uvs.insert(uvs.end(), {float(x) / float(side), float(y) / float(side)});
        }
    const int p = gltf.Floats(positions, "VEC3", true), n = gltf.Floats(normals, "VEC3"), t = gltf.Floats(uvs, "VEC2");
    return gltf.Document("\"meshes\":[{\"primitives\":[{\"mode\":5,\"attributes\":{\"POSITION\":" + std::to_string(p) +
                         ",\"NORMAL\":" + std::to_string(n) + ",\"TEXCOORD_0\":" + std::to_string(t) +
                         "}}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]");
}

void BM_ImportLargestTestModel(benchmark::State& state)
{
    RegisterClasses();
    for (auto _ : state) {
        kvImportSummary summary;
        kvFileBytes container;
        std::string error;
        if (!kvImportGltfFile("/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                              kvImportOptions(), summary, container, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(container.data());
    }
    state.counters["peak_MB"] = PeakMegabytes();
    FreeClassTable();
}
BENCHMARK(BM_ImportLargestTestModel)->Unit(benchmark::kMillisecond);

void BM_ImportGenerated10MB(benchmark::State& state)
{
    RegisterClasses();
    const std::string document = GridDocument(490);
    for (auto _ : state) {
        kvImportSummary summary;
        kvFileBytes container;
        std::string error;
        if (!kvImportGltfBytes(reinterpret_cast<const uint8_t*>(document.data()), document.size(), "grid.gltf",
                               kvImportOptions(), summary, container, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(container.data());
    }
    state.counters["document_MB"] = double(document.size()) / 1e6;
    state.counters["peak_MB"] = PeakMegabytes();
    FreeClassTable();
}
BENCHMARK(BM_ImportGenerated10MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
