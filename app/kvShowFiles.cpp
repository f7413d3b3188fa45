#include "kvShowFiles.h"

#include "kvClassTable.h"
#include "kvGltfImporter.h"
#include "kvPathName.h"
#include "kvcClassInfo.h"

#include <cstdio>

namespace {

// The block keeps its path, so that --watch reads it again when it changes.
bool ReadBlock(const char* path, kvShowBlock& block, std::string& error)
{
    block.name = kvLastPathPart(path);
    block.path = path;
    return kvReadShowBlock(block, error);
}

bool ImportScene(const kvDemoOptions& options, kvShowBlock& container, std::string& error)
{
    kvImportSummary summary;
    const bool ok = kvImportGltfFile(options.showPath, kvImportOptions(), summary, container.bytes, error);
    for (const std::string& warning : summary.warnings)
        std::fprintf(stderr, "%s: import warning: %s\n", options.program, warning.c_str());
    container.name = std::string(kvLastPathPart(options.showPath)) + ".kv";
    return ok;
}

bool ReadFiles(const kvDemoOptions& options, kvShowData& show, std::string& error)
{
    if (options.showPath) {
        const bool ok = kvIsGltfName(options.showPath) ? ImportScene(options, show.container, error)
                                                       : ReadBlock(options.showPath, show.container, error);
        if (!ok)
            return false;
        show.song = {};
        show.overlay = {};
    }
    if (options.songPath && !ReadBlock(options.songPath, show.song, error))
        return false;
    return !options.overlayPath || ReadBlock(options.overlayPath, show.overlay, error);
}

} // namespace

bool kvReadShowFiles(const kvDemoOptions& options, kvShowData& show, std::string& error)
{
    if (!options.showPath && !options.songPath && !options.overlayPath)
        return true;
    // Files are read, and scenes built, through the engine's classes.
    RegisterClasses();
    const bool ok = ReadFiles(options, show, error);
    FreeClassTable();
    return ok;
}
