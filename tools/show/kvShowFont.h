// A texture font rasterised at build time with FreeType: every glyph of a character set
// packed into one white-on-transparent atlas, with the glyph records and vertical
// reference values of the engine's texture font (font units are atlas pixels).
#pragma once

#include "kvShowImage.h"
#include "kvcTextureFont.h"

#include <string>
#include <vector>

struct kvShowFont {
    kvImage atlas;
    std::vector<kvGlyph> glyphs;   // one per character of the set, in its order
    std::vector<uint16_t> codes;   // the character set
    float top = 0, bottom = 0, centre = 0;

    // Glyph indices of a text; characters outside the set become spaces (or glyph 0).
    std::vector<uint16_t> Indices(const std::string& text) const;
    // The pen advance of a text in font units.
    float Advance(const std::string& text) const;
};

// Rasterises characters (ASCII) of the font file at pixelSize pixels per em into an atlas
// of atlasWidth pixels across. 0, or -1 with the reason in error.
int kvRasteriseFont(const std::string& path, int pixelSize, int atlasWidth, const std::string& characters,
                    kvShowFont& font, std::string& error);
