// kvContainerLayout: the framing of a "-KV-" container read straight from its bytes (the
// header, the object table and each record's chunks), without creating any object. Every
// count and size is checked against the bytes there are, so it can describe damaged files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Offsets and counts are 32-bit (a container is read from at most 4 GB), so that the
// layout of a large container costs 24 bytes a row and 12 a chunk.
struct kvLayoutChunk {
    uint32_t tag;
    uint32_t size;
    uint32_t offset; // where the chunk's data starts in the file
};

struct kvLayoutRow {
    uint32_t classId;
    uint32_t index;          // registration index
    uint32_t recordSize;     // S: the bytes of the record's chunks
    uint32_t recordOffset;   // where the record header starts
    uint32_t firstChunk = 0; // into kvContainerLayout::chunks
    uint32_t chunkCount = 0;
};

struct kvContainerLayout {
    uint32_t version = 0;
    int32_t count = 0;
    std::vector<kvLayoutRow> rows;
    std::vector<kvLayoutChunk> chunks;
    size_t end = 0; // where the last record ends; bytes after it are not read by Load
};

// Reads the framing of size bytes (at most 4 GB). Empty on success, else one line saying
// what is wrong.
std::string kvReadContainerLayout(const uint8_t* data, size_t size, kvContainerLayout& layout);

// A tag as text: its four bytes, each unprintable one as \xNN.
std::string kvTagText(uint32_t tag);
