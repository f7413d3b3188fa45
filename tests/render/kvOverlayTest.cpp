/*
 * Exercises overlay pictures, texture fonts and the frame texts that use them: defaults, chunks,
 * cloning, sharing by name and the hand-over to render state. The fixture publishes a kvcGfx as
 * kvCurrentGfx for the length of a test, and CreateDeviceObjects swaps a texture or font for the
 * one already shared there under the same name. Callers edit plain fields such as scale and lines,
 * and PrepareRender carries them over to separate render fields, so an edit has no effect there
 * before the next call.
 */
#include "kvRenderTestUtil.h"
#include "kvcBitmap.h"
#include "kvcClonage.h"
#include "kvcFramePicture.h"
#include "kvcFrameText.h"
#include "kvcGfx.h"
#include "kvcTextureFont.h"

#include <vector>

namespace {

class OverlayTest : public kvRenderTest {
protected:
    void SetUp() override
    {
        // The base registers the classes, so it has to run before CreateObject can make the
        // kvcGfx.
        kvRenderTest::SetUp();
        gfx = static_cast<kvcGfx*>(CreateObject(kvClassGfx));
        gfx->AddRef();
        kvCurrentGfx = gfx;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The global is cleared before its object goes, and the object is
        // released while the class table still exists, since the base call frees that table.
        kvCurrentGfx = nullptr;
        gfx->Release();
        kvRenderTest::TearDown();
    }
    kvcGfx* gfx = nullptr;
};

kvcTextureFont* MakeFont(const char* name)
{
    // No reference is taken: the font belongs to the text it is set on, or to a test that calls
    // AddRef itself.
    auto* font = static_cast<kvcTextureFont*>(CreateObject(kvClassTextureFont));
    font->SetName(name);
    font->top = -8;
    font->bottom = 2;
    font->centre = -3;
    font->height = 12;
    // Eight glyphs make 0 to 7 the valid indices, which the tests step over with 9999.
    font->glyphs.Resize(8);
    for (int32_t i = 0; i < 8; ++i)
        font->glyphs[i] = {0.1f * float(i), 0, 0.1f * float(i + 1), 1, 0, -8, 6, 2, 4 + i};
    // Glyphs 3 and 7 get round advances because the tests spell their lines with them.
    font->glyphs[3].advance = 10;
    font->glyphs[7].advance = 12;
    font->characterSet.Add('A');
    font->characterSet.Add('B');
    return font;
}

TEST_F(OverlayTest, NewPictureAndTextDefaults)
{
    auto* picture = static_cast<kvcFramePicture*>(CreateObject(kvClassFramePicture));
    picture->AddRef();
    EXPECT_EQ(picture->flags, 0x40u);
    EXPECT_EQ(picture->scale.x, 1);
    EXPECT_EQ(picture->crop.right, 1);
    EXPECT_EQ(picture->color.a, 1);
    EXPECT_EQ(picture->CreateDeviceObjects(nullptr), 0); // no texture: nothing to do
    picture->Release();
    auto* text = static_cast<kvcFrameText*>(CreateObject(kvClassFrameText));
    text->AddRef();
    EXPECT_EQ(text->flags, 0x21u);
    text->Release();
}

TEST_F(OverlayTest, PictureRoundTripsCopiesSharedAndSharesByName)
{
    auto* picture = static_cast<kvcFramePicture*>(CreateObject(kvClassFramePicture));
    picture->AddRef();
    auto* texture = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    texture->SetName("overlay");
    // From here the picture holds the texture. The test takes no reference of its own, so the
    // pointer is good only while the picture, or later the shared list, keeps the object.
    picture->SetTexture(texture);
    picture->scale = {2, 0.5f};
    picture->crop = {0.25f, 0, 0.75f, 1};
    EXPECT_EQ(kvRecordTags(kvSave(picture)), (std::vector<std::string>{"flag", "bnds", "colr", "text", "scal", "crop"}));
    kvcReference* loaded = kvRoundTrip(picture);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(static_cast<kvcFramePicture*>(loaded)->texture->GetName(), "overlay");
    loaded->Release();

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* copy = static_cast<kvcFramePicture*>(clone->CloneObject(picture));
    copy->AddRef();
    // The texture was not cloned in this context, so the copy points to the same one.
    EXPECT_EQ(copy->texture, picture->texture);
    EXPECT_EQ(copy->crop.left, 0.25f);
    clone->Release();

    // A second texture of the same name gives way to the first one shared.
    auto* other = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    other->SetName("overlay");
    copy->SetTexture(other);
    // The order of these two calls picks the winner. The picture goes first, so its texture enters
    // the shared list and the copy then gives up its own for it; the other way round, "other"
    // would be the one kept.
    EXPECT_EQ(picture->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(copy->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(copy->texture, texture);
    EXPECT_EQ(gfx->sharedTextures.Count(), 1);
    copy->Release();
    picture->Release();
}

TEST_F(OverlayTest, PictureTextChunkNamingNothingLeavesNoTexture)
{
    // The container holds one object, number 0, so 9 refers to nothing. The picture still loads,
    // just without a texture.
    auto* picture = static_cast<kvcFramePicture*>(kvLoad(kvContainer(kvClassFramePicture, {{"text", kvBytesOf(uint32_t(9))}})));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->texture, nullptr);
    EXPECT_EQ(picture->CreateDeviceObjects(nullptr), 0);
    picture->Release();
}

TEST_F(OverlayTest, PicturePreparesScaleAndCrop)
{
    auto* picture = static_cast<kvcFramePicture*>(CreateObject(kvClassFramePicture));
    picture->AddRef();
    picture->scale = {3, 3};
    picture->PrepareRender();
    // Edits made after PrepareRender must not reach the render fields: renderScale.x stays at the
    // 3 taken over above and renderBounds.x at the default 0.
    picture->scale = {4, 4};
    picture->bounds.x = 0.5f;
    EXPECT_EQ(picture->renderScale.x, 3);
    EXPECT_EQ(picture->renderBounds.x, 0);
    EXPECT_EQ(picture->renderFlags, 0x40u);
    picture->Release();
}

TEST_F(OverlayTest, FontRoundTripsAndReadsWholeRecords)
{
    kvcTextureFont* font = MakeFont("sans");
    font->AddRef();
    auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    bitmap->SetName("sans.png");
    font->SetBitmap(bitmap);
    // Tags are four characters long, hence the blank that fills up "top ".
    EXPECT_EQ(kvRecordTags(kvSave(font)),
        (std::vector<std::string>{"name", "bmap", "hght", "top ", "btom", "cter", "clst", "cset"}));
    auto* loaded = static_cast<kvcTextureFont*>(kvRoundTrip(font));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->glyphs.count, 8);
    EXPECT_EQ(loaded->glyphs[7].advance, 12);
    EXPECT_EQ(loaded->centre, -3);
    loaded->Release();
    font->Release();

    // A glyph has nine values, at four bytes each 36 bytes, so 75 bytes hold two glyphs and 3
    // bytes over. The 7 bytes of "cset" hold three two-byte characters and 1 byte over.
    auto* partial = static_cast<kvcTextureFont*>(
        kvLoad(kvContainer(kvClassTextureFont, {{"clst", kvBytes(75, 0)}, {"cset", kvBytes(7, 1)}})));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->glyphs.count, 2);
    EXPECT_EQ(partial->characterSet.count, 3);
    // The first index past the two glyphs read, so the bounds follow the loaded count.
    EXPECT_EQ(partial->Glyph(2), nullptr);
    partial->Release();
}

TEST_F(OverlayTest, AdvanceSumsGlyphsAndSkipsIndicesBeyondTheFont)
{
    kvcTextureFont* font = MakeFont("sans");
    font->AddRef();
    const uint16_t line[] = {3, 7};
    // The last argument scales the sum: (10 + 12) * 2 = 44.
    EXPECT_EQ(font->Advance(line, 2, 2), 44);
    const uint16_t wild[] = {3, 9999};
    // Index 9999 adds nothing and does not end the sum early or fail it: (10 + 0) * 1 = 10.
    EXPECT_EQ(font->Advance(wild, 2, 1), 10);
    font->Release();
}

kvcFrameText* TwoLineText(kvcTextureFont* font)
{
    // The caller gets one reference to the text, and the text keeps the font. A font fresh from
    // MakeFont has no other holder, so it goes with the text.
    auto* text = static_cast<kvcFrameText*>(CreateObject(kvClassFrameText));
    text->AddRef();
    text->SetFont(font);
    const uint16_t hello[] = {3, 7, 1};
    for (int i = 0; i < 2; ++i) {
        int32_t line = text->AddLine();
        // The first line takes three characters and the second two, so that the lines can be told
        // apart after loading.
        text->SetLineCharacters(line, hello, 3 - i);
        text->lines[line].x = 0.1f * float(i);
        text->lines[line].y = 0.5f;
        text->lines[line].size = 2;
        text->lines[line].colour = 0xFF00FF00;
        // Plain assignment, because a new line starts out as kvLineHeld and a held line passes on
        // no content. Setting every change bit instead makes the first PrepareRender carry the
        // whole line over.
        text->lines[line].flags = kvLineChanges;
    }
    return text;
}

TEST_F(OverlayTest, TextRoundTripsAndCopiesByValue)
{
    kvcTextureFont* font = MakeFont("sans");
    kvcFrameText* text = TwoLineText(font);
    EXPECT_EQ(kvRecordTags(kvSave(text)), (std::vector<std::string>{"flag", "bnds", "colr", "font", "text"}));
    auto* loaded = static_cast<kvcFrameText*>(kvRoundTrip(text));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->lines.count, 2);
    EXPECT_EQ(loaded->lines[1].characters.count, 2);
    EXPECT_EQ(loaded->lines[0].colour, 0xFF00FF00u);
    ASSERT_NE(loaded->Font(), nullptr);
    loaded->Release();

    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    auto* copy = static_cast<kvcFrameText*>(clone->CloneObject(text));
    copy->AddRef();
    EXPECT_EQ(copy->font, text->font);
    // The font is shared but the characters are copied into storage of their own, so editing one
    // text leaves the other alone.
    EXPECT_NE(copy->lines[0].characters.data, text->lines[0].characters.data);
    EXPECT_EQ(kvSave(copy), kvSave(text));
    copy->Release();
    clone->Release();
    text->Release();
}

TEST_F(OverlayTest, TextChunkCountsAreCheckedAgainstTheChunk)
{
    // Lays out a chunk by hand: the line count, then for the line its character count, two
    // characters of two bytes and five 32-bit values, 32 bytes in all.
    kvBytes oneLine;
    kvPut32(oneLine, 1);
    kvPut32(oneLine, 2);
    oneLine.insert(oneLine.end(), {5, 0, 6, 0});
    for (int i = 0; i < 5; ++i)
        kvPut32(oneLine, 0);
    kvBytes hugeCount = oneLine;
    hugeCount[0] = 0xFF; // 255 lines claimed, one stored
    kvBytes hugeCharacters = oneLine;
    // Byte 7 is the top byte of the character count, which turns 2 into 0x7F000002. At two bytes a
    // character that no longer fits a signed 32-bit size, so the case also covers arithmetic on
    // the count.
    hugeCharacters[7] = 0x7F; // about 2 ^ 30 characters claimed
    // A count that the chunk cannot back drops the lines altogether: hugeCount does hold one
    // complete line and still yields 0.
    struct Case {
        kvBytes chunk;
        int32_t lines;
    } cases[] = {{oneLine, 1}, {hugeCount, 0}, {hugeCharacters, 0}, {{0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        auto* text = static_cast<kvcFrameText*>(kvLoad(kvContainer(kvClassFrameText, {{"text", c.chunk}})));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->lines.count, c.lines);
        // Must cope with a text left empty by a refused chunk, and must give as many render lines
        // as there are lines.
        text->PrepareRender();
        EXPECT_EQ(text->renderLines.count, c.lines);
        text->Release();
    }
}

TEST_F(OverlayTest, PrepareRenderPassesOnlyChangedParts)
{
    kvcTextureFont* font = MakeFont("sans");
    kvcFrameText* text = TwoLineText(font);
    // Every change bit is set by TwoLineText, so this call fills both render lines completely and
    // then clears the bits.
    text->PrepareRender();
    ASSERT_EQ(text->renderLines.count, 2);
    EXPECT_EQ(text->renderLines[0].characters.count, 3);
    EXPECT_EQ(text->lines[0].flags & kvLineChanges, 0u);

    // Only the colour bit: only the colour moves.
    text->lines[0].colour = 0xFFFF0000;
    // Changed without its bit, so the value stays behind: renderLines[0].x keeps the 0.1f * 0 = 0
    // of the first call.
    text->lines[0].x = 0.9f;
    text->lines[0].flags |= kvLineColour;
    // Held line: content stays, bits still passed on and cleared.
    text->lines[1].size = 8;
    text->lines[1].flags |= kvLineHeld | kvLineSize;
    text->PrepareRender();
    EXPECT_EQ(text->renderLines[0].colour, 0xFFFF0000u);
    EXPECT_EQ(text->renderLines[0].x, 0);
    EXPECT_EQ(text->renderLines[0].characters.count, 3);
    EXPECT_EQ(text->renderLines[1].size, 2);
    // The render line is told that the size changed although its size stays 2, because holding
    // blocks the content and not the flags.
    EXPECT_EQ(text->renderLines[1].flags, uint32_t(kvLineHeld | kvLineSize));
    // The change bits are used up by the call, while kvLineHeld is a lasting state and stays until
    // the caller clears it.
    EXPECT_EQ(text->lines[1].flags, uint32_t(kvLineHeld));

    text->AddLine();
    text->PrepareRender();
    EXPECT_EQ(text->renderLines.count, 3);
    // An untouched new line counts as held, yet it gets its render entry, which keeps the two
    // arrays the same length.
    EXPECT_EQ(text->renderLines[2].flags, uint32_t(kvLineHeld));
    text->Release();
}

TEST_F(OverlayTest, TextSharesItsFontAndFailsOnANonFont)
{
    kvcTextureFont* font = MakeFont("sans");
    kvcFrameText* first = TwoLineText(font);
    kvcFrameText* second = TwoLineText(MakeFont("sans"));
    EXPECT_EQ(first->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(second->CreateDeviceObjects(nullptr), 0);
    // The first text shared its font under "sans", so the second text drops its own font of that
    // name for it.
    EXPECT_EQ(second->font, font);

    // A plain texture named like the font was shared first: the text cannot use it.
    auto* impostor = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    impostor->SetName("mono");
    // Has to happen before the third text creates its device objects, so that the name "mono" is
    // already taken by something that is not a font.
    gfx->ShareTexture(impostor);
    kvcFrameText* third = TwoLineText(MakeFont("mono"));
    EXPECT_EQ(third->CreateDeviceObjects(nullptr), -1);
    // Sharing goes by name, and the class is checked on what comes back. After the failure the
    // text has no font at all; it does not fall back to the one it was given.
    EXPECT_EQ(third->Font(), nullptr);
    third->Release();
    second->Release();
    first->Release();
}

} // namespace
