// The files of a show's blocks (those with a path, and every file an imported scene is
// made of), watched for changes: --watch reloads the show from them. A file counts as
// changed once its new stamp has held for a whole poll, so a file still being written is
// not read half-way. Main thread.
#pragma once

#include "kvShowData.h"

#include <cstdint>
#include <string>
#include <vector>

class kvShowWatch {
public:
    void Start(const kvShowData& show);
    // The blocks whose files changed since the last time they were reported (kvShowBlockBit).
    unsigned Poll();
    // Watches these files for one block from now on (a scene imported again may name other
    // buffers and images); a file watched already keeps its stamps, so a change not yet
    // reported is still reported.
    void Follow(kvShowBlockBit block, const std::vector<std::string>& paths);

private:
    struct File {
        std::string path;
        kvShowBlockBit block;
        int64_t reported = -1; // the stamp last reported (or found when it began to be watched)
        int64_t seen = -1;     // the stamp at the previous poll
    };
    std::vector<File> files;
};
