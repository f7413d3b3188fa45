/*
 * A node writes its mark, payload, unknown chunk and children as separate tagged chunks, and
 * ReadChunk takes them back one at a time by tag. Anything the node does not handle itself goes to
 * kvcNamable, whose part is written and copied first. Children are added through AddChild on
 * loading and cloning too, so the refusal of cycles holds there as well.
 */
#include "kvcTestNode.h"

#include "kvcStorage.h"

#include "kvcClonage.h"

#include <cstring>
#include <iterator>

static constexpr uint32_t kvClassTestNode = 0x2000080;

static const kvcClassInfo* const kvTestNodeBases[] = {&kvcNamable::Class};
kvcClassInfo kvcTestNode::Class = {kvClassTestNode, 1, kvTestNodeBases, "TestNode", kvCreate<kvcTestNode>, nullptr};

// Installing and removing use this one list, so both cover the same classes.
static kvcClassInfo* const kvTestRecords[] = {&kvcTestNode::Class};

int kvInstallTestClasses()
{
    return kvInstallOverrides(kvTestRecords, int(std::size(kvTestRecords)));
}

void kvRemoveTestClasses()
{
    kvRemoveOverrides(kvTestRecords, int(std::size(kvTestRecords)));
}

int32_t kvcTestNode::live = 0;

kvcTestNode::~kvcTestNode()
{
    // Pairs with the increment in the constructor.
    --live;
    children.Clear();
    payload.Free();
}

kvcClassInfo* kvcTestNode::GetClass() const
{
    return &Class;
}

// Stops at the first child that leads to the target; the base class is asked only when none does.
bool kvcTestNode::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcReference* child : children)
        if (Search(child, target, search))
            return true;
    return kvcNamable::SearchReferences(target, search);
}

int kvcTestNode::AddChild(kvcReference* child)
{
    // The test comes before the append, while the graph is still free of the new edge. A null
    // child is refused as well.
    if (!child || child->Reaches(this))
        return -1;
    return children.Append(child) < 0 ? -1 : 0;
}

int kvcTestNode::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("chld")) {
        // A reference that cannot be read is the one failure reported here. A child refused by
        // AddChild is dropped and the chunk still counts as read.
        kvcReference* child = storage->ReadReference();
        if (!child)
            return 1;
        AddChild(child);
        return 0;
    }
    if (header.tag == MakeTag("blob")) {
        // The blob has no length field: it is whatever remains of the chunk. If the read fails the
        // payload is left empty, not half filled.
        int32_t size = storage->ChunkBytesLeft();
        payload.Free();
        if (payload.Resize(size) == 0 && storage->Read(payload.data, size) != 0)
            payload.Free();
        return 0;
    }
    if (header.tag == MakeTag("mark")) {
        // Reads 4 bytes however long the chunk is, leaving any padding unread.
        storage->Read(&mark, sizeof mark);
        return 0;
    }
    return kvcNamable::ReadChunk(header, storage);
}

void kvcTestNode::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    // Padding alone is enough to write the chunk, with a mark of 0.
    if (mark || markPadding) {
        storage->WriteChunk(&mark, sizeof mark, MakeTag("mark"));
        static const uint8_t zero[16] = {};
        // The padding goes out in blocks of up to 16 zeros: 40 bytes are appended as 16, 16 and 8,
        // making a chunk of 44 with the mark.
        for (int32_t left = markPadding; left > 0; left -= int32_t(sizeof zero))
            storage->AppendChunkData(zero, left < int32_t(sizeof zero) ? left : int32_t(sizeof zero));
    }
    if (payload.count > 0)
        storage->WriteChunk(payload.data, payload.count, MakeTag("blob"));
    // The tag serves as its own 4 bytes of content.
    if (unknownTag)
        storage->WriteChunk(&unknownTag, sizeof unknownTag, unknownTag);
    for (kvcReference* child : children)
        storage->WriteReference(child, MakeTag("chld"));
}

int kvcTestNode::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // The kind is checked before the cast below, which would not notice a wrong type.
    if (!IsKindOf(source->GetClass(), kvClassTestNode))
        return -1;
    auto* other = static_cast<kvcTestNode*>(source);
    children.Clear();
    // Children are cloned in order, and a null clone is refused by AddChild, so the copy can have
    // fewer children.
    for (kvcReference* child : other->children)
        AddChild(clone->CloneObject(child));
    payload.Free();
    if (payload.Resize(other->payload.count) == 0 && other->payload.count > 0)
        std::memcpy(payload.data, other->payload.data, size_t(other->payload.count));
    mark = other->mark;
    markPadding = other->markPadding;
    unknownTag = other->unknownTag;
    return 0;
}
