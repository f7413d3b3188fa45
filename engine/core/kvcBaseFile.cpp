/*
 * Defines the class record of the abstract file interface; its null factory means CreateObject
 * cannot instantiate it directly.
 */
#include "kvcBaseFile.h"

static const kvcClassInfo* const kvBaseFileBases[] = {&kvcReference::Class};
kvcClassInfo kvcBaseFile::Class = {kvClassBaseFile, 1, kvBaseFileBases, "BaseFile", nullptr, nullptr};

kvcClassInfo* kvcBaseFile::GetClass() const
{
    return &Class;
}
