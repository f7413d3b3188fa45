// kvcPostProcess: the drawable base of post-processing passes that a scene lists. It
// stores nothing; the two pass slots do nothing until a pass kind overrides them.
#pragma once

#include "kvcReference.h"
#include "kvcRenderable.h"

class kvcPostProcess : public kvcReference, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;

    // Before the scene is drawn into the pass's target. Render side only.
    virtual void BeginPass();
    // After the scene is drawn: applies the pass. Render side only.
    virtual void EndPass();
};
