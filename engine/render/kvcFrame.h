// kvcFrame: a 2D element drawn over the 3D image. Placement is in fractions of the
// viewport; frames are drawn in ascending depth. Flags, bounds and colour are written by
// the main thread and copied into render twins by PrepareRender; drawing reads the twins.
#pragma once

#include "kvColor.h"
#include "kvcNamable.h"
#include "kvcRenderable.h"

#include <cstdint>

enum kvFrameFlag : uint32_t {
    kvFrameBlend = 0x01,       // source alpha, inverse source alpha
    kvFrameAlignH = 0x06,      // 0 left, 2 right, 4 or 6 centred
    kvFrameAlignRight = 0x02,
    kvFrameAlignCentreH = 0x04,
    kvFrameAlignV = 0x18,      // 8 top, 16 bottom, 24 centred
    kvFrameAlignTop = 0x08,
    kvFrameAlignBottom = 0x10,
    kvFrameAlignCentreV = 0x18,
    kvFrameBilinear = 0x20,    // else point sampling
    kvFrameSizeFromTexture = 0x40,
};

// x (anchor or left), y (anchor or top), depth, x2 (right), y2 (bottom), and a sixth value
// that is stored and copied only.
struct kvFrameBounds {
    float x, y, depth, x2, y2, spare;
};

class kvcFrame : public kvcNamable, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Main thread, at the frame hand-over.
    void PrepareRender() override;
    // Draws the frame from its render twins. Render side only.
    virtual void DrawFrame();

    uint32_t flags = 0;                      // "flag"
    kvFrameBounds bounds = {0, 0, 0, 0, 0, 0}; // "bnds"
    kvColor color = {1, 1, 1, 1};            // "colr"

    uint32_t renderFlags = 0;
    kvFrameBounds renderBounds = {0, 0, 0, 0, 0, 0};
    kvColor renderColor = {1, 1, 1, 1};
};
