// Class records and the class registry: every engine object is created by class id,
// and a registered override lets a derived class (the Direct3D back end) stand in for
// a neutral one, so that stored neutral ids load as drawable objects.
#pragma once

#include "kvClassIds.h"

#include <cstdint>
#include <new>

class kvcReference;

struct kvcClassInfo {
    uint32_t id;
    int32_t baseCount;
    const kvcClassInfo* const* bases; // direct engine bases, in declaration order
    const char* name;                 // without the engine prefix: "Scene", "DxnsScene"
    kvcReference* (*factory)();       // null for abstract classes
    kvcClassInfo* override;           // the class that stands in for this one, or null
};

// The factory of a creatable class.
template <class T>
kvcReference* kvCreate()
{
    return new (std::nothrow) T();
}

// Creates an object by id, following override links to their end. The object comes back
// with reference count 0. Unknown ids, empty slots and abstract classes give null.
kvcReference* CreateObject(uint32_t id);

// 1 when the record or one of its bases (depth-first, in order) has the given id.
int IsKindOf(const kvcClassInfo* record, uint32_t id);

// What a test of class records (IsKindOf ...) gave for the last record it saw: objects of
// one class mostly follow each other in a list (a field of objects), so the walk up a
// class's bases runs once per run of them rather than once per object. One walk of a list;
// the thread of that walk.
template <typename T>
class kvClassMemo {
public:
    template <typename Test>
    T Get(const kvcClassInfo* record, Test test)
    {
        if (record != tested) {
            tested = record;
            value = test(record);
        }
        return value;
    }

private:
    const kvcClassInfo* tested = nullptr;
    T value{};
};

// The record registered at id (before following overrides), or null.
kvcClassInfo* kvFindClass(uint32_t id);

// Creates the table and fills groups 0 and 1 with records, each placed at the index of its
// id. Returns -1 (and changes nothing) when the table already exists, else 0.
int kvInstallClassTable(kvcClassInfo* const* records, int count);

// Fills group 2 and makes each record the override of its single neutral base.
// Returns -1 when the table does not exist yet.
int kvInstallOverrides(kvcClassInfo* const* records, int count);

// Clears the override links set by kvInstallOverrides and frees group 2.
void kvRemoveOverrides(kvcClassInfo* const* records, int count);

// Frees every group and the table itself.
void FreeClassTable();

// A four-character chunk tag: first byte in the low 8 bits.
constexpr uint32_t MakeTag(const char* text)
{
    uint32_t tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        tag |= uint32_t(uint8_t(text[i])) << (8 * i);
    return tag;
}
