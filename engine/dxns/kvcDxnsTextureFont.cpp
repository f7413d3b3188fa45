/*
 * Treats a font's glyph bitmap like any other bitmap texture: creation and release go to the
 * shared upload code, and its result code is passed back unchanged.
 */
#include "kvcDxnsTextureFont.h"

static const kvcClassInfo* const kvDxnsTextureFontBases[] = {&kvcTextureFont::Class};
kvcClassInfo kvcDxnsTextureFont::Class = {kvClassDxnsTextureFont, 1, kvDxnsTextureFontBases, "DxnsTextureFont",
                                          kvCreate<kvcDxnsTextureFont>, nullptr};

kvcClassInfo* kvcDxnsTextureFont::GetClass() const
{
    return &Class;
}

int kvcDxnsTextureFont::CreateDeviceObjects(kvcReference*)
{
    return UploadBitmap(bitmap);
}

int kvcDxnsTextureFont::ReleaseDeviceObjects(int)
{
    ReleaseDeviceTexture();
    return 0;
}
