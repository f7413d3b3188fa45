// The files of a show's blocks (those with a path), watched for changes: --watch reloads
// the show from them. A file counts as changed once its new stamp has held for a whole
// poll, so a file still being written is not read half-way. Main thread.
#pragma once

#include "kvShowData.h"

#include <cstdint>
#include <string>

class kvShowWatch {
public:
    void Start(const kvShowData& show);
    // The blocks whose file changed since the last time they were reported (kvShowBlockBit).
    unsigned Poll();

private:
    struct File {
        std::string path;
        int64_t reported = -1; // the stamp last reported (or found at the start)
        int64_t seen = -1;     // the stamp at the previous poll
    };
    File files[kvShowBlockCount];
};
