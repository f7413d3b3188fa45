/*
 * Opens a memory file over the bytes, lets a storage object build the graph from it, and hands the
 * root to the caller, who must release it.
 */
#include "kvLoadContainer.h"

#include "kvClassIds.h"
#include "kvcClassInfo.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"

#include <cstdint>

kvcReference* kvLoadContainer(const void* bytes, size_t size)
{
    if (size > size_t(INT32_MAX))
        return nullptr;
    kvcFileMem* file = nullptr;
    kvcStorage* storage = nullptr;
    kvAssignRef(file, static_cast<kvcFileMem*>(CreateObject(kvClassFileMem)));
    kvAssignRef(storage, static_cast<kvcStorage*>(CreateObject(kvClassStorage)));
    kvcReference* root = nullptr;
    if (file && storage && file->Open(bytes, int32_t(size)) == 0)
        root = storage->Load(file);
    // Taken before the storage is released, since Load may return the root at count 0.
    if (root)
        root->AddRef();
    kvReleaseRef(storage);
    kvReleaseRef(file);
    return root;
}
