/*
 * Keeps lines of glyph indices on the main thread and passes their changes to render copies.
 * AddLine and SetLineCharacters edit the lines, ReadLines and CopyFrom replace them all, and
 * PrepareRender moves the parts marked by change bits into renderLines. Each line owns a character
 * array, so lists of lines are released through kvFreeLines. The font is a counted reference that
 * CreateDeviceObjects exchanges for the device's shared instance.
 */
#include "kvcFrameText.h"

#include "kvChunkArrays.h"
#include "kvcClonage.h"
#include "kvcGfx.h"
#include "kvcTextureFont.h"

static const kvcClassInfo* const kvFrameTextBases[] = {&kvcFrame::Class};
kvcClassInfo kvcFrameText::Class = {kvClassFrameText, 1, kvFrameTextBases, "FrameText", kvCreate<kvcFrameText>, nullptr};

// Line fields after the characters: x, y, size, colour, flags.
static constexpr int32_t kvLineTailBytes = 20;

static void kvFreeLines(kvArray<kvTextLine>& lines)
{
    // The character arrays are reached through the records, so they must go before the records do.
    for (kvTextLine& line : lines)
        line.characters.Free();
    lines.Free();
}

// Makes lines exactly count new, unfilled records. 0 or -1 (then empty).
static int kvResetLines(kvArray<kvTextLine>& lines, int32_t count)
{
    kvFreeLines(lines);
    if (lines.Resize(count) != 0)
        return -1;
    // Held keeps PrepareRender from passing on the content of a record that nobody has filled yet.
    for (kvTextLine& line : lines)
        line.flags = kvLineHeld;
    return 0;
}

kvcFrameText::kvcFrameText()
{
    flags = kvFrameBlend | kvFrameBilinear;
}

kvcFrameText::~kvcFrameText()
{
    kvReleaseRef(font);
    kvFreeLines(lines);
    kvFreeLines(renderLines);
}

kvcClassInfo* kvcFrameText::GetClass() const
{
    return &Class;
}

void kvcFrameText::SetFont(kvcBaseTexture* newFont)
{
    kvAssignRef(font, newFont);
}

kvcTextureFont* kvcFrameText::Font() const
{
    // The class is tested on each call because the member can hold another kind of texture:
    // CopyFrom and CreateDeviceObjects store what they are given without asking for a font.
    return kvAs<kvcTextureFont>(font, kvClassTextureFont);
}

int32_t kvcFrameText::AddLine()
{
    // Reserve gives the new record's index without raising the count, which is done below once the
    // index is known to be valid.
    int32_t index = lines.Reserve(1);
    if (index < 0)
        return -1;
    lines.count = index + 1;
    lines[index].flags = kvLineHeld;
    return index;
}

int kvcFrameText::SetLineCharacters(int32_t line, const uint16_t* characters, int32_t count)
{
    if (line < 0 || line >= lines.count || count < 0)
        return -1;
    kvArray<uint16_t>& target = lines[line].characters;
    // The earlier glyphs are given up here, so they are gone even when Resize fails; the change
    // bit is then not set.
    target.count = 0;
    if (target.Resize(count) != 0)
        return -1;
    // With a count of 0 nothing is copied, so characters may be null. The held bit is left as it
    // was: a line from AddLine stays held until its flags are changed elsewhere.
    if (count > 0)
        std::memcpy(target.data, characters, size_t(count) * 2);
    lines[line].flags |= kvLineCharacters;
    return 0;
}

// The stored lines; every count is checked against what the chunk still holds.
int kvcFrameText::ReadLines(kvcStorage* storage)
{
    uint32_t count = 0;
    if (storage->Read(&count, 4) != 0 || count == 0)
        return 1;
    // A line takes at least 24 bytes, 4 for its glyph count and 20 for the tail. With 100 bytes
    // left at most 4 lines fit, so a count of 5 is refused before the present lines are touched.
    if (count > uint32_t(storage->ChunkBytesLeft() / (4 + kvLineTailBytes)) || kvResetLines(lines, int32_t(count)) != 0)
        return 1;
    for (int32_t i = 0; i < lines.count; ++i) {
        kvTextLine& line = lines[i];
        uint32_t characters = 0;
        storage->Read(&characters, 4);
        // The sum is made in 64 bits so that a huge glyph count cannot wrap. Three glyphs need 3 *
        // 2 + 20 = 26 bytes; a count that passes also fits the int32_t casts.
        if (int64_t(characters) * 2 + kvLineTailBytes > storage->ChunkBytesLeft() || line.characters.Resize(int32_t(characters)) != 0) {
            lines.count = i; // keep the complete lines only
            // With the count cut to i, kvFreeLines no longer visits this record, so its array is
            // freed here.
            line.characters.Free();
            break;
        }
        if (characters > 0)
            storage->Read(line.characters.data, int32_t(characters) * 2);
        storage->Read(&line.x, 4);
        storage->Read(&line.y, 4);
        storage->Read(&line.size, 4);
        storage->Read(&line.colour, 4);
        storage->Read(&line.flags, 4);
    }
    return 0;
}

int kvcFrameText::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("font"): {
        SetFont(kvAs<kvcBaseTexture>(storage->ReadReference(), kvClassTextureFont));
        return font ? 0 : 1;
    }
    case MakeTag("text"): return ReadLines(storage);
    default: return kvcFrame::ReadChunk(header, storage);
    }
}

void kvcFrameText::WriteChunks(kvcStorage* storage)
{
    kvcFrame::WriteChunks(storage);
    storage->WriteReference(font, MakeTag("font"));
    // ReadLines answers a count of 0 with 1, so a text without lines gets no chunk.
    if (lines.count == 0)
        return;
    uint32_t count = uint32_t(lines.count);
    // Opens the chunk that the appends below extend, in the order ReadLines expects. One line of 3
    // glyphs makes 4 + 4 + 6 + 20 = 34 bytes.
    storage->WriteChunk(&count, 4, MakeTag("text"));
    for (const kvTextLine& line : lines) {
        uint32_t characters = uint32_t(line.characters.count);
        storage->AppendChunkData(&characters, 4);
        storage->AppendChunkData(line.characters.data, line.characters.count * 2);
        storage->AppendChunkData(&line.x, 4);
        storage->AppendChunkData(&line.y, 4);
        storage->AppendChunkData(&line.size, 4);
        storage->AppendChunkData(&line.colour, 4);
        storage->AppendChunkData(&line.flags, 4);
    }
}

int kvcFrameText::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcFrame::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassFrameText))
        return -1;
    auto* text = static_cast<kvcFrameText*>(source);
    // Resetting the lines would free the very ones to be copied.
    if (text == this)
        return 0;
    SetFont(kvAs<kvcBaseTexture>(clone->MapObject(text->font), kvClassBaseTexture));
    if (kvResetLines(lines, text->lines.count) != 0)
        return -1;
    for (int32_t i = 0; i < lines.count; ++i) {
        const kvTextLine& from = text->lines[i];
        kvTextLine& to = lines[i];
        to.x = from.x;
        to.y = from.y;
        to.size = from.size;
        to.colour = from.colour;
        to.flags = from.flags;
        // A failed character copy does not stop the loop; the remaining lines are still copied and
        // the method ends with -1.
        result |= kvCopyArray(to.characters, from.characters);
    }
    return result != 0 ? -1 : 0;
}

void kvcFrameText::PrepareRender()
{
    // With equal counts the render records stay, so parts without a change bit keep their earlier
    // values. A failed reset leaves no render lines: the loop is skipped and the change bits wait
    // for the next hand-over.
    if (renderLines.count != lines.count && kvResetLines(renderLines, lines.count) != 0)
        renderLines.count = 0;
    for (int32_t i = 0; i < renderLines.count; ++i) {
        kvTextLine& line = lines[i];
        kvTextLine& drawn = renderLines[i];
        // Taken before the bits are cleared on the line, so the drawing can see what changed.
        // Flags of 0x0C, for example, pass on characters and position, while size and colour stay
        // as they were.
        drawn.flags = line.flags;
        line.flags &= ~kvLineChanges;
        if (drawn.flags & kvLineHeld)
            continue;
        if (drawn.flags & kvLineCharacters)
            kvCopyArray(drawn.characters, line.characters);
        if (drawn.flags & kvLinePosition) {
            drawn.x = line.x;
            drawn.y = line.y;
        }
        if (drawn.flags & kvLineSize)
            drawn.size = line.size;
        if (drawn.flags & kvLineColour)
            drawn.colour = line.colour;
    }
    kvcFrame::PrepareRender();
}

int kvcFrameText::CreateDeviceObjects(kvcReference*)
{
    if (!font)
        return 0;
    if (!kvCurrentGfx)
        return 3;
    SetFont(kvCurrentGfx->ShareTexture(font));
    kvcTextureFont* shared = Font();
    return shared ? shared->CreateDeviceObjects(nullptr) : -1;
}
