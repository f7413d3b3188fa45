// kvGraphStorage: finds the object graph of any loaded root, whatever its classes, by
// saving it: every stored reference a class writes is noted as an edge (tag -> object)
// between registration indices. The output goes to kvDiscardFile.
#pragma once

#include "kvcBaseFile.h"
#include "kvcStorage.h"

#include <cstdint>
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
    // the caller keeps the graph alive while it reads them.
    void Collect(kvcReference* root);

    std::vector<kvcReference*> objects;   // by registration index
    std::vector<std::vector<Edge>> edges; // the references each object writes, in order

    void WriteReference(kvcReference* object, uint32_t tag) override;
    // The chunks' data is not kept: only the references count, and a copy of every chunk
    // would double the memory a large container takes.
    void WriteChunk(const void* data, int32_t count, uint32_t tag) override;
    void AppendChunkData(const void* data, int32_t count) override;
};
