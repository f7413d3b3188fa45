/*
 * Registers the pass class under both of its C++ bases and gives it empty hooks for passes to
 * override.
 */
#include "kvcPostProcess.h"

static const kvcClassInfo* const kvPostProcessBases[] = {&kvcReference::Class, &kvcRenderable::Class};
kvcClassInfo kvcPostProcess::Class = {kvClassPostProcess, 2, kvPostProcessBases, "PostProcess", kvCreate<kvcPostProcess>, nullptr};

kvcClassInfo* kvcPostProcess::GetClass() const
{
    return &Class;
}

void kvcPostProcess::BeginPass() {}
void kvcPostProcess::EndPass() {}
