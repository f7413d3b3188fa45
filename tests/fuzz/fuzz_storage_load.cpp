// Fuzzes kvcStorage::Load with the engine's classes and the test node (references,
// payloads, partly read chunks). Whatever loads must save, load again and save to the
// same bytes, and nothing may stay behind once the roots are released.
#include "kvClassTable.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"
#include "kvcTestNode.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

kvcReference* Load(kvcStorage* storage, const uint8_t* data, size_t size)
{
    auto* file = static_cast<kvcFileMem*>(CreateObject(kvClassFileMem));
    file->AddRef();
    kvcReference* root = file->Open(data, int32_t(size)) == 0 ? storage->Load(file) : nullptr;
    if (root)
        root->AddRef();
    file->Release();
    return root;
}

// Saves root into memory and drops the caller's reference to it.
kvcTestMemoryFile* SaveAndRelease(kvcStorage* storage, kvcReference* root)
{
    auto* file = new kvcTestMemoryFile;
    file->AddRef();
    if (storage->Save(file, root) != 0)
        __builtin_trap();
    root->Release();
    return file;
}

// The root of a container the engine saved, which must load.
kvcReference* Reload(kvcStorage* storage, kvcTestMemoryFile* saved)
{
    kvcReference* root = Load(storage, saved->bytes.data, size_t(saved->bytes.count));
    if (!root)
        __builtin_trap();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = RegisterClasses() == 0 && kvInstallTestClasses() == 0;
    if (!registered)
        __builtin_trap();
    if (size > INT32_MAX)
        return 0;

    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    storage->AddRef();
    if (kvcReference* root = Load(storage, data, size)) {
        // Whatever a file gave, the saved graph must load back and save to the same bytes.
        kvcTestMemoryFile* first = SaveAndRelease(storage, root);
        kvcTestMemoryFile* second = SaveAndRelease(storage, Reload(storage, first));
        if (first->bytes.count != second->bytes.count
            || std::memcmp(first->bytes.data, second->bytes.data, size_t(first->bytes.count)) != 0)
            __builtin_trap();
        first->Release();
        second->Release();
    }
    storage->Release();
    if (kvcTestNode::live != 0)
        __builtin_trap();
    return 0;
}
