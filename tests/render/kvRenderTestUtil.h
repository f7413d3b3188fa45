// Shared helpers of the render tests: saving and loading object graphs, and hand-built
// containers of one object with chosen chunks.
#pragma once

#include "kvByteWriter.h"
#include "kvClassTable.h"
#include "kvLoadContainer.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using kvBytes = std::vector<uint8_t>;

// Registers the classes for the test and frees the table afterwards.
class kvRenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RegisterClasses(), 0); }
    void TearDown() override { FreeClassTable(); }
};

inline kvBytes kvSave(kvcReference* root)
{
    kvcTestMemoryFile file;
    file.AddRef();
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    storage->AddRef();
    EXPECT_EQ(storage->Save(&file, root), 0);
    storage->Release();
    kvBytes bytes(file.bytes.begin(), file.bytes.end());
    file.DropReference();
    return bytes;
}

// Loads a container; the root comes back with one reference taken (or null).
inline kvcReference* kvLoad(const kvBytes& bytes)
{
    return kvLoadContainer(bytes.data(), bytes.size());
}

// Save, load, save again: both saves must hold the same bytes. Returns the loaded copy
// with one reference, for further checks.
inline kvcReference* kvRoundTrip(kvcReference* root)
{
    kvBytes first = kvSave(root);
    kvcReference* loaded = kvLoad(first);
    EXPECT_NE(loaded, nullptr);
    if (!loaded)
        return nullptr;
    EXPECT_EQ(loaded->GetClass(), root->GetClass());
    EXPECT_EQ(kvSave(loaded), first);
    return loaded;
}

struct kvTestChunk {
    const char* tag;
    kvBytes data;
};

template <class T>
kvBytes kvBytesOf(const T* values, size_t count)
{
    kvBytes bytes(count * sizeof(T));
    if (count)
        std::memcpy(bytes.data(), values, bytes.size());
    return bytes;
}

template <class T>
kvBytes kvBytesOf(const T& value)
{
    return kvBytesOf(&value, 1);
}

// A container of one object of class id with exactly these chunks.
inline kvBytes kvContainer(uint32_t id, const std::vector<kvTestChunk>& chunks)
{
    kvBytes out = {'-', 'K', 'V', '-'};
    kvPut32(out, 0);
    kvPut32(out, 1);
    kvPut32(out, id);
    kvPut32(out, 0);
    uint32_t payload = 0;
    for (const kvTestChunk& chunk : chunks)
        payload += 8 + uint32_t(chunk.data.size());
    kvPut32(out, MakeTag("KVTG"));
    kvPut32(out, payload);
    for (const kvTestChunk& chunk : chunks) {
        kvPut32(out, MakeTag(chunk.tag));
        kvPut32(out, uint32_t(chunk.data.size()));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    return out;
}

// The chunk tags of the first object record of a saved container, in order.
inline std::vector<std::string> kvRecordTags(const kvBytes& bytes)
{
    std::vector<std::string> tags;
    uint32_t count;
    std::memcpy(&count, bytes.data() + 8, 4);
    size_t at = 12 + size_t(count) * 8;
    // Skip to the last record: the root's.
    size_t last = at;
    while (at + 8 <= bytes.size()) {
        uint32_t payload;
        std::memcpy(&payload, bytes.data() + at + 4, 4);
        last = at;
        at += 8 + payload;
    }
    uint32_t payload;
    std::memcpy(&payload, bytes.data() + last + 4, 4);
    size_t end = last + 8 + payload;
    for (size_t p = last + 8; p + 8 <= end;) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + p + 4, 4);
        tags.emplace_back(reinterpret_cast<const char*>(bytes.data() + p), 4);
        p += 8 + size;
    }
    return tags;
}
