/*
 * Fills show blocks from arrays linked into the program and refreshes a block from the file at its
 * path, so an embedded block reloads the same way as one read from disk.
 */
#include "kvShowData.h"

#include "kvReadWholeFile.h"

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;
extern const unsigned char kvOverlayImage[];
extern const uint32_t kvOverlayImage_size;
extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

namespace {

kvShowBlock Block(const unsigned char* bytes, uint32_t size, const char* name, const char* path)
{
    return {std::vector<uint8_t>(bytes, bytes + size), name, path, {}};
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
    // Reading into a local first leaves the block's old bytes in place when the file is missing or
    // empty.
    kvFileBytes bytes;
    if (!kvReadWholeFile(block.path, bytes)) {
        error = "cannot read " + block.path;
        return false;
    }
    if (bytes.empty()) {
        error = block.path + " is empty";
        return false;
    }
    block.bytes = std::move(bytes);
    return true;
}

std::vector<std::string> kvShowBlockFiles(const kvShowBlock& block)
{
    // Sources replace the path instead of adding to it; a block with neither yields an empty list.
    if (!block.sources.empty())
        return block.sources;
    if (block.path.empty())
        return {};
    return {block.path};
}
