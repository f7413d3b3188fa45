// kvcFramePicture: a frame that shows (part of) a texture, either at the texture's size or
// filling the bounds rectangle.
#pragma once

#include "kvcFrame.h"

class kvcBaseTexture;

struct kvFloat2 {
    float x, y;
};

// Texture coordinates of the shown part: left u, top v, right u, bottom v.
struct kvCrop {
    float left, top, right, bottom;
};

class kvcFramePicture : public kvcFrame {
public:
    static kvcClassInfo Class;

    kvcFramePicture();
    ~kvcFramePicture() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Main thread, at the frame hand-over.
    void PrepareRender() override;
    // Swaps the texture for the graphics device's shared instance and creates its device
    // objects. Main thread only, while the render side is idle.
    int CreateDeviceObjects(kvcReference* owner) override;

    void SetTexture(kvcBaseTexture* newTexture);

    // Counted reference; no render twin: the drawing reads the texture object itself,
    // which PrepareRender never replaces.
    kvcBaseTexture* texture = nullptr; // "text"
    kvFloat2 scale = {1, 1};           // "scal"
    kvCrop crop = {0, 0, 1, 1};        // "crop"

    kvFloat2 renderScale = {1, 1};
    kvCrop renderCrop = {0, 0, 1, 1};
};
