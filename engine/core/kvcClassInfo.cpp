/*
 * Maps class ids to static class records and creates objects through them. The high bits of an id
 * choose a group and the low bits a slot inside it. kvInstallClassTable has to succeed first,
 * because kvInstallOverrides fills a group of the table it makes. Overrides are links written into
 * the base records themselves, which CreateObject follows before calling a factory.
 */
#include "kvcClassInfo.h"

#include "kvArray.h"
#include "kvcReference.h"

namespace {

// Three groups, each indexed by the low 24 bits of the id. An empty table has count 0.
kvArray<kvArray<kvcClassInfo*>> classTable;

constexpr int32_t kvClassGroupCount = 3;
constexpr uint32_t kvDirect3DGroup = 2;

bool PlaceRecord(kvArray<kvcClassInfo*>& group, kvcClassInfo* record)
{
    int32_t index = int32_t(record->id & kvClassIndexMask);
    // Resize zeroes the slots it adds, so skipped ids read as null: placing index 5 in an empty
    // group leaves 0 to 4 null.
    if (index >= group.count && group.Resize(index + 1) < 0)
        return false;
    group[index] = record;
    return true;
}

} // namespace

kvcClassInfo* kvFindClass(uint32_t id)
{
    uint32_t group = id >> kvClassGroupShift;
    uint32_t index = id & kvClassIndexMask;
    if (group >= uint32_t(classTable.count) || index >= uint32_t(classTable[int32_t(group)].count))
        return nullptr;
    return classTable[int32_t(group)][int32_t(index)];
}

kvcReference* CreateObject(uint32_t id)
{
    kvcClassInfo* record = kvFindClass(id);
    if (!record)
        return nullptr;
    while (record->override)
        record = record->override;
    return record->factory ? record->factory() : nullptr;
}

int IsKindOf(const kvcClassInfo* record, uint32_t id)
{
    if (!record)
        return 0;
    if (record->id == id)
        return 1;
    for (int32_t i = 0; i < record->baseCount; ++i)
        if (IsKindOf(record->bases[i], id))
            return 1;
    return 0;
}

int kvInstallClassTable(kvcClassInfo* const* records, int count)
{
    if (classTable.count > 0)
        return -1;
    if (classTable.Resize(kvClassGroupCount) < 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        uint32_t group = records[i]->id >> kvClassGroupShift;
        // Group 2 is refused here because kvInstallOverrides fills it. Freeing the whole table on
        // failure lets a later install start over instead of stopping at the count check above.
        if (group >= kvDirect3DGroup || !PlaceRecord(classTable[int32_t(group)], records[i])) {
            FreeClassTable();
            return -1;
        }
    }
    return 0;
}

int kvInstallOverrides(kvcClassInfo* const* records, int count)
{
    if (classTable.count == 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (!PlaceRecord(classTable[kvDirect3DGroup], records[i]))
            return -1;
        // The link goes on the record registered under the base's id; when none is registered, the
        // override is still placed but nothing links to it.
        if (kvcClassInfo* base = kvFindClass(records[i]->bases[0]->id))
            base->override = records[i];
    }
    return 0;
}

void kvRemoveOverrides(kvcClassInfo* const* records, int count)
{
    if (classTable.count == 0)
        return;
    for (int i = 0; i < count; ++i)
        if (kvcClassInfo* base = kvFindClass(records[i]->bases[0]->id))
            base->override = nullptr;
    classTable[kvDirect3DGroup].Free();
}

void FreeClassTable()
{
    // Records are static and outlive the table: forget every link the table made.
    for (auto& group : classTable) {
        for (kvcClassInfo* record : group)
            if (record)
                record->override = nullptr;
        group.Free();
    }
    classTable.Free();
}
