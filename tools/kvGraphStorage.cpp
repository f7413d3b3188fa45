/*
 * Learns which objects refer to which by running a save whose bytes are thrown away. During
 * Collect the save calls WriteReference, which notes an edge between two registration indices.
 * Collect then copies the object pointers, empties the storage's table and packs the edges by
 * object, for EdgesOf to hand out as spans. Those spans last until the next Collect.
 */
#include "kvGraphStorage.h"

#include <algorithm>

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
    // Position and size advance as if the bytes had been stored, and 0 reports success.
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
    noted.clear();
    auto* sink = new kvDiscardFile;
    sink->AddRef();
    Save(sink, root);
    sink->Release();
    objects.resize(size_t(RegisteredCount()));
    for (size_t index = 0; index < objects.size(); ++index)
        objects[index] = Registered(int32_t(index));
    // A load with no file only empties the table, which a large graph would carry twice.
    Load(nullptr);

    // The references of one object come interleaved with those of the objects it reaches
    // first: grouped by object, in their order.
    std::stable_sort(noted.begin(), noted.end(), [](const Noted& a, const Noted& b) { return a.from < b.from; });
    edgeList.resize(noted.size());
    // Counts go one slot up, so that summing turns them into starts: objects with 2, 0 and 1 edges
    // give 0 2 0 1, then 0 2 2 3, and the middle one gets the empty range 2 to 2.
    firstEdge.assign(objects.size() + 1, 0);
    for (size_t i = 0; i < noted.size(); ++i) {
        edgeList[i] = noted[i].edge;
        ++firstEdge[size_t(noted[i].from) + 1];
    }
    for (size_t index = 0; index < objects.size(); ++index)
        firstEdge[index + 1] += firstEdge[index];
    noted = {};
}

std::span<const kvGraphStorage::Edge> kvGraphStorage::EdgesOf(size_t index) const
{
    // Also covers a call before Collect, when firstEdge is empty.
    if (index + 1 >= firstEdge.size())
        return {};
    return {edgeList.data() + firstEdge[index], edgeList.data() + firstEdge[index + 1]};
}

void kvGraphStorage::WriteReference(kvcReference* object, uint32_t tag)
{
    if (!object)
        return;
    // Taken before the base call, so that nothing written in it can change where this edge starts.
    const int32_t from = WritingIndex();
    kvcStorage::WriteReference(object, tag);
    const int32_t to = RegisterObject(object);
    if (from < 0 || to < 0)
        return;
    noted.push_back({from, {tag, to}});
}

void kvGraphStorage::WriteChunk(const void*, int32_t, uint32_t) {}

void kvGraphStorage::AppendChunkData(const void*, int32_t) {}
