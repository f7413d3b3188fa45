// kvcDxnsFrameText: the Direct3D text frame. Each line of the render copy has a vertex
// buffer of glyph quads, rebuilt (in part) only in the frame after the line changed (once,
// however many camera passes draw the frame), and drawn through the device's shared quad
// index buffer.
#pragma once

#include "kvArray.h"
#include "kvD3D9.h"
#include "kvcFrameText.h"

// A line's buffer and the number of glyph quads it was made for.
struct kvTextBuffer {
    IDirect3DVertexBuffer9* buffer; // owned, or null
    int32_t quads;
    bool filled; // holds the line's vertices (a new buffer, as after a device reset, does not)
};

class kvcDxnsFrameText : public kvcFrameText {
public:
    static kvcClassInfo Class;

    ~kvcDxnsFrameText() override;

    kvcClassInfo* GetClass() const override;
    // Releases every line's buffer (the font goes with the shared textures). Main thread,
    // render side idle.
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Main thread, render side idle: the base's render copy, and a new frame to draw.
    void PrepareRender() override;
    // Render side only.
    void DrawFrame() override;

    kvArray<kvTextBuffer> buffers; // one per render line
    uint32_t preparedFrames = 0; // render copies made (main thread, at the hand-over)
    uint32_t updatedFrames = 0;  // the render copy whose changes the buffers hold (render side)

private:
    // Rewrites what changed of a line in its buffer. Render side only.
    void UpdateLine(const kvTextLine& line, const kvcTextureFont* font, kvTextBuffer& slot, uint32_t changes) const;
};
