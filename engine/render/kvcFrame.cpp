/*
 * Loads, saves and clones the flags, bounds and colour of a 2D element, and copies them into the
 * render twins at hand-over. Derived frames build on these methods: they pass unknown tags down
 * when reading, and call the base first when saving or copying.
 */
#include "kvcFrame.h"

#include "kvcStorage.h"

static const kvcClassInfo* const kvFrameBases[] = {&kvcNamable::Class, &kvcRenderable::Class};
kvcClassInfo kvcFrame::Class = {kvClassFrame, 2, kvFrameBases, "Frame", kvCreate<kvcFrame>, nullptr};

kvcClassInfo* kvcFrame::GetClass() const
{
    return &Class;
}

int kvcFrame::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("flag"): storage->Read(&flags, 4); return 0;
    // The 24 bytes are the six floats of kvFrameBounds, spare included.
    case MakeTag("bnds"): storage->Read(&bounds, 24); return 0;
    case MakeTag("colr"): storage->Read(&color, 16); return 0;
    default: return kvcNamable::ReadChunk(header, storage);
    }
}

void kvcFrame::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    storage->WriteChunk(&flags, 4, MakeTag("flag"));
    storage->WriteChunk(&bounds, 24, MakeTag("bnds"));
    storage->WriteChunk(&color, 16, MakeTag("colr"));
}

int kvcFrame::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // Tested before the cast below; a source that is no frame gives -1 and leaves these fields
    // alone.
    if (!IsKindOf(source->GetClass(), kvClassFrame))
        return -1;
    auto* frame = static_cast<kvcFrame*>(source);
    flags = frame->flags;
    bounds = frame->bounds;
    color = frame->color;
    return 0;
}

void kvcFrame::PrepareRender()
{
    renderFlags = flags;
    renderBounds = bounds;
    renderColor = color;
}

void kvcFrame::DrawFrame() {}
