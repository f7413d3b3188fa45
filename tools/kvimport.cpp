// kvimport: imports a glTF 2.0 scene into a -KV- container that the demo plays.
//   kvimport IN.gltf|IN.glb -o OUT.kv [--clock-fps N]
// What the engine cannot show is named in warnings and the rest imported; a file that
// cannot be imported faithfully is refused with its reason (exit code 1) and no output is
// left behind: the container is written to a temporary name and renamed when complete.
#include "kvClassTable.h"
#include "kvGltfImporter.h"
#include "kvcBaseFile.h"
#include "kvcClassInfo.h"
#include "kvcWin32File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "usage: kvimport IN.gltf|IN.glb -o OUT.kv [--clock-fps N]\n"
                      "Imports a glTF 2.0 scene (nodes, meshes, materials, textures, cameras, lights,\n"
                      "skins, animations) into a scene container for glimmerdrop --show.\n"
                      "  -o OUT.kv        the container to write\n"
                      "  --clock-fps N    frames per second of the scene's clock (default 30)\n");
    return code;
}

bool WriteFile(const std::string& path, const kvFileBytes& bytes)
{
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    if (!file)
        return false;
    file->AddRef();
    bool ok = file->Open(path.c_str(), kvFileCreate) == 0 && file->Write(bytes.data(), int32_t(bytes.size())) == 0;
    // Closing flushes: a full disk shows here.
    ok = file->Close() == 0 && ok;
    file->Release();
    return ok;
}

// Writes beside the output and renames, so that a failure never leaves a partial file.
bool WriteWhole(const std::string& path, const kvFileBytes& bytes)
{
    const std::string temporary = path + ".part";
    if (!WriteFile(temporary, bytes)) {
        std::remove(temporary.c_str());
        return false;
    }
    std::remove(path.c_str()); // Windows renames only onto a free name
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    kvImportOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage(stdout, 0);
        if (std::strcmp(argv[i], "-o") == 0 && value) {
            output = value;
            ++i;
        } else if (std::strcmp(argv[i], "--clock-fps") == 0 && value) {
            char* end = nullptr;
            const double fps = std::strtod(value, &end);
            if (end == value || *end || !(fps >= 1 && fps <= 1000)) {
                std::fprintf(stderr, "kvimport: --clock-fps wants a number from 1 to 1000, not '%s'\n", value);
                return 2;
            }
            options.clockFps = float(fps);
            ++i;
        } else if (argv[i][0] != '-' && input.empty()) {
            input = argv[i];
        } else {
            std::fprintf(stderr, "kvimport: bad argument '%s'\n", argv[i]);
            return Usage(stderr, 2);
        }
    }
    if (input.empty() || output.empty())
        return Usage(stderr, 2);
    if (!kvIsGltfName(input)) {
        std::fprintf(stderr, "kvimport: %s is not a .gltf or .glb file\n", input.c_str());
        return 2;
    }

    RegisterClasses();
    kvImportSummary summary;
    kvFileBytes container;
    std::string error;
    const bool imported = kvImportGltfFile(input, options, summary, container, error);
    for (const std::string& warning : summary.warnings)
        std::fprintf(stderr, "kvimport: warning: %s\n", warning.c_str());
    if (!imported) {
        std::fprintf(stderr, "kvimport: %s\n", error.c_str());
        FreeClassTable();
        return 1;
    }
    if (!WriteWhole(output, container)) {
        std::fprintf(stderr, "kvimport: cannot write %s\n", output.c_str());
        FreeClassTable();
        return 1;
    }
    std::printf("%s: %d nodes, %d triangles, %d line segments, %d textures, %d cameras%s, %d lights%s, %d skins, "
                "%d animations, clock 0 to %g at %g frames per second\n",
                output.c_str(), summary.nodes, summary.triangles, summary.lines, summary.textures, summary.cameras,
                summary.madeCamera ? " (one made to frame the scene)" : "", summary.lights,
                summary.madeLight ? " (one made)" : "", summary.skins, summary.clips, double(summary.clockFrames),
                double(options.clockFps));
    FreeClassTable();
    return 0;
}
