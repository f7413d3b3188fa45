/*
 * Replaces blocks of a show with the files named in the options. The scene comes first because
 * taking a new one clears the song and overlay, which their own options may then fill. A glTF
 * scene is converted by the importer, while other files are taken as they are.
 */
#include "kvShowFiles.h"

#include "kvClassTable.h"
#include "kvGltfImporter.h"
#include "kvPathName.h"
#include "kvcClassInfo.h"

#include <cstdio>
#include <utility>

namespace {

// The block keeps its path, so that --watch reads it again when it changes.
bool ReadBlock(const char* path, kvShowBlock& block, std::string& error)
{
    block.name = kvLastPathPart(path);
    block.path = path;
    // Sources left from an earlier import would otherwise hide the new path from kvShowBlockFiles.
    block.sources.clear();
    return kvReadShowBlock(block, error);
}

bool ReadFiles(const kvDemoOptions& options, kvShowData& show, std::string& error)
{
    if (options.showPath) {
        const bool ok = kvIsGltfName(options.showPath)
                             ? kvImportShowScene(options.program, options.showPath, show.container, error)
                             : ReadBlock(options.showPath, show.container, error);
        if (!ok)
            return false;
        show.song = {};
        show.overlay = {};
    }
    // A failure here returns with the scene already replaced, so the show may be partly changed
    // when false comes back.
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
    // Freed on failure too, since the demo fills the registry itself later.
    FreeClassTable();
    return ok;
}

bool kvImportShowScene(const char* program, const std::string& path, kvShowBlock& container, std::string& error)
{
    kvImportSummary summary;
    kvFileBytes bytes;
    const bool ok = kvImportGltfFile(path, kvImportOptions(), summary, bytes, error);
    for (const std::string& warning : summary.warnings)
        std::fprintf(stderr, "%s: import warning: %s\n", program, warning.c_str());
    container.name = std::string(kvLastPathPart(path)) + ".kv";
    container.path = path;
    // Set before the result is looked at, so a refused import still names its files.
    container.sources = summary.files;
    if (ok)
        container.bytes = std::move(bytes);
    return ok;
}
