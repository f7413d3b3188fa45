#include "kvcRenderable.h"

// A renderable alone has no reference count, so nothing could ever free one created by
// id: the record exists for IsKindOf, and its factory creates nothing.
kvcClassInfo kvcRenderable::Class = {kvClassRenderable, 0, nullptr, "Renderable", nullptr, nullptr};

kvcClassInfo* kvcRenderable::GetClass() const
{
    return &Class;
}

int kvcRenderable::CreateDeviceObjects(kvcReference*)
{
    return 0;
}

int kvcRenderable::ReleaseDeviceObjects(int)
{
    return 0;
}

void kvcRenderable::Render(kvcScene*, const kvPlane*) {}

void kvcRenderable::PrepareRender() {}
