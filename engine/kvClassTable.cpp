#include "kvClassTable.h"

#include "kvcBaseFile.h"
#include "kvcBaseTexture.h"
#include "kvcBaseTimer.h"
#include "kvcBitmap.h"
#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcFileMem.h"
#include "kvcFrame.h"
#include "kvcFramePicture.h"
#include "kvcFrameText.h"
#include "kvcGfx.h"
#include "kvcMaterial.h"
#include "kvcMaterialStandard.h"
#include "kvcMesh.h"
#include "kvcMeshEx.h"
#include "kvcMeshSkinEx.h"
#include "kvcNamable.h"
#include "kvcPostProcess.h"
#include "kvcRenderable.h"
#include "kvcStorage.h"
#include "kvcTexture.h"
#include "kvcTextureFont.h"
#include "kvcTextureRender.h"
#include "kvcWin32File.h"
#include "kvcWin32Timer.h"

#include <iterator>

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

    &kvcWin32File::Class,
    &kvcWin32Timer::Class,
};

int RegisterClasses()
{
    return kvInstallClassTable(kvClassRecords, int(std::size(kvClassRecords)));
}
