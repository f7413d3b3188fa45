#include "kvcReference.h"

#include "kvcStorage.h"

#include <atomic>

kvcClassInfo kvcReference::Class = {kvClassReference, 0, nullptr, "Reference", kvCreate<kvcReference>, nullptr};

kvcClassInfo* kvcReference::GetClass() const
{
    return &Class;
}

int kvcReference::ReadChunk(const kvChunkHeader&, kvcStorage*)
{
    return -1;
}

void kvcReference::WriteChunks(kvcStorage*) {}

int kvcReference::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    return source && clone ? 0 : -1;
}

void kvcReference::AddRef()
{
    ++refCount;
}

// Destroying an object releases what it holds, which may destroy more: a chain of
// nested nodes would nest one destructor per node and overflow the stack. Destructors
// nest up to kvDestroyNesting deep, as usual; objects whose count falls to 0 below that
// wait in a list that the Release at the top of the nest empties, one at a time.
static constexpr int32_t kvDestroyNesting = 32;
static thread_local int32_t kvDestroying = 0;
static thread_local kvcReference* kvDoomed = nullptr;

void kvcReference::Release()
{
    if (--refCount > 0)
        return;
    if (kvDestroying >= kvDestroyNesting) {
        nextDoomed = kvDoomed;
        kvDoomed = this;
        return;
    }
    ++kvDestroying;
    delete this;
    if (kvDestroying == 1) {
        while (kvcReference* doomed = kvDoomed) {
            kvDoomed = doomed->nextDoomed;
            delete doomed;
        }
    }
    --kvDestroying;
}

bool kvcReference::Reaches(const kvcReference* target)
{
    // While a container loads, an object is held by nothing until a record refers to it:
    // then nothing reaches it yet, and a chain of nested nodes, read deepest first, loads
    // without a search below each child.
    if (this != target && kvcStorage::HeldByNoRecord(target))
        return false;
    static std::atomic<uint32_t> searches{0};
    kvReachSearch search{++searches, {}, false};
    // Objects never searched carry mark 0: a wrapped counter skips it.
    if (search.mark == 0)
        search.mark = ++searches;
    bool found = Search(this, target, search);
    while (!found && !search.failed && search.pending.count > 0)
        found = search.pending[--search.pending.count]->SearchReferences(target, search);
    search.pending.Free();
    return found || search.failed;
}

bool kvcReference::SearchReferences(const kvcReference*, kvReachSearch&)
{
    return false;
}

bool kvcReference::Search(kvcReference* object, const kvcReference* target, kvReachSearch& search)
{
    if (object == target)
        return true;
    if (!object || object->searchMark == search.mark)
        return false;
    object->searchMark = search.mark;
    if (search.pending.Add(object) < 0)
        search.failed = true;
    return false;
}
