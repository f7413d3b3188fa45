/*
 * Gives an object an optional name in a heap buffer that it owns. ReadChunk and SetName both build
 * the new buffer completely before freeing the old one, so a failed read or allocation keeps the
 * previous name.
 */
#include "kvcNamable.h"

#include "kvcStorage.h"

#include <cstdlib>
#include <cstring>

static const kvcClassInfo* const kvNamableBases[] = {&kvcReference::Class};
kvcClassInfo kvcNamable::Class = {kvClassNamable, 1, kvNamableBases, "Namable", kvCreate<kvcNamable>, nullptr};

kvcNamable::~kvcNamable()
{
    std::free(name);
}

kvcClassInfo* kvcNamable::GetClass() const
{
    return &Class;
}

int kvcNamable::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag != MakeTag("name"))
        return kvcReference::ReadChunk(header, storage);
    // The stored text carries its zero, but a damaged chunk may not: one extra byte keeps
    // the name terminated whatever the file says. The storage bounds the size by the file.
    char* text = static_cast<char*>(std::calloc(size_t(header.size) + 1, 1));
    if (!text)
        return 0;
    if (storage->Read(text, int32_t(header.size)) != 0) {
        std::free(text);
        return 0;
    }
    std::free(name);
    name = text;
    return 0;
}

void kvcNamable::WriteChunks(kvcStorage* storage)
{
    kvcReference::WriteChunks(storage);
    // An object without a name writes no chunk. The size includes the terminating zero, so "Box"
    // is stored as 4 bytes.
    if (name)
        storage->WriteChunk(name, int32_t(std::strlen(name) + 1), MakeTag("name"));
}

int kvcNamable::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcReference::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassNamable))
        return -1;
    // A source without a name passes null, which clears the name held here.
    SetName(static_cast<kvcNamable*>(source)->name);
    return 0;
}

void kvcNamable::SetName(const char* text)
{
    char* copy = nullptr;
    if (text) {
        size_t length = std::strlen(text) + 1;
        copy = static_cast<char*>(std::malloc(length));
        if (!copy)
            return;
        std::memcpy(copy, text, length);
    }
    // Freeing comes after the copy, so text may even point into the current name.
    std::free(name);
    name = copy;
}
