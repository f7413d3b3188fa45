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
    // Writes the graph reachable from root. 0, 2 when the file refused a write, or -1 when
    // memory ran out while the chunks were collected (nothing is written then).
    virtual int Save(kvcBaseFile* file, kvcReference* root);
    // For WriteChunks: registers object and stores its registration index in a 4-byte
    // chunk. Nothing for a null object.
    virtual void WriteReference(kvcReference* object, uint32_t tag);
    // For WriteChunks: appends a chunk to the object being written.
    virtual void WriteChunk(const void* data, int32_t count, uint32_t tag);
    // For WriteChunks: extends the last chunk of the object being written.
    virtual void AppendChunkData(const void* data, int32_t count);
    // Registers object on first sight (collecting its chunks, depth first, up to a nesting
    // limit; Save collects those of deeper objects one at a time afterwards, so that graphs
    // of any depth are written in bounded stack) and returns its registration index, or -1
    // when memory ran out.
    virtual int32_t RegisterObject(kvcReference* object);

    // For ReadChunk: bytes of the current chunk not read yet, to check stored counts
    // against before allocating.
    int32_t ChunkBytesLeft() const;

    // True while this thread loads a container and object is the one whose record is
    // being read, and no record read so far referred to it: nothing of the graph holds it
    // yet, so no reference stored in it can close an ownership cycle.
    static bool HeldByNoRecord(const kvcReference* object);

protected:
    // While Save collects chunks: the registration index of the object writing them, or
    // -1 for the holder (the reference to the root).
    int32_t WritingIndex() const;
    // After Save: the objects registered, by registration index.
    int32_t RegisteredCount() const { return entries.count > 0 ? entries.count - 1 : 0; }
    kvcReference* Registered(int32_t index) const { return entries[index + 1].object; }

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
        bool marked;           // reading: a record read so far referred to the row's object; writing: its chunks are collected
    };

    void ClearTable();
    kvcReference* FailLoad();
    void ReleaseLoadedObjects(int32_t keepRow);
    Entry* CurrentEntry();
    int WriteAll(int32_t order[], int32_t count);
    void CollectChunks(int32_t entry);
    int32_t FindEntry(const kvcReference* object) const;
    int RememberEntry(int32_t entry);
    void InsertLookup(int32_t entry);

    kvcBaseFile* file = nullptr;
    kvcReference* holder = nullptr;
    kvArray<Entry> entries;
    int32_t depth = 0;
    int32_t current = -1; // reading: the row whose record is read; writing: the entry writing chunks
    // Writing: entry numbers + 1 by hash of the object's address (0 is a free slot),
    // linear probing; a power of two at least twice the entries long.
    kvArray<int32_t> lookup;
    int32_t chunkEnd = 0; // file position where the chunk being read ends
    bool outOfMemory = false; // writing: a chunk or a registration could not be stored
};
