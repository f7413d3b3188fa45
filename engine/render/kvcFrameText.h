// kvcFrameText: lines of glyph indices drawn with a texture font, each line with its own
// pen position, size and colour. Change bits on a line tell PrepareRender what to pass to
// the line's render copy, so that the drawing rebuilds only lines that changed.
#pragma once

#include "kvArray.h"
#include "kvcFrame.h"

#include <cstdint>

class kvcBaseTexture;
class kvcTextureFont;

enum kvTextLineFlag : uint32_t {
    kvLineHeld = 0x02,        // the content is not passed to the render copy
    kvLineCharacters = 0x04,  // change bits from here on
    kvLinePosition = 0x08,
    kvLineSize = 0x10,
    kvLineColour = 0x20,
    kvLineChanges = 0x3C,
};

struct kvTextLine {
    kvArray<uint16_t> characters; // glyph indices into the font
    float x, y;                   // pen start in viewport fractions, added to bounds x, y
    float size;                   // pixels per font unit
    uint32_t colour;              // D3DCOLOR, A8R8G8B8
    uint32_t flags;
};

class kvcFrameText : public kvcFrame {
public:
    static kvcClassInfo Class;

    kvcFrameText();
    ~kvcFrameText() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Main thread, at the frame hand-over.
    void PrepareRender() override;
    // Swaps the font for the graphics device's shared instance; -1 when that is not a
    // texture font. Main thread only, while the render side is idle.
    int CreateDeviceObjects(kvcReference* owner) override;

    void SetFont(kvcBaseTexture* newFont);
    // The font when it is a texture font, else null.
    kvcTextureFont* Font() const;

    // Appends a new, unfilled line; its index or -1.
    int32_t AddLine();
    // Replaces a line's glyph indices and marks them changed. 0 or -1.
    int SetLineCharacters(int32_t line, const uint16_t* characters, int32_t count);

    kvcBaseTexture* font = nullptr; // "font", counted reference
    kvArray<kvTextLine> lines;      // "text"
    kvArray<kvTextLine> renderLines;

private:
    int ReadLines(kvcStorage* storage);
};
