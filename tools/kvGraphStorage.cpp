#include "kvGraphStorage.h"

int kvDiscardFile::Open(const void*, int32_t)
{
    return 0;
}

int kvDiscardFile::Close()
{
    return 0;
}

int kvDiscardFile::Read(void*, int32_t)
{
    return 2;
}

int kvDiscardFile::Write(const void*, int32_t count)
{
    position += count;
    size = position;
    return 0;
}

int kvDiscardFile::Seek(int32_t, int)
{
    return 2;
}

void kvGraphStorage::Collect(kvcReference* root)
{
    objects.clear();
    edges.clear();
    auto* sink = new kvDiscardFile;
    sink->AddRef();
    Save(sink, root);
    sink->Release();
    for (int32_t index = 0; index < RegisteredCount(); ++index)
        objects.push_back(Registered(index));
    edges.resize(objects.size());
}

void kvGraphStorage::WriteReference(kvcReference* object, uint32_t tag)
{
    if (!object)
        return;
    const int32_t from = WritingIndex();
    kvcStorage::WriteReference(object, tag);
    const int32_t to = RegisterObject(object);
    if (from < 0 || to < 0)
        return;
    if (edges.size() <= size_t(from))
        edges.resize(size_t(from) + 1);
    edges[size_t(from)].push_back({tag, to});
}

void kvGraphStorage::WriteChunk(const void*, int32_t, uint32_t) {}

void kvGraphStorage::AppendChunkData(const void*, int32_t) {}
