#include "kvGraphStorage.h"

int kvDiscardFile::Open(const void*, int32_t)
{
    return 0;
}

void kvDiscardFile::Close() {}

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
    indices.clear();
    auto* sink = new kvDiscardFile;
    sink->AddRef();
    Save(sink, root);
    sink->Release();
}

int32_t kvGraphStorage::RegisterObject(kvcReference* object)
{
    if (auto known = indices.find(object); known != indices.end())
        return known->second;
    int32_t index = int32_t(objects.size());
    indices.emplace(object, index);
    objects.push_back(object);
    edges.emplace_back();
    path.push_back(index);
    kvcStorage::RegisterObject(object);
    path.pop_back();
    return index;
}

void kvGraphStorage::WriteReference(kvcReference* object, uint32_t tag)
{
    if (!object)
        return;
    int32_t from = path.empty() ? -1 : path.back();
    kvcStorage::WriteReference(object, tag);
    if (from >= 0)
        edges[size_t(from)].push_back({tag, indices[object]});
}
