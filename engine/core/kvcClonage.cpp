/*
 * Duplicates object graphs using one list of source and copy pairs, which CloneObject fills and
 * both lookups scan linearly.
 */
#include "kvcClonage.h"

static const kvcClassInfo* const kvClonageBases[] = {&kvcReference::Class};
kvcClassInfo kvcClonage::Class = {kvClassClonage, 1, kvClonageBases, "Clonage", kvCreate<kvcClonage>, nullptr};

kvcClonage::~kvcClonage()
{
    pairs.Free();
}

kvcClassInfo* kvcClonage::GetClass() const
{
    return &Class;
}

kvcReference* kvcClonage::MapObject(kvcReference* source) const
{
    for (const Pair& pair : pairs)
        if (pair.source == source)
            return pair.copy;
    return source;
}

kvcReference* kvcClonage::CloneObject(kvcReference* source)
{
    if (!source)
        return nullptr;
    for (const Pair& pair : pairs)
        if (pair.source == source)
            return pair.copy;
    kvcReference* copy = CreateObject(source->GetClass()->id);
    if (!copy)
        return nullptr;
    // The pair must be recorded before CopyFrom runs: a cycle leading back to source then finds
    // this copy instead of cloning without end.
    pairs.Add(Pair{source, copy});
    copy->CopyFrom(source, this);
    return copy;
}
