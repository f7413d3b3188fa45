// kvcMeshEx: an un-indexed triangle list stored as parallel per-corner arrays. Corner c of
// face f is element 3f + c of the positions and of every other per-corner array that is
// present; each face has a material id that picks the object's material slot.
#pragma once

#include "kvArray.h"
#include "kvcMesh.h"

#include <cstdint>

struct kvFloat3 {
    float x, y, z;
};

struct kvFloat4 {
    float x, y, z, w;
};

// One extra vertex channel: materials name it by id; the first two floats of each
// element are texture coordinates u and v, the other two are only stored and copied.
struct kvcMeshChannel {
    uint32_t id;
    kvArray<kvFloat4> elements;
};

class kvcMeshEx : public kvcMesh {
public:
    static kvcClassInfo Class;

    ~kvcMeshEx() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Stored arrays may disagree with each other; readers go through these so that no
    // corner is ever addressed beyond an array. The faces that have a material id and
    // three positions:
    int32_t FaceCount() const;
    // A per-corner array long enough for every face of FaceCount, else null.
    const kvFloat3* CornerArray(const kvArray<kvFloat3>& array) const;
    // The first channel with this id, or null.
    const kvcMeshChannel* FindChannel(uint32_t id) const;
    // The elements of the first channel with this id when it covers every face, else null.
    const kvFloat4* ChannelElements(uint32_t id) const;

    // Appends an empty channel with this id; null when it cannot be added.
    kvcMeshChannel* AddChannel(uint32_t id);

    kvArray<uint32_t> materialIds; // "mtid", one per face
    kvArray<kvFloat3> positions;   // "vrtx", three per face
    kvArray<kvFloat3> normals;     // "norm"
    kvArray<kvFloat3> tangents;    // "tang"
    kvArray<kvFloat3> binormals;   // "bino"
    kvArray<kvcMeshChannel> channels; // one "chan" chunk each

private:
    void FreeChannels();
    void ReadChannel(const kvChunkHeader& header, kvcStorage* storage);
};
