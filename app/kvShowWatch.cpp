#include "kvShowWatch.h"

#include "kvPlatform.h"

void kvShowWatch::Start(const kvShowData& show)
{
    for (int i = 0; i < kvShowBlockCount; ++i) {
        files[i].path = (show.*kvShowBlocks[i]).path;
        files[i].reported = files[i].seen = files[i].path.empty() ? -1 : kvFileStamp(files[i].path.c_str());
    }
}

unsigned kvShowWatch::Poll()
{
    unsigned changed = 0;
    for (int i = 0; i < kvShowBlockCount; ++i) {
        File& file = files[i];
        if (file.path.empty())
            continue;
        const int64_t stamp = kvFileStamp(file.path.c_str());
        const bool settled = stamp == file.seen;
        file.seen = stamp;
        if (settled && stamp >= 0 && stamp != file.reported) {
            file.reported = stamp;
            changed |= 1u << i;
        }
    }
    return changed;
}
