/*
 * Forwards device-object calls to the shared upload code: creation returns UploadBitmap's result,
 * and release clears the texture so that a later creation uploads again.
 */
#include "kvcDxnsTexture.h"

static const kvcClassInfo* const kvDxnsTextureBases[] = {&kvcTexture::Class};
kvcClassInfo kvcDxnsTexture::Class = {kvClassDxnsTexture, 1, kvDxnsTextureBases, "DxnsTexture",
                                      kvCreate<kvcDxnsTexture>, nullptr};

kvcClassInfo* kvcDxnsTexture::GetClass() const
{
    return &Class;
}

int kvcDxnsTexture::CreateDeviceObjects(kvcReference*)
{
    return UploadBitmap(bitmap);
}

int kvcDxnsTexture::ReleaseDeviceObjects(int)
{
    ReleaseDeviceTexture();
    return 0;
}
