/*
 * Keeps one entry per block and path, so a file shared by two blocks sets both bits when it
 * changes.
 */
#include "kvShowWatch.h"

#include "kvPlatform.h"

#include <algorithm>
#include <utility>

void kvShowWatch::Start(const kvShowData& show)
{
    files.clear();
    for (int i = 0; i < kvShowBlockCount; ++i)
        Follow(kvShowBlockBit(1u << i), kvShowBlockFiles(show.*kvShowBlocks[i]));
}

void kvShowWatch::Follow(kvShowBlockBit block, const std::vector<std::string>& paths)
{
    std::vector<File> kept;
    for (File& file : files)
        if (file.block != block || std::find(paths.begin(), paths.end(), file.path) != paths.end())
            kept.push_back(std::move(file));
    for (const std::string& path : paths) {
        // Searching kept, which grows in this loop, also stops a path repeated in paths from being
        // added twice.
        const bool watched = std::any_of(kept.begin(), kept.end(),
                                         [&](const File& file) { return file.block == block && file.path == path; });
        if (!watched) {
            const int64_t stamp = kvFileStamp(path.c_str());
            kept.push_back({path, block, stamp, stamp});
        }
    }
    files = std::move(kept);
}

unsigned kvShowWatch::Poll()
{
    unsigned changed = 0;
    for (File& file : files) {
        const int64_t stamp = kvFileStamp(file.path.c_str());
        const bool settled = stamp == file.seen;
        file.seen = stamp;
        // With 5 reported and a new stamp of 9, the first poll only stores 9 in seen; the second
        // finds it unchanged and reports it. A negative stamp is never reported.
        if (settled && stamp >= 0 && stamp != file.reported) {
            file.reported = stamp;
            changed |= file.block;
        }
    }
    return changed;
}
