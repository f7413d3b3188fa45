/*
 * Creates the registered file object, sizes the buffer from its length and fills it with a single
 * read.
 */
#include "kvReadWholeFile.h"

#include "kvClassIds.h"
#include "kvcClassInfo.h"
#include "kvcWin32File.h"

bool kvReadWholeFile(const std::string& path, kvFileBytes& out)
{
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    if (!file)
        return false;
    file->AddRef();
    bool ok = file->Open(path.c_str(), kvFileRead) == 0 && file->size >= 0;
    if (ok) {
        out.resize(size_t(file->size));
        // An empty file succeeds without a read.
        ok = out.empty() || file->Read(out.data(), int32_t(out.size())) == 0;
    }
    file->Release();
    return ok;
}
