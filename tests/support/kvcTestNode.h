// kvcTestNode: a named object with counted children and a byte payload. It stands in for
// the scene classes where the storage is tested, fuzzed and measured: it writes a graph
// of references, a chunk that no reader knows, and a chunk that it reads only in part.
#pragma once

#include "kvArray.h"
#include "kvcNamable.h"

#include <cstdint>

class kvcTestNode : public kvcNamable {
public:
    static kvcClassInfo Class;

    kvcTestNode() { ++live; }
    ~kvcTestNode() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Adds child with a reference ("chld", one chunk each, in order). A child that would
    // close a cycle (one that reaches the node) is refused: 0 or -1.
    int AddChild(kvcReference* child);

    kvRefArray<kvcReference> children;
    kvByteArray payload;    // "blob": all its bytes
    uint32_t mark = 0;      // "mark": the first 4 bytes; the reader skips the rest
    int32_t markPadding = 0; // bytes written after the mark, which no reader reads
    uint32_t unknownTag = 0; // when set, WriteChunks also writes a 4-byte chunk with this tag

    static int32_t live; // test nodes in existence, to see that loads free what they made

protected:
    // The children.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;
};

// Installs the test classes into the registry (after RegisterClasses) and takes them out
// again. The test node has a group-2 id and stands in for "Namable" while installed.
int kvInstallTestClasses();
void kvRemoveTestClasses();
