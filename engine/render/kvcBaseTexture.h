// kvcBaseTexture: the named, drawable base of every texture kind.
#pragma once

#include "kvcNamable.h"
#include "kvcRenderable.h"

class kvcBaseTexture : public kvcNamable, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
};
