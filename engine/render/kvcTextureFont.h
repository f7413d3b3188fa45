// kvcTextureFont: a texture whose bitmap holds every glyph, with one record per glyph
// (where it lies in the texture, its quad and pen advance) and the vertical reference
// values that alignment uses.
#pragma once

#include "kvArray.h"
#include "kvcTexture.h"

#include <cstdint>

// 36 bytes, stored as is.
struct kvGlyph {
    float u0, v0, u1, v1; // rectangle in the texture
    float x0, y0, x1, y1; // quad relative to the pen, in font units, y down
    int32_t advance;      // pen advance in font units
};
static_assert(sizeof(kvGlyph) == 36);

class kvcTextureFont : public kvcTexture {
public:
    static kvcClassInfo Class;

    ~kvcTextureFont() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // The glyph of a stored index, or null when the font has no such glyph: lines come
    // from files, so their indices are checked wherever they are used.
    const kvGlyph* Glyph(uint32_t index) const;
    // Total pen advance of a run of glyph indices in pixels, at size pixels per font unit.
    float Advance(const uint16_t* characters, int32_t count, float size) const;

    uint32_t height = 0;  // "hght": stored and copied only
    float top = 0;        // "top "
    float bottom = 0;     // "btom"
    float centre = 0;     // "cter"
    kvArray<kvGlyph> glyphs;        // "clst"
    kvArray<uint16_t> characterSet; // "cset": character codes, kept with the font
};
