// kvcNamable: an engine object with an optional name (owned, zero-terminated), stored in
// the chunk "name".
#pragma once

#include "kvcReference.h"

class kvcNamable : public kvcReference {
public:
    static kvcClassInfo Class;

    ~kvcNamable() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Stores a copy of text, or no name for null.
    void SetName(const char* text);
    const char* GetName() const { return name; }

private:
    char* name = nullptr;
};
