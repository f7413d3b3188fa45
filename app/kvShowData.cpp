#include "kvShowData.h"

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;
extern const unsigned char kvOverlayImage[];
extern const uint32_t kvOverlayImage_size;
extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

namespace {

kvShowBlock Block(const unsigned char* bytes, uint32_t size, const char* name)
{
    return {std::vector<uint8_t>(bytes, bytes + size), name};
}

} // namespace

kvShowData kvEmbeddedShowData()
{
    return {Block(kvShowContainer, kvShowContainer_size, "show.kv"),
            Block(kvOverlayImage, kvOverlayImage_size, "overlay.dds"),
            Block(kvSongModule, kvSongModule_size, "song.xm")};
}
