// kvcStorage: reads a "-KV-" container into a graph of live engine objects and writes a
// graph back. A container is an object table (class id, registration index) followed by
// one record of tagged chunks per object; each class reads and writes its own chunks.
#pragma once

#include "kvArray.h"
#include "kvcBaseFile.h"
#include "kvcReference.h"

#include <cstdint>

class kvcStorage : public kvcReference {
public:
    static kvcClassInfo Class;

    ~kvcStorage() override;

    kvcClassInfo* GetClass() const override;

    // Loads a container: creates every stored object by class id, lets each read its
    // chunks and returns the root (the last row), with no reference taken. Null on any
    // failure; then no object of this load survives.
    virtual kvcReference* Load(kvcBaseFile* file);
    // For ReadChunk: the object whose registration index is stored next, or null.
    virtual kvcReference* ReadReference();
    // For ReadChunk: reads count bytes of the current chunk. 0, or 2 when the read fails
    // or would pass the end of the chunk (the destination is then zeroed).
    virtual int Read(void* destination, int32_t count);
    // Writes the graph reachable from root. 0, or 2 when the file refused a write.
    virtual int Save(kvcBaseFile* file, kvcReference* root);
    // For WriteChunks: registers object (writing its chunks first) and stores its
    // registration index in a 4-byte chunk. Nothing for a null object.
    virtual void WriteReference(kvcReference* object, uint32_t tag);
    // For WriteChunks: appends a chunk to the object being written.
    virtual void WriteChunk(const void* data, int32_t count, uint32_t tag);
    // For WriteChunks: extends the last chunk of the object being written.
    virtual void AppendChunkData(const void* data, int32_t count);
    // Registers object on first sight (collecting its chunks, depth first) and returns its
    // registration index.
    virtual int32_t RegisterObject(kvcReference* object);

    // For ReadChunk: bytes of the current chunk not read yet, to check stored counts
    // against before allocating.
    int32_t ChunkBytesLeft() const;

private:
    struct Chunk {
        uint32_t tag;
        uint32_t size;
        kvByteArray data;
    };
    struct Entry {
        kvcReference* object;
        kvArray<Chunk> chunks;
        uint32_t classOrDepth; // class id on reading, nesting depth on writing
        int32_t rowOrIndex;    // reading: row of registration index k (entry k); writing: this entry's registration index
    };

    void ClearTable();
    kvcReference* FailLoad();
    void ReleaseLoadedObjects(int32_t keepRow);
    Entry* CurrentEntry();
    int WriteAll(int32_t order[], int32_t count);

    kvcBaseFile* file = nullptr;
    kvcReference* holder = nullptr;
    kvArray<Entry> entries;
    int32_t depth = 0;
    kvArray<int32_t> stack;
    int32_t chunkEnd = 0; // file position where the chunk being read ends
};
