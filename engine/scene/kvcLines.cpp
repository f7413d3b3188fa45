/*
 * Keeps line segments as a linked chain of blocks, one for each append, and hands them to a line
 * mesh as one flat array. Appending and clearing change the chain and set kvLinesChanged;
 * PrepareOwnRender then rebuilds the flat array, and Render uploads it from there. Render thus
 * reads the flat copy and not the chain. The blocks member is a fixed list head whose own segments
 * are not part of the content.
 */
#include "kvcLines.h"

#include "kvSceneIO.h"

#include <cstdlib>
#include <cstring>

static const kvcClassInfo* const kvLinesBases[] = {&kvcObject::Class};
kvcClassInfo kvcLines::Class = {kvClassLines, 1, kvLinesBases, "Lines", kvCreate<kvcLines>, nullptr};

kvcLines::kvcLines()
{
    SetMesh(static_cast<kvcMesh*>(CreateObject(kvClassMeshLines)));
}

kvcLines::~kvcLines()
{
    // This frees the chained blocks only; the list head is a member, so its own buffer is released
    // separately.
    ClearSegments();
    std::free(blocks.segments);
    segments.Free();
}

kvcClassInfo* kvcLines::GetClass() const
{
    return &Class;
}

int kvcLines::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("segs"))
        return ReadSegments(storage);
    if (header.tag != MakeTag("mesh"))
        return kvcObject::ReadChunk(header, storage);
    auto* read = ReadReferenceOf<kvcMesh>(storage, kvClassMesh);
    // An unresolved reference keeps the present mesh, such as the one made in the constructor.
    if (!read)
        return 1;
    SetMesh(read);
    return 0;
}

int kvcLines::ReadSegments(kvcStorage* storage)
{
    const int32_t count = storage->ChunkBytesLeft() / int32_t(sizeof(kvLineSegment));
    if (count == 0)
        return 0;
    auto* read = static_cast<kvLineSegment*>(std::malloc(size_t(count) * sizeof(kvLineSegment)));
    if (!read)
        return -1;
    int result = storage->Read(read, count * int32_t(sizeof(kvLineSegment)));
    // AppendSegments makes its own copy, so the buffer is freed below on success and failure
    // alike. Segments already present stay in front of the new ones.
    if (result == 0)
        result = AppendSegments(read, count);
    std::free(read);
    return result;
}

void kvcLines::WriteChunks(kvcStorage* storage)
{
    kvcObject::WriteChunks(storage);
    bool started = false;
    for (const kvLineBlock* block = blocks.next; block; block = block->next) {
        if (block->count == 0)
            continue;
        const int32_t bytes = block->count * int32_t(sizeof(kvLineSegment));
        // The first block with content opens the chunk and later ones extend it. Blocks of 3 and 5
        // segments are thus stored as one run of 8, which ReadSegments loads as a single block.
        if (started)
            storage->AppendChunkData(block->segments, bytes);
        else
            storage->WriteChunk(block->segments, bytes, MakeTag("segs"));
        started = true;
    }
}

int kvcLines::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcObject::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassLines))
        return -1;
    ClearSegments();
    for (const kvLineBlock* block = static_cast<kvcLines*>(source)->blocks.next; block; block = block->next)
        if (block->count > 0 && AppendSegments(block->segments, block->count) != 0)
            return -1;
    return 0;
}

int kvcLines::AppendSegments(const kvLineSegment* source, int32_t count)
{
    if (count < 0 || (count > 0 && !source))
        return -1;
    // calloc leaves next and segments null, which ends the chain and suits a count of zero, where
    // an empty block is linked.
    auto* block = static_cast<kvLineBlock*>(std::calloc(1, sizeof(kvLineBlock)));
    if (!block)
        return -1;
    if (count > 0) {
        block->segments = static_cast<kvLineSegment*>(std::malloc(size_t(count) * sizeof(kvLineSegment)));
        if (!block->segments) {
            std::free(block);
            return -1;
        }
        std::memcpy(block->segments, source, size_t(count) * sizeof(kvLineSegment));
    }
    block->capacity = count;
    block->count = count;
    // Starting at the head member spares a special case for an empty chain, and appending at the
    // tail keeps the drawing data in order of arrival.
    kvLineBlock* last = &blocks;
    while (last->next)
        last = last->next;
    last->next = block;
    // The flag is set once the block is linked, so a failed allocation leaves both chain and flag
    // as they were.
    flags |= kvLinesChanged;
    return 0;
}

void kvcLines::ClearSegments()
{
    kvLineBlock* block = blocks.next;
    blocks.next = nullptr;
    while (block) {
        // The link has to be read before the block that holds it is freed.
        kvLineBlock* next = block->next;
        std::free(block->segments);
        std::free(block);
        block = next;
    }
    flags |= kvLinesChanged;
}

void kvcLines::Flatten()
{
    segments.count = 0;
    for (const kvLineBlock* block = blocks.next; block; block = block->next)
        for (int32_t i = 0; i < block->count; ++i)
            if (segments.Add(block->segments[i]) < 0)
                break;
}

void kvcLines::PrepareOwnRender()
{
    // The base step runs while kvLinesChanged is still set in flags; the bit is cleared only after
    // the flat array is rebuilt.
    kvcObject::PrepareOwnRender();
    if (flags & kvLinesChanged) {
        Flatten();
        flags &= ~uint32_t(kvLinesChanged);
    }
}

void kvcLines::Render(kvcScene*, const kvPlane*)
{
    kvcMesh* mesh = GetMesh();
    // The drawn flags are tested because flags has already lost the bit by now. The class check
    // guards the cast, since a "mesh" chunk may bring in any kvcMesh.
    if ((drawnFlags & kvLinesChanged) && segments.count > 0 && mesh && IsKindOf(mesh->GetClass(), kvClassMeshLines))
        static_cast<kvcMeshLines*>(mesh)->UploadSegments(segments);
}
