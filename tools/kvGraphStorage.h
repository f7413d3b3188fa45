// kvGraphStorage: finds the object graph of any loaded root, whatever its classes, by
// saving it: every stored reference a class writes is noted as an edge (tag -> object)
// between registration indices. The output goes to kvDiscardFile.
#pragma once

#include "kvcBaseFile.h"
#include "kvcStorage.h"

#include <cstdint>
#include <span>
#include <vector>

// A file that takes every write and keeps nothing.
class kvDiscardFile : public kvcBaseFile {
public:
    int Open(const void* source, int32_t argument) override;
    int Close() override;
    int Read(void* destination, int32_t count) override;
    int Write(const void* source, int32_t count) override;
    int Seek(int32_t offset, int origin) override;
};

class kvGraphStorage : public kvcStorage {
public:
    struct Edge {
        uint32_t tag;
        int32_t to; // registration index
    };

    // Walks the graph from root (registration index 0). The objects are plain pointers:
    // the caller keeps the graph alive while it reads them. The storage's own table is
    // freed once the walk is done: only the objects and edges stay.
    void Collect(kvcReference* root);

    // The references the object of that registration index writes, in order.
    std::span<const Edge> EdgesOf(size_t index) const;

    std::vector<kvcReference*> objects; // by registration index

    void WriteReference(kvcReference* object, uint32_t tag) override;
    // The chunks' data is not kept: only the references count, and a copy of every chunk
    // would double the memory a large container takes.
    void WriteChunk(const void* data, int32_t count, uint32_t tag) override;
    void AppendChunkData(const void* data, int32_t count) override;

private:
    struct Noted {
        int32_t from;
        Edge edge;
    };
    std::vector<Noted> noted;        // while collecting, in the order the references come
    std::vector<Edge> edgeList;      // every object's edges, object after object
    std::vector<uint32_t> firstEdge; // into edgeList, one per object and one past the last
};
