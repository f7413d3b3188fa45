/*
 * Rasterises a font file into a glyph atlas, and turns text into glyph indices and widths.
 * Rasterising takes two passes: each character is rendered and given its place first, and the
 * atlas is created and filled once the packer knows the height it needs. The glyph and code lists
 * grow in step, so an index found in one is valid in the other.
 */
#include "kvShowFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

std::vector<uint16_t> kvShowFont::Indices(const std::string& text) const
{
    std::vector<uint16_t> out;
    uint16_t space = 0;
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == ' ')
            space = uint16_t(i);
    for (char c : text) {
        uint16_t index = space;
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == uint8_t(c))
                index = uint16_t(i);
        out.push_back(index);
    }
    return out;
}

float kvShowFont::Advance(const std::string& text) const
{
    float total = 0;
    for (uint16_t index : Indices(text))
        total += float(glyphs[index].advance);
    return total;
}

namespace {

// Glyph bitmaps in reading order, packed into shelves.
struct kvShelfPacker {
    int width, x = 1, y = 1, shelf = 0;
    // Top-left corner for a w x h box, with a pixel of space around it.
    void Place(int w, int h, int& outX, int& outY)
    {
        // The box must leave one free pixel at the right edge. In a 1024-pixel atlas with x at
        // 1000, a 30-pixel glyph needs 1031, so it opens a new shelf below the tallest box of this
        // one.
        if (x + w + 1 > width) {
            x = 1;
            y += shelf + 2;
            shelf = 0;
        }
        outX = x;
        outY = y;
        x += w + 2;
        shelf = h > shelf ? h : shelf;
    }
};

struct kvFreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library that owns it. Either may still be null when loading stopped
    // halfway.
    ~kvFreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

int RoundUpPowerOfTwo(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

} // namespace

int kvRasteriseFont(const std::string& path, int pixelSize, int atlasWidth, const std::string& characters,
                    kvShowFont& font, std::string& error)
{
    kvFreeType ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0) {
        error = path + ": cannot load the font";
        return -1;
    }
    struct Raster {
        int x, y, w, h, left, top, advance;
        std::vector<uint8_t> coverage;
    };
    std::vector<Raster> rasters;
    kvShelfPacker packer{atlasWidth};
    for (char c : characters) {
        if (FT_Load_Char(ft.face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER) != 0) {
            error = path + ": cannot render '" + std::string(1, c) + "'";
            return -1;
        }
        const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
        Raster r = {0, 0, int(bitmap.width), int(bitmap.rows), ft.face->glyph->bitmap_left,
                    ft.face->glyph->bitmap_top, int(ft.face->glyph->advance.x >> 6), {}};
        // Each load reuses the face's glyph slot, so the coverage is copied out now. Rows are
        // pitch bytes apart, which need not equal the width.
        for (int row = 0; row < r.h; ++row)
            for (int col = 0; col < r.w; ++col)
                r.coverage.push_back(bitmap.buffer[row * bitmap.pitch + col]);
        packer.Place(r.w, r.h, r.x, r.y);
        rasters.push_back(std::move(r));
    }
    // Nothing is written to the caller's font before this point, so a failed load or render leaves
    // it as it was.
    font = {};
    font.atlas = kvImage(atlasWidth, RoundUpPowerOfTwo(packer.y + packer.shelf + 1));
    // Transparent pixels are white too, so filtering at a glyph's edge blends only alpha and draws
    // no dark fringe.
    for (kvRgba& p : font.atlas.pixels)
        p = {255, 255, 255, 0};
    const float w = float(font.atlas.width), h = float(font.atlas.height);
    for (size_t i = 0; i < rasters.size(); ++i) {
        const Raster& r = rasters[i];
        for (int row = 0; row < r.h; ++row)
            for (int col = 0; col < r.w; ++col)
                font.atlas.At(r.x + col, r.y + row).a = r.coverage[size_t(row * r.w + col)];
        // The box is relative to the pen on the baseline with y downward: a top of 40 and a height
        // of 50 give -40 to 10.
        font.glyphs.push_back({float(r.x) / w, float(r.y) / h, float(r.x + r.w) / w, float(r.y + r.h) / h,
                               float(r.left), float(-r.top), float(r.left + r.w), float(r.h - r.top), r.advance});
        font.codes.push_back(uint8_t(characters[i]));
    }
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    font.top = float(metrics.ascender >> 6);
    font.bottom = float(metrics.descender >> 6);
    font.centre = (font.top + font.bottom) / 2;
    return 0;
}
