/*
 * Installs and removes the Direct3D class overrides, with kvCurrentGfx holding a counted reference
 * to the device in between.
 */
#include "kvDirect3DClasses.h"

#include "kvcDxnsGfx.h"

#include <iterator>

// Group 2, in class-id order; each record overrides its single neutral base.
static kvcClassInfo* const kvDirect3DRecords[] = {
    &kvcDxnsGfx::Class,
};

int RegisterDirect3DClasses(const kvDisplaySettings& settings)
{
    if (kvInstallOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords))) != 0)
        return -1;
    auto* gfx = static_cast<kvcDxnsGfx*>(CreateObject(kvClassDxnsGfx));
    if (!gfx)
        return 3;
    gfx->AddRef();
    // Set before InitDevice, so that UnregisterDirect3DClasses releases the object even when
    // initialisation fails.
    kvCurrentGfx = gfx;
    return gfx->InitDevice(settings);
}

void UnregisterDirect3DClasses()
{
    if (kvCurrentGfx) {
        kvCurrentGfx->Release();
        kvCurrentGfx = nullptr;
    }
    kvRemoveOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords)));
}
