/*
 * Registers the sector's class record and routes the virtual Render, with the caller's scene and
 * frustum planes, into the shared DrawSector.
 */
#include "kvcDxnsSector.h"

static const kvcClassInfo* const kvDxnsSectorBases[] = {&kvcSector::Class};
kvcClassInfo kvcDxnsSector::Class = {kvClassDxnsSector, 1, kvDxnsSectorBases, "DxnsSector", kvCreate<kvcDxnsSector>,
                                     nullptr};

kvcClassInfo* kvcDxnsSector::GetClass() const
{
    return &Class;
}

void kvcDxnsSector::Render(kvcScene* scene, const kvPlane* frustumPlanes)
{
    DrawSector(this, scene, frustumPlanes);
}
