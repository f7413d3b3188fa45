// kvcReference: the root of every engine object. Objects are born with reference count 0;
// whoever stores a pointer calls AddRef and whoever drops it calls Release, and the
// object is destroyed when the count falls to 0.
#pragma once

#include "kvArray.h"
#include "kvcClassInfo.h"

#include <cstdint>

class kvcStorage;
class kvcClonage;
class kvcReference;

// One search of Reaches: its number, which marks the objects it visited, and the objects
// found but not searched yet, so that graphs of any depth are searched without recursion.
struct kvReachSearch {
    uint32_t mark;
    kvArray<kvcReference*> pending;
    bool failed; // pending could not grow: the search answers "reaches", the safe refusal
};

// The header of one stored chunk: its tag and the size of its data in bytes.
struct kvChunkHeader {
    uint32_t tag;
    uint32_t size;
};

class kvcReference {
public:
    static kvcClassInfo Class;

    kvcReference() = default;
    kvcReference(const kvcReference&) = delete;
    kvcReference& operator=(const kvcReference&) = delete;
    virtual ~kvcReference() = default;

    virtual kvcClassInfo* GetClass() const;
    // Reads one chunk of this object's record. 0 when the tag was consumed, -1 for a tag
    // unknown to the class and all its bases, 1 when a stored reference did not resolve.
    virtual int ReadChunk(const kvChunkHeader& header, kvcStorage* storage);
    // Writes the base class's chunks first, then the class's own.
    virtual void WriteChunks(kvcStorage* storage);
    // Copies the base part first; -1 for a null source or clone context.
    virtual int CopyFrom(kvcReference* source, kvcClonage* clone);
    virtual void AddRef();
    virtual void Release();

    int32_t RefCount() const { return refCount; }
    // Gives up a reference without destroying the object, handing it on at count 0 to a
    // caller that takes its own (the storage reader returns its root this way).
    void DropReference() { --refCount; }

    // True when target is this object or can be reached from it through the counted
    // references of the object graph. A holder must not store a reference to an object
    // that reaches the holder: the two would keep each other alive once every outside
    // reference is gone, so readers of damaged files refuse such a reference.
    bool Reaches(const kvcReference* target);

protected:
    // The step of Reaches for one object: Search on each counted reference the class
    // holds, then the base's step. The default holds none; only classes whose references
    // can lead back to a holder (graph nodes and what lists them) override it.
    virtual bool SearchReferences(const kvcReference* target, kvReachSearch& search);
    // True when object is the target. Otherwise queues object to be searched once per
    // search (marked with the search's number), so that graphs sharing objects many times
    // over are still searched in linear time.
    static bool Search(kvcReference* object, const kvcReference* target, kvReachSearch& search);

private:
    int32_t refCount = 0;
    uint32_t searchMark = 0;            // the last search of Reaches that visited this object
    kvcReference* nextDoomed = nullptr; // link of the list of objects waiting to be destroyed
};

// object as a T when its class is id or derives from it, else null. Stored references
// name objects by index only, so a damaged file can name an object of any class: every
// typed pointer taken from one goes through this check.
template <class T>
T* kvAs(kvcReference* object, uint32_t id)
{
    return object && IsKindOf(object->GetClass(), id) ? static_cast<T*>(object) : nullptr;
}

// Swaps a stored counted reference: takes one on the new object, drops the old one.
template <class T>
void kvAssignRef(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

// Drops a stored counted reference and forgets it.
template <class T>
void kvReleaseRef(T*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}
