// Helpers of the scene classes' ReadChunk and CopyFrom.
//
// A stored reference names an object by index only, so a damaged container can name an
// object of any class: readers that keep a typed pointer take the object only when it is
// of the expected class (or derived).
#pragma once

#include "kvcClonage.h"
#include "kvcStorage.h"

#include <cstring>

// Reads a fixed-size payload into field, leaving it as it was when the chunk is short.
template <class T>
void ReadField(kvcStorage* storage, T& field)
{
    T read;
    if (storage->Read(&read, sizeof read) == 0)
        std::memcpy(&field, &read, sizeof read);
}

// The object the next stored reference names, when it is of class id or derived; else
// null, as for a reference that does not resolve. No reference is taken.
template <class T>
T* ReadReferenceOf(kvcStorage* storage, uint32_t id)
{
    return kvAs<T>(storage->ReadReference(), id);
}

// The copy of object made in this clone context, or object itself (a copy is always of
// the same class as its source).
template <class T>
T* MapReference(kvcClonage* clone, T* object)
{
    return static_cast<T*>(clone->MapObject(object));
}

// Makes list the same length as source with every element mapped through the clone
// context, each stored with a reference.
template <class T>
void MapReferenceList(kvRefArray<T>& list, const kvRefArray<T>& source, kvcClonage* clone)
{
    list.PopAll();
    for (T* object : source)
        list.Append(MapReference(clone, object));
}

// Makes list hold the elements of source, each referenced once more.
template <class T>
void CopyReferenceList(kvRefArray<T>& list, const kvRefArray<T>& source)
{
    list.PopAll();
    for (T* object : source)
        list.Append(object);
}

// One reference chunk under tag per element, in order.
template <class T>
void WriteReferenceList(const kvRefArray<T>& list, kvcStorage* storage, uint32_t tag)
{
    for (T* object : list)
        storage->WriteReference(object, tag);
}
