/*
 * Stores a triangle mesh without an index array: three consecutive positions form a face, with one
 * material id per face and optional normals, tangents, binormals and channels per corner. Loading
 * accepts the arrays in any order and does not compare their lengths. The checks come later:
 * saving leaves out corner data that does not match the positions, and the accessors return null
 * for arrays too short for FaceCount.
 */
#include "kvcMeshEx.h"

#include "kvChunkArrays.h"

static const kvcClassInfo* const kvMeshExBases[] = {&kvcMesh::Class};
kvcClassInfo kvcMeshEx::Class = {kvClassMeshEx, 1, kvMeshExBases, "MeshEx", kvCreate<kvcMeshEx>, nullptr};

kvcMeshEx::~kvcMeshEx()
{
    materialIds.Free();
    positions.Free();
    normals.Free();
    tangents.Free();
    binormals.Free();
    FreeChannels();
}

kvcClassInfo* kvcMeshEx::GetClass() const
{
    return &Class;
}

void kvcMeshEx::FreeChannels()
{
    // Each channel owns its elements, which must be freed while the records can still be reached.
    for (kvcMeshChannel& channel : channels)
        channel.elements.Free();
    channels.Free();
}

kvcMeshChannel* kvcMeshEx::AddChannel(uint32_t id)
{
    // Ids are not compared with those present, so a repeated id adds a second record, and
    // FindChannel then returns the first. Use the returned pointer before adding another channel,
    // as Reserve may move the records.
    int32_t index = channels.Reserve(1);
    if (index < 0)
        return nullptr;
    channels.count = index + 1;
    channels[index].id = id;
    return &channels[index];
}

void kvcMeshEx::ReadChannel(const kvChunkHeader& header, kvcStorage* storage)
{
    // A smaller chunk cannot hold the id, and the size computed below would drop under zero.
    if (header.size < 4)
        return;
    uint32_t id;
    if (storage->Read(&id, 4) != 0)
        return;
    kvcMeshChannel* channel = AddChannel(id);
    if (!channel)
        return;
    // The id is already consumed, so the array reader gets a header for what remains: a chunk of
    // 100 bytes leaves 96 for elements.
    kvChunkHeader rest = {header.tag, header.size - 4};
    kvReadArrayChunk(rest, storage, channel->elements);
}

int kvcMeshEx::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("vrtx"): kvReadArrayChunk(header, storage, positions); return 0;
    case MakeTag("mtid"): kvReadArrayChunk(header, storage, materialIds); return 0;
    case MakeTag("norm"): kvReadArrayChunk(header, storage, normals); return 0;
    case MakeTag("tang"): kvReadArrayChunk(header, storage, tangents); return 0;
    case MakeTag("bino"): kvReadArrayChunk(header, storage, binormals); return 0;
    // Returns 0 even when ReadChannel gives up, so a channel that cannot be read is simply absent.
    case MakeTag("chan"): ReadChannel(header, storage); return 0;
    default: return kvcMesh::ReadChunk(header, storage);
    }
}

void kvcMeshEx::WriteChunks(kvcStorage* storage)
{
    kvcMesh::WriteChunks(storage);
    if (positions.count > 0)
        kvWriteArrayChunk(storage, positions, MakeTag("vrtx"));
    if (materialIds.count > 0)
        kvWriteArrayChunk(storage, materialIds, MakeTag("mtid"));
    // Per-corner arrays that do not match the positions are kept in memory but not saved.
    const kvArray<kvFloat3>* corners[] = {&normals, &tangents, &binormals};
    const uint32_t tags[] = {MakeTag("norm"), MakeTag("tang"), MakeTag("bino")};
    for (int i = 0; i < 3; ++i)
        if (corners[i]->count > 0 && corners[i]->count == positions.count)
            kvWriteArrayChunk(storage, *corners[i], tags[i]);
    for (const kvcMeshChannel& channel : channels) {
        // Without positions an empty channel still matches, and is saved as its id alone.
        if (channel.elements.count != positions.count)
            continue;
        // The id opens the chunk and the elements are appended to it, the layout ReadChannel takes
        // apart.
        storage->WriteChunk(&channel.id, 4, MakeTag("chan"));
        storage->AppendChunkData(channel.elements.data, channel.elements.count * int32_t(sizeof(kvFloat4)));
    }
}

int kvcMeshEx::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcMesh::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassMeshEx))
        return -1;
    auto* mesh = static_cast<kvcMeshEx*>(source);
    // FreeChannels below would otherwise free the channels about to be copied.
    if (mesh == this)
        return 0;
    result |= kvCopyArray(materialIds, mesh->materialIds);
    result |= kvCopyArray(positions, mesh->positions);
    result |= kvCopyArray(normals, mesh->normals);
    result |= kvCopyArray(tangents, mesh->tangents);
    result |= kvCopyArray(binormals, mesh->binormals);
    // AddChannel only appends, so the old channels must go first.
    FreeChannels();
    for (const kvcMeshChannel& channel : mesh->channels) {
        kvcMeshChannel* copy = AddChannel(channel.id);
        if (!copy)
            return -1;
        result |= kvCopyArray(copy->elements, channel.elements);
    }
    return result != 0 ? -1 : 0;
}

int32_t kvcMeshEx::FaceCount() const
{
    // A face needs three positions and a material id, and the scarcer of them decides. Ten
    // positions give 10 / 3 = 3, but with 2 material ids the mesh has 2 faces.
    int32_t byPositions = positions.count / 3;
    return materialIds.count < byPositions ? materialIds.count : byPositions;
}

const kvFloat3* kvcMeshEx::CornerArray(const kvArray<kvFloat3>& array) const
{
    int32_t faces = FaceCount();
    // A non-null result can be read from index 0 to 3 * FaceCount() - 1. For 2 faces an array of 5
    // gives null, while one of 7 is accepted and its last element goes unused.
    return faces > 0 && array.count >= 3 * faces ? array.data : nullptr;
}

const kvcMeshChannel* kvcMeshEx::FindChannel(uint32_t id) const
{
    for (const kvcMeshChannel& channel : channels)
        if (channel.id == id)
            return &channel;
    return nullptr;
}

const kvFloat4* kvcMeshEx::ChannelElements(uint32_t id) const
{
    const kvcMeshChannel* channel = FindChannel(id);
    int32_t faces = FaceCount();
    // Same length rule as CornerArray; an unknown id also gives null.
    return channel && faces > 0 && channel->elements.count >= 3 * faces ? channel->elements.data : nullptr;
}
