/*
 * Extends a bitmap texture with font data: four vertical values, a glyph table and a character
 * set. Each has its own chunk, and unknown tags fall through to the texture base, which handles
 * the bitmap. Text measuring goes through Glyph, so an index outside the table is skipped rather
 * than read.
 */
#include "kvcTextureFont.h"

#include "kvChunkArrays.h"

static const kvcClassInfo* const kvTextureFontBases[] = {&kvcTexture::Class};
kvcClassInfo kvcTextureFont::Class = {kvClassTextureFont, 1, kvTextureFontBases, "TextureFont", kvCreate<kvcTextureFont>, nullptr};

kvcTextureFont::~kvcTextureFont()
{
    glyphs.Free();
    characterSet.Free();
}

kvcClassInfo* kvcTextureFont::GetClass() const
{
    return &Class;
}

int kvcTextureFont::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("hght"): storage->Read(&height, 4); return 0;
    case MakeTag("top "): storage->Read(&top, 4); return 0;
    case MakeTag("btom"): storage->Read(&bottom, 4); return 0;
    case MakeTag("cter"): storage->Read(&centre, 4); return 0;
    case MakeTag("clst"): kvReadArrayChunk(header, storage, glyphs); return 0;
    case MakeTag("cset"): kvReadArrayChunk(header, storage, characterSet); return 0;
    default: return kvcTexture::ReadChunk(header, storage);
    }
}

void kvcTextureFont::WriteChunks(kvcStorage* storage)
{
    kvcTexture::WriteChunks(storage);
    storage->WriteChunk(&height, 4, MakeTag("hght"));
    storage->WriteChunk(&top, 4, MakeTag("top "));
    storage->WriteChunk(&bottom, 4, MakeTag("btom"));
    storage->WriteChunk(&centre, 4, MakeTag("cter"));
    // Empty lists write no chunk, whereas the four values above are written even when zero.
    if (glyphs.count > 0)
        kvWriteArrayChunk(storage, glyphs, MakeTag("clst"));
    if (characterSet.count > 0)
        kvWriteArrayChunk(storage, characterSet, MakeTag("cset"));
}

int kvcTextureFont::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcTexture::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassTextureFont))
        return -1;
    auto* font = static_cast<kvcTextureFont*>(source);
    // When a font is copied onto itself, stop before the array copies, whose source and
    // destination would be the same list.
    if (font == this)
        return 0;
    height = font->height;
    top = font->top;
    bottom = font->bottom;
    centre = font->centre;
    // Both copies are attempted even if the first fails; either failure makes the result -1.
    result |= kvCopyArray(glyphs, font->glyphs);
    result |= kvCopyArray(characterSet, font->characterSet);
    return result != 0 ? -1 : 0;
}

const kvGlyph* kvcTextureFont::Glyph(uint32_t index) const
{
    // Comparing as unsigned needs just one test, and an index that passes fits the signed cast.
    return index < uint32_t(glyphs.count) ? &glyphs[int32_t(index)] : nullptr;
}

float kvcTextureFont::Advance(const uint16_t* characters, int32_t count, float size) const
{
    // Summing whole font units and scaling once avoids rounding per glyph. Advances 10 and 12 with
    // an unknown index between them, at size 0.5, give 11.
    int64_t units = 0;
    for (int32_t i = 0; i < count; ++i)
        if (const kvGlyph* glyph = Glyph(characters[i]))
            units += glyph->advance;
    return float(units) * size;
}
