/*
 * Switches the class registry between neutral and Direct3D classes and holds the reference behind
 * kvCurrentGfx. All four functions work on the same record table, so what is installed and what is
 * removed match.
 */
#include "kvDirect3DClasses.h"

#include "kvcDxnsCamera.h"
#include "kvcDxnsFramePicture.h"
#include "kvcDxnsFrameText.h"
#include "kvcDxnsGfx.h"
#include "kvcDxnsLines.h"
#include "kvcDxnsMaterialStandard.h"
#include "kvcDxnsMeshEx.h"
#include "kvcDxnsMeshLines.h"
#include "kvcDxnsMeshSkinEx.h"
#include "kvcDxnsObject.h"
#include "kvcDxnsScene.h"
#include "kvcDxnsSector.h"
#include "kvcDxnsSkin.h"
#include "kvcDxnsTexture.h"
#include "kvcDxnsTextureFont.h"
#include "kvcDxnsTextureRender.h"
#include "kvcDxnsPostFeedback.h"
#include "kvcDxnsPostGlow.h"

#include <iterator>

// Group 2, in class-id order; each record overrides its single neutral base.
static kvcClassInfo* const kvDirect3DRecords[] = {
    &kvcDxnsScene::Class,
    &kvcDxnsGfx::Class,
    &kvcDxnsTexture::Class,
    &kvcDxnsMeshEx::Class,
    &kvcDxnsMaterialStandard::Class,
    &kvcDxnsObject::Class,
    &kvcDxnsCamera::Class,
    &kvcDxnsFramePicture::Class,
    &kvcDxnsMeshSkinEx::Class,
    &kvcDxnsSkin::Class,
    &kvcDxnsSector::Class,
    &kvcDxnsFrameText::Class,
    &kvcDxnsTextureFont::Class,
    &kvcDxnsMeshLines::Class,
    &kvcDxnsLines::Class,
    &kvcDxnsTextureRender::Class,
    &kvcDxnsPostGlow::Class,
    &kvcDxnsPostFeedback::Class,
};

int RegisterDirect3DClasses(const kvDisplaySettings& settings)
{
    // Has to come first: the device below is created through the registry by its class id.
    if (kvInstallOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords))) != 0)
        return -1;
    auto* gfx = static_cast<kvcDxnsGfx*>(CreateObject(kvClassDxnsGfx));
    if (!gfx)
        return 3;
    // This reference belongs to kvCurrentGfx, which is set before InitDevice runs and stays set
    // when that fails; UnregisterDirect3DClasses gives it back in either case.
    gfx->AddRef();
    kvCurrentGfx = gfx;
    return gfx->InitDevice(settings);
}

void UnregisterDirect3DClasses()
{
    // Null when registration stopped before a device was made; the overrides are removed all the
    // same.
    if (kvCurrentGfx) {
        kvCurrentGfx->Release();
        kvCurrentGfx = nullptr;
    }
    kvRemoveOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords)));
}

void kvSuspendDirect3DClasses()
{
    // kvCurrentGfx is left alone, so drawing can go on with the existing device.
    kvRemoveOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords)));
}

int kvResumeDirect3DClasses()
{
    return kvInstallOverrides(kvDirect3DRecords, int(std::size(kvDirect3DRecords)));
}
