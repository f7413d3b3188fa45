/*
 * Lists the engine's class records in one table and hands it to the class registry.
 * RegisterClasses is the single step that does this, and it has to run before code that makes
 * objects by class id through CreateObject, such as the scene import.
 */
#include "kvClassTable.h"

#include "kvcBaseFile.h"
#include "kvcBaseTexture.h"
#include "kvcBaseTimer.h"
#include "kvcBitmap.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcFileMem.h"
#include "kvcFrame.h"
#include "kvcFramePicture.h"
#include "kvcFrameText.h"
#include "kvcGfx.h"
#include "kvcKeys.h"
#include "kvcKeysFold.h"
#include "kvcKeysLinear.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMaterial.h"
#include "kvcMaterialStandard.h"
#include "kvcMesh.h"
#include "kvcMeshEx.h"
#include "kvcMeshLines.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcNamable.h"
#include "kvcNode.h"
#include "kvcObject.h"
#include "kvcPosRotScl.h"
#include "kvcPostFeedback.h"
#include "kvcPostGlow.h"
#include "kvcPostProcess.h"
#include "kvcRenderable.h"
#include "kvcScene.h"
#include "kvcSector.h"
#include "kvcSkin.h"
#include "kvcStorage.h"
#include "kvcTexture.h"
#include "kvcTextureFont.h"
#include "kvcTextureRender.h"
#include "kvcWin32File.h"
#include "kvcWin32Timer.h"

#include <iterator>

// Each row is the address of a class's static Class record, so the table refers to the records and
// does not copy them. The pointers are constant, the records behind them are not. A new class
// needs its header above and a row here; a class left out is not passed to the registry by this
// table. The last rows are the Windows file and timer classes.
static kvcClassInfo* const kvClassRecords[] = {
    &kvcReference::Class,
    &kvcRenderable::Class,
    &kvcNamable::Class,
    &kvcClonage::Class,
    &kvcBaseFile::Class,
    &kvcBaseTimer::Class,
    &kvcStorage::Class,
    &kvcBaseTexture::Class,
    &kvcGfx::Class,
    &kvcClock::Class,
    &kvcFileMem::Class,
    &kvcNode::Class,
    &kvcSector::Class,
    &kvcScene::Class,
    &kvcCamera::Class,
    &kvcObject::Class,
    &kvcKeys::Class,
    &kvcKeysPoint3fLinear::Class,
    &kvcKeysQuatLinear::Class,
    &kvcPosRotScl::Class,
    &kvcSkin::Class,
    &kvcLight::Class,
    &kvcLightDirectional::Class,
    &kvcLightOmni::Class,
    &kvcLightSpot::Class,
    &kvcMultiAnim::Class,
    &kvcLines::Class,
    &kvcMeshLines::Class,
    &kvcKeysFold::Class,
    &kvcKeysPoint3fLinearFold::Class,
    &kvcKeysQuatLinearFold::Class,
    &kvcKeysPoint3f::Class,
    &kvcKeysQuat::Class,
    &kvcMesh::Class,
    &kvcMeshEx::Class,
    &kvcMeshSkinEx::Class,
    &kvcMaterial::Class,
    &kvcMaterialStandard::Class,
    &kvcFrame::Class,
    &kvcPostProcess::Class,
    &kvcBitmap::Class,
    &kvcTexture::Class,
    &kvcFramePicture::Class,
    &kvcTextureFont::Class,
    &kvcFrameText::Class,
    &kvcTextureRender::Class,
    &kvcPostGlow::Class,
    &kvcPostFeedback::Class,

    &kvcWin32File::Class,
    &kvcWin32Timer::Class,
};

// Passes the table on with its length and returns the installer's result unchanged. The length is
// taken from the array itself, so adding or removing a row needs no second edit.
int RegisterClasses()
{
    return kvInstallClassTable(kvClassRecords, int(std::size(kvClassRecords)));
}
