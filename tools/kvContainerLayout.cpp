/*
 * Checks a container's bytes from front to back and notes where its records and chunks lie. A
 * 12-byte header of magic, version and object count comes first, then a table with 8 bytes per
 * object, then one record per table row. A single Cursor carries the position through all of it,
 * so each step relies on the one before having read exactly its part. An empty string means
 * success; an error text ends the reading and leaves the layout filled only as far as it got.
 */
#include "kvContainerLayout.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Reads little-endian numbers from a block, refusing to pass its end.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    size_t Left() const { return size - at; }
    bool U32(uint32_t& value)
    {
        // Since at never passes size, Left cannot wrap; a failed read leaves at where it was.
        if (Left() < 4)
            return false;
        value = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16
                | uint32_t(data[at + 3]) << 24;
        at += 4;
        return true;
    }
};

std::string Format(const char* format, unsigned long long a, unsigned long long b = 0, unsigned long long c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

constexpr uint32_t kvMagic = 0x2D564B2D;  // "-KV-"
constexpr uint32_t kvRecord = 0x4754564B; // "KVTG"

std::string ReadRecord(Cursor& in, size_t row, kvContainerLayout& layout)
{
    kvLayoutRow& entry = layout.rows[row];
    entry.recordOffset = uint32_t(in.at);
    uint32_t tag, size;
    if (!in.U32(tag) || !in.U32(size))
        return Format("truncated: the file ends in the header of record %llu", row);
    if (tag != kvRecord)
        return "record " + std::to_string(row) + " starts with \"" + kvTagText(tag) + "\", not \"KVTG\"";
    // Checked before the end is formed, so in.at + size stays within the data.
    if (size > in.Left())
        return Format("record %llu holds %llu bytes, beyond the %llu left in the file", row, size, in.Left());
    entry.recordSize = size;
    entry.firstChunk = uint32_t(layout.chunks.size());
    size_t end = in.at + size;
    while (in.at < end) {
        uint32_t chunkTag, chunkSize;
        // The room is measured against the record, not the file: a 10-byte record whose first
        // chunk is empty has 2 bytes left over and is refused.
        if (end - in.at < 8 || !in.U32(chunkTag) || !in.U32(chunkSize))
            return Format("record %llu: a chunk header passes the end of the record", row);
        if (chunkSize > end - in.at)
            return "record " + std::to_string(row) + ": chunk \"" + kvTagText(chunkTag) + "\" holds "
                   + std::to_string(chunkSize) + " bytes, beyond the " + std::to_string(end - in.at)
                   + " left in the record";
        // The offset noted is that of the chunk's contents, past its 8-byte header.
        layout.chunks.push_back({chunkTag, chunkSize, uint32_t(in.at)});
        in.at += chunkSize;
    }
    entry.chunkCount = uint32_t(layout.chunks.size() - entry.firstChunk);
    return {};
}

} // namespace

std::string kvTagText(uint32_t tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Takes the lowest byte first, as in the file: 0x4754564B gives 4B 56 54 47, which reads
        // KVTG.
        unsigned byte = (tag >> (8 * i)) & 0xFF;
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += char(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

std::string kvReadContainerLayout(const uint8_t* data, size_t size, kvContainerLayout& layout)
{
    layout = kvContainerLayout{};
    if (size > UINT32_MAX)
        return "larger than a container can be (4 GB)";
    Cursor in{data, size};
    uint32_t magic, version, count;
    if (!in.U32(magic))
        return "not a container: shorter than its magic";
    if (magic != kvMagic)
        return "not a container: the magic is \"" + kvTagText(magic) + "\", not \"-KV-\"";
    if (!in.U32(version) || !in.U32(count))
        return "truncated: the file ends inside the header";
    layout.version = version;
    layout.count = int32_t(count);
    // Counts from 0x80000000 up turn negative as int32_t and are refused along with 0.
    if (layout.count <= 0)
        return "the object count is " + std::to_string(layout.count) + ": no objects";
    // Each object needs a table row and a record header.
    if (count > in.Left() / 16)
        return Format("the object count %llu is beyond what the %llu bytes left can hold", count, in.Left());

    // The count is bounded by now, so a false one cannot ask for a huge table: 40 bytes left admit
    // at most 2 objects.
    layout.rows.resize(count);
    std::vector<bool> seen(count, false);
    for (size_t row = 0; row < count; ++row) {
        kvLayoutRow& entry = layout.rows[row];
        if (!in.U32(entry.classId) || !in.U32(entry.index))
            return Format("truncated: the file ends in row %llu of the object table", row);
        if (entry.index >= count)
            return Format("row %llu has registration index %llu, outside 0 ... %llu", row, entry.index, count - 1);
        if (seen[entry.index])
            return Format("row %llu repeats registration index %llu", row, entry.index);
        // With each index below count and none repeated, the finished table holds every index from
        // 0 to count - 1 exactly once.
        seen[entry.index] = true;
    }
    for (size_t row = 0; row < count; ++row)
        if (std::string error = ReadRecord(in, row, layout); !error.empty())
            return error;
    layout.end = in.at;
    // The list grew by doubling: what it holds is all that stays.
    layout.chunks.shrink_to_fit();
    return {};
}
