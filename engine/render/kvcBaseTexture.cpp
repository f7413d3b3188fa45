/*
 * Describes the texture base to the class system, with kvcNamable and kvcRenderable as its
 * parents.
 */
#include "kvcBaseTexture.h"

static const kvcClassInfo* const kvBaseTextureBases[] = {&kvcNamable::Class, &kvcRenderable::Class};
kvcClassInfo kvcBaseTexture::Class = {kvClassBaseTexture, 2, kvBaseTextureBases, "BaseTexture", kvCreate<kvcBaseTexture>, nullptr};

kvcClassInfo* kvcBaseTexture::GetClass() const
{
    return &Class;
}
