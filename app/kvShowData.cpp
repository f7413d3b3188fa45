#include "kvShowData.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;
extern const unsigned char kvOverlayImage[];
extern const uint32_t kvOverlayImage_size;
extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

namespace {

kvShowBlock Block(const unsigned char* bytes, uint32_t size, const char* name, const char* path)
{
    return {std::vector<uint8_t>(bytes, bytes + size), name, path};
}

} // namespace

kvShowData kvEmbeddedShowData()
{
    return {Block(kvShowContainer, kvShowContainer_size, "show.kv", KV_BUILT_CONTAINER),
            Block(kvOverlayImage, kvOverlayImage_size, "overlay.dds", KV_BUILT_OVERLAY),
            Block(kvSongModule, kvSongModule_size, "song.xm", KV_BUILT_SONG)};
}

bool kvReadShowBlock(kvShowBlock& block, std::string& error)
{
    std::FILE* file = std::fopen(block.path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + block.path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || bytes.empty()) {
        error = (failed ? "cannot read " : "nothing in ") + block.path;
        return false;
    }
    block.bytes = std::move(bytes);
    return true;
}
