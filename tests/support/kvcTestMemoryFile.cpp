/*
 * A growing memory file whose writes can be made to fail at a chosen byte.
 */
#include "kvcTestMemoryFile.h"

static const kvcClassInfo* const kvTestMemoryFileBases[] = {&kvcFileGrow::Class};
// Never entered in the class table: tests create it directly.
kvcClassInfo kvcTestMemoryFile::Class = {0x2000081, 1, kvTestMemoryFileBases, "TestMemoryFile",
                                         kvCreate<kvcTestMemoryFile>, nullptr};

kvcClassInfo* kvcTestMemoryFile::GetClass() const
{
    return &Class;
}

int kvcTestMemoryFile::Write(const void* source, int32_t count)
{
    // A write that would cross the limit is refused whole: with failAfter 10 at position 8, 2
    // bytes pass.
    if (failAfter >= 0 && position + count > failAfter)
        return 2;
    return kvcFileGrow::Write(source, count);
}
