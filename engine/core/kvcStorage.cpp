/*
 * Turns a container into live objects and an object graph back into a container. Load creates one
 * object per table row, then walks the records and hands each chunk to its object, whose ReadChunk
 * calls back into Read and ReadReference. Save works the other way: registering an object numbers
 * it and collects its chunks in memory, and WriteAll touches the file only once the whole graph is
 * gathered. Both directions use the same entries table with different meanings for its fields, so
 * each starts with ClearTable, and both use current to know whose record is at work.
 */
#include "kvcStorage.h"

#include <algorithm>
#include <climits>
#include <cstring>

static const kvcClassInfo* const kvStorageBases[] = {&kvcReference::Class};
kvcClassInfo kvcStorage::Class = {kvClassStorage, 1, kvStorageBases, "Storage", kvCreate<kvcStorage>, nullptr};

static constexpr uint32_t kvMagicTag = MakeTag("-KV-");
static constexpr uint32_t kvRecordTag = MakeTag("KVTG");
static constexpr int32_t kvRowSize = 8;
static constexpr int32_t kvHeaderSize = 8; // a record header and a chunk header alike

// The storage loading on this thread, if any (loads may nest: a record may load a file).
static thread_local const kvcStorage* kvLoading = nullptr;

// Restores the outer storage on every way out of Load, including a failure in the middle of a
// record.
struct kvLoadingScope {
    const kvcStorage* outer;
    explicit kvLoadingScope(const kvcStorage* storage) : outer(kvLoading) { kvLoading = storage; }
    ~kvLoadingScope() { kvLoading = outer; }
    kvLoadingScope(const kvLoadingScope&) = delete;
    kvLoadingScope& operator=(const kvLoadingScope&) = delete;
};

kvcStorage::~kvcStorage()
{
    ClearTable();
    kvReleaseRef(file);
    kvReleaseRef(holder);
}

kvcClassInfo* kvcStorage::GetClass() const
{
    return &Class;
}

// Frees from the inside out, since the chunk arrays can be reached only through entries. It
// releases no objects: references taken by a load must go through ReleaseLoadedObjects first.
void kvcStorage::ClearTable()
{
    for (Entry& entry : entries) {
        for (Chunk& chunk : entry.chunks)
            chunk.data.Free();
        entry.chunks.Free();
    }
    entries.Free();
    lookup.Free();
    depth = 0;
    current = -1;
    chunkEnd = 0;
    outOfMemory = false;
}

// The storage holds a reference to each object it creates while loading, so that a
// failed load frees them and a successful one frees those the graph does not reach;
// the root goes back at reference count 0 for the caller to take.
void kvcStorage::ReleaseLoadedObjects(int32_t keepRow)
{
    // The null test covers rows whose object was not created before the load failed.
    for (int32_t row = 0; row < entries.count; ++row) {
        kvcReference* object = entries[row].object;
        if (object && row != keepRow)
            object->Release();
    }
    if (keepRow >= 0)
        entries[keepRow].object->DropReference();
}

kvcReference* kvcStorage::FailLoad()
{
    // kvLoading may still point here while the objects are released, so current is reset first to
    // make HeldByNoRecord answer false.
    current = -1;
    ReleaseLoadedObjects(-1);
    ClearTable();
    kvReleaseRef(file);
    return nullptr;
}

kvcReference* kvcStorage::Load(kvcBaseFile* newFile)
{
    ClearTable();
    kvAssignRef(file, newFile);
    if (!file)
        return nullptr;

    char magic[4];
    if (file->Read(magic, 4) != 0)
        return FailLoad();
    if (std::memcmp(magic, "-KV-", 4) != 0)
        return nullptr;
    // The rest of the 12-byte header that WriteAll writes: a word that is not examined, then the
    // object count.
    uint32_t header[2];
    if (file->Read(header, 8) != 0)
        return FailLoad();
    // A stored count of 2^31 or more turns negative here and is refused with zero.
    int32_t count = int32_t(header[1]);
    if (count <= 0)
        return nullptr;
    // Every object needs a table row and a record header: a larger count cannot be real.
    if (count > (file->size - file->position) / (kvRowSize + kvHeaderSize))
        return FailLoad();

    if (entries.Resize(count) < 0)
        return FailLoad();
    // -1 means that no row has claimed this registration index yet. As a second claim fails the
    // load, count rows end up covering every index exactly once.
    for (Entry& entry : entries)
        entry.rowOrIndex = -1;
    for (int32_t row = 0; row < count; ++row) {
        uint32_t tableRow[2];
        if (file->Read(tableRow, kvRowSize) != 0 || tableRow[1] >= uint32_t(count)
            || entries[int32_t(tableRow[1])].rowOrIndex >= 0)
            return FailLoad();
        entries[row].classOrDepth = tableRow[0];
        // One entry serves two unrelated keys: entry k holds the object of row k and the row of
        // registration index k. If row 0 carries index 2, the object goes to entries[0] and the 0
        // to entries[2].rowOrIndex.
        entries[int32_t(tableRow[1])].rowOrIndex = row;
        kvcReference* object = CreateObject(tableRow[0]);
        if (!object)
            return FailLoad();
        object->AddRef();
        entries[row].object = object;
    }

    kvLoadingScope loading(this);
    // Records are read only after every row has its object, so a chunk may refer to a later row as
    // well as an earlier one.
    for (int32_t row = 0; row < count; ++row) {
        current = row;
        uint32_t record[2];
        if (file->Read(record, kvHeaderSize) != 0 || record[0] != kvRecordTag
            || record[1] > uint32_t(file->size - file->position))
            return FailLoad();
        // The length was just checked against the bytes remaining, so this sum stays within the
        // file size.
        int32_t recordEnd = file->position + int32_t(record[1]);
        int32_t left = int32_t(record[1]);
        // Each chunk must fit in what is left of its record: with 20 bytes left, the header takes
        // 8 and the data may take at most 12, which brings left to 0.
        while (left > 0) {
            kvChunkHeader chunk;
            if (left < kvHeaderSize || file->Read(&chunk, kvHeaderSize) != 0
                || chunk.size > uint32_t(left - kvHeaderSize))
                return FailLoad();
            // chunkEnd bounds what ReadChunk can read, and the seek after it goes there however
            // much was consumed, so a chunk that a class ignores or reads in part is skipped.
            chunkEnd = file->position + int32_t(chunk.size);
            entries[row].object->ReadChunk(chunk, this);
            file->Seek(chunkEnd, kvSeekStart);
            left -= kvHeaderSize + int32_t(chunk.size);
        }
        file->Seek(recordEnd, kvSeekStart);
    }

    current = -1;
    // Save puts the root in the last row. The pointer is fetched and the other objects released
    // before ClearTable discards the table.
    kvcReference* root = entries[count - 1].object;
    ReleaseLoadedObjects(count - 1);
    ClearTable();
    return root;
}

// Outside a load chunkEnd is 0, so the answer is 0.
int32_t kvcStorage::ChunkBytesLeft() const
{
    if (!file || file->position >= chunkEnd)
        return 0;
    return chunkEnd - file->position;
}

int kvcStorage::Read(void* destination, int32_t count)
{
    if (!file || count < 0)
        return 2;
    // Nothing is read in part: asking for 8 bytes with 5 left gives eight zeros and 2, and the
    // file position stays where it was.
    if (count > ChunkBytesLeft()) {
        if (destination)
            std::memset(destination, 0, size_t(count));
        return 2;
    }
    return file->Read(destination, count);
}

// Goes from the stored registration index to its row and from there to the object. The pointer
// comes back without a reference added, and the mark is what HeldByNoRecord tests later.
kvcReference* kvcStorage::ReadReference()
{
    uint32_t index;
    if (Read(&index, 4) != 0 || index >= uint32_t(entries.count))
        return nullptr;
    int32_t row = entries[int32_t(index)].rowOrIndex;
    if (row < 0)
        return nullptr;
    entries[row].marked = true;
    return entries[row].object;
}

bool kvcStorage::HeldByNoRecord(const kvcReference* object)
{
    // Only the innermost load on this thread is consulted.
    const kvcStorage* storage = kvLoading;
    if (!storage || storage->current < 0)
        return false;
    const Entry& entry = storage->entries[storage->current];
    return entry.object == object && !entry.marked;
}

kvcStorage::Entry* kvcStorage::CurrentEntry()
{
    return current >= 0 ? &entries[current] : nullptr;
}

int32_t kvcStorage::WritingIndex() const
{
    return current >= 0 ? entries[current].rowOrIndex : -1;
}

void kvcStorage::WriteChunk(const void* data, int32_t count, uint32_t tag)
{
    Entry* entry = CurrentEntry();
    if (!entry || count < 0)
        return;
    int32_t index = entry->chunks.Reserve(1);
    if (index < 0) {
        outOfMemory = true;
        return;
    }
    Chunk& chunk = entry->chunks[index];
    chunk.tag = tag;
    if (count > 0 && chunk.data.AppendBytes(data, count) < 0) {
        outOfMemory = true;
        return;
    }
    chunk.size = uint32_t(count);
    // Counted last, once the bytes are stored; the failing paths above set outOfMemory, which
    // makes Save write nothing.
    entry->chunks.count = index + 1;
}

// Lets a class build a chunk in pieces: a WriteChunk of 4 bytes followed by 12 appended here gives
// one chunk of size 16.
void kvcStorage::AppendChunkData(const void* data, int32_t count)
{
    Entry* entry = CurrentEntry();
    if (!entry || entry->chunks.count == 0 || count <= 0)
        return;
    Chunk& chunk = entry->chunks[entry->chunks.count - 1];
    if (chunk.data.AppendBytes(data, count) >= 0)
        chunk.size += uint32_t(count);
    else
        outOfMemory = true;
}

void kvcStorage::WriteReference(kvcReference* object, uint32_t tag)
{
    if (!object)
        return;
    // Registering may grow entries and collect other objects' chunks. WriteChunk looks up the
    // current entry afterwards, when CollectChunks has put current back.
    int32_t index = RegisterObject(object);
    if (index >= 0)
        WriteChunk(&index, 4, tag);
    else
        outOfMemory = true;
}

// Aligned addresses share their low bits, so masking them directly would crowd a few slots. The
// multiplication spreads the differences upward, and the high half is kept because callers mask
// the low bits of the result.
static uint32_t kvAddressHash(const void* address)
{
    uint64_t bits = uint64_t(uintptr_t(address));
    bits ^= bits >> 29;
    return uint32_t((bits * 0x9E3779B97F4A7C15ull) >> 32);
}

// A slot value of 3 means entry 2, and a free slot's 0 becomes -1, the result for an unknown
// object. The loop ends because the table is at most half full.
int32_t kvcStorage::FindEntry(const kvcReference* object) const
{
    if (lookup.count == 0)
        return -1;
    const uint32_t mask = uint32_t(lookup.count - 1);
    for (uint32_t slot = kvAddressHash(object) & mask;; slot = (slot + 1) & mask) {
        int32_t entry = lookup[int32_t(slot)] - 1;
        if (entry < 0 || entries[entry].object == object)
            return entry;
    }
}

void kvcStorage::InsertLookup(int32_t entry)
{
    const uint32_t mask = uint32_t(lookup.count - 1);
    uint32_t slot = kvAddressHash(entries[entry].object) & mask;
    while (lookup[int32_t(slot)] != 0)
        slot = (slot + 1) & mask;
    lookup[int32_t(slot)] = entry + 1;
}

// Keeps the table at most half full, so that probes stay short; grows by rebuilding.
int kvcStorage::RememberEntry(int32_t entry)
{
    // entries.count already includes the new entry. The first registration makes 64 slots, which
    // serve up to 32 entries; the 33rd needs 66 and doubles the table to 128.
    if (lookup.count >= 2 * entries.count) {
        InsertLookup(entry);
        return 0;
    }
    int32_t size = lookup.count > 0 ? 2 * lookup.count : 64;
    while (size < 2 * entries.count)
        size *= 2;
    kvArray<int32_t> grown;
    if (grown.Resize(size) < 0)
        return -1;
    lookup.Free();
    lookup = grown;
    // Starts at 1 because the holder is not looked up by address. The new entry is already in
    // entries, so the rebuild inserts it too.
    for (int32_t known = 1; known < entries.count; ++known)
        InsertLookup(known);
    return 0;
}

// Registration numbers objects depth first, in the order their holders reference them;
// below this depth the chunks of the objects registered wait for Save's second sweep.
static constexpr int32_t kvNestedCollection = 32;

// Runs nested, since WriteChunks can register further objects that are collected in turn; hence
// current and depth are saved and restored. While the root (depth 0) writes, depth is 1, which is
// what its children are registered with.
void kvcStorage::CollectChunks(int32_t entry)
{
    const int32_t outer = current;
    const int32_t outerDepth = depth;
    current = entry;
    depth = int32_t(entries[entry].classOrDepth) + 1;
    entries[entry].marked = true;
    entries[entry].object->WriteChunks(this);
    current = outer;
    depth = outerDepth;
}

// The object is entered in the table before its chunks are collected, so a cycle leading back to
// it finds its index instead of recursing. Its depth is that of the path that reached it first.
int32_t kvcStorage::RegisterObject(kvcReference* object)
{
    if (int32_t known = FindEntry(object); known >= 0)
        return entries[known].rowOrIndex;
    int32_t index = entries.count - 1; // the holder in entry 0 is not registered
    int32_t entry = entries.Add(Entry{object, {}, uint32_t(depth), index, false});
    if (entry < 0)
        return -1;
    if (RememberEntry(entry) < 0) {
        --entries.count;
        return -1;
    }
    // depth is still the new object's own: 0 to 31 are collected at once, deeper ones stay
    // unmarked for Save's sweep.
    if (depth < kvNestedCollection)
        CollectChunks(entry);
    return index;
}

int kvcStorage::WriteAll(int32_t order[], int32_t count)
{
    int failed = 0;
    auto put = [&](const void* data, int32_t size) { failed |= file->Write(data, size); };
    uint32_t header[3] = {entries[0].chunks.count > 0 ? entries[0].chunks[0].tag : kvMagicTag, 0, uint32_t(count)};
    put(header, sizeof header);
    for (int32_t i = 0; i < count; ++i) {
        const Entry& entry = entries[order[i]];
        uint32_t row[2] = {entry.object->GetClass()->id, uint32_t(entry.rowOrIndex)};
        put(row, sizeof row);
    }
    for (int32_t i = 0; i < count; ++i) {
        const Entry& entry = entries[order[i]];
        // Counts chunk headers as well as data, as Load expects: chunks of 4 and 12 bytes give 12
        // + 20 = 32.
        uint32_t payload = 0;
        for (const Chunk& chunk : entry.chunks)
            payload += kvHeaderSize + chunk.size;
        uint32_t record[2] = {kvRecordTag, payload};
        put(record, sizeof record);
        for (const Chunk& chunk : entry.chunks) {
            uint32_t chunkHeader[2] = {chunk.tag, chunk.size};
            put(chunkHeader, sizeof chunkHeader);
            put(chunk.data.data, int32_t(chunk.size));
        }
    }
    return failed ? 2 : 0;
}

int kvcStorage::Save(kvcBaseFile* newFile, kvcReference* root)
{
    ClearTable();
    kvAssignRef(file, newFile);
    kvAssignRef(holder, kvCreate<kvcReference>());
    if (!file || !holder)
        return 2;
    if (entries.Add(Entry{holder, {}, UINT32_MAX, -1, false}) < 0)
        return -1;
    // The holder acts as the writer of the root reference, so the root is registered like any
    // other object, at depth 0.
    current = 0;
    depth = 0;
    WriteReference(root, kvMagicTag);
    // The objects registered too deep to collect at once, in registration order; what
    // they register in turn is one level deeper and is collected later in this sweep.
    for (int32_t entry = 1; entry < entries.count; ++entry)
        if (!entries[entry].marked)
            CollectChunks(entry);
    current = -1;
    // A container missing a chunk or a record would load as another graph: write nothing.
    if (outOfMemory)
        return -1;

    // Deepest first, so that every record precedes the record of the object that first
    // reached it and the root (depth 0) comes last. The holder has the largest depth.
    int32_t count = entries.count - 1;
    // Sorting entry numbers leaves entries in registration order, which Registered relies on after
    // Save.
    kvArray<int32_t> order;
    if (order.Resize(count) < 0)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        order[i] = i + 1;
    // With root holding A and B, and A holding C, entries 1 to 4 are root, A, C, B at depths 0, 1,
    // 2, 1. The order becomes 3, 2, 4, 1: C, A, B, root.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return entries[a].classOrDepth > entries[b].classOrDepth; });
    int result = WriteAll(order.data, count);
    order.Free();
    return result;
}
