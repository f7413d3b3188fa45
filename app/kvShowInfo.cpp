/*
 * Adds one text line to a scene and rewrites it with the song position, time and frame rate.
 * Attach borrows the font of a text frame already in the scene; without one, no line is made and
 * Show only keeps the frame rate average.
 */
#include "kvShowInfo.h"

#include "kvClassIds.h"
#include "kvClassTable.h"
#include "kvcFrameText.h"
#include "kvcScene.h"
#include "kvcTextureFont.h"

#include "XmReplayer.h"

#include <cstdio>

namespace {

// A white line over the top left corner of the picture, in front of everything.
constexpr uint32_t kvInfoColour = 0xFFFFFFFF;
constexpr float kvInfoSize = 0.3f;
constexpr kvFrameBounds kvInfoBounds = {0.02f, 0.03f, 0.99f, 1, 1, 0};

// The glyph index of a character in the font, its space when the font lacks it.
uint16_t kvGlyphOf(const kvcTextureFont& font, char c)
{
    // Index 0 stands in when the font has no space either.
    uint16_t space = 0;
    for (int32_t i = 0; i < font.characterSet.count; ++i) {
        if (font.characterSet[i] == uint16_t(uint8_t(c)))
            return uint16_t(i);
        if (font.characterSet[i] == ' ')
            space = uint16_t(i);
    }
    return space;
}

} // namespace

void kvShowInfo::Attach(kvcScene* scene)
{
    // Cleared first, so that an early return leaves no pointer to a line of the previous scene.
    frame = nullptr;
    kvcTextureFont* font = nullptr;
    for (int32_t i = 0; i < scene->frames.Count() && !font; ++i)
        if (auto* text = kvAs<kvcFrameText>(scene->frames[i], kvClassFrameText))
            font = text->Font();
    if (!font)
        return;
    auto* line = static_cast<kvcFrameText*>(CreateObject(kvClassFrameText));
    if (!line)
        return;
    // Holds the line during setup; if Append fails, the Release below gives it up.
    line->AddRef();
    line->SetName("SHOW INFO");
    line->SetFont(font);
    line->flags = kvFrameBlend | kvFrameBilinear | kvFrameAlignTop;
    line->bounds = kvInfoBounds;
    const int32_t index = line->AddLine();
    if (index >= 0 && scene->frames.Append(line) >= 0) {
        kvTextLine& l = line->lines[index];
        l.x = l.y = 0;
        l.size = kvInfoSize;
        l.colour = kvInfoColour;
        l.flags = kvLineChanges;
        frame = line;
        empty = true;
    }
    line->Release(); // the scene's reference keeps it
}

void kvShowInfo::SetText(const char* text)
{
    const kvcTextureFont* font = frame->Font();
    uint16_t glyphs[96];
    int32_t count = 0;
    // Text beyond 96 characters is cut off.
    for (; text[count] && count < 96; ++count)
        glyphs[count] = kvGlyphOf(*font, text[count]);
    frame->SetLineCharacters(0, glyphs, count);
}

void kvShowInfo::Show(bool shown, int position, int row, int64_t songFrame, float timeStep, bool paused,
                      bool looping)
{
    // Averaged even while hidden, so the rate is current once shown. The first step sets it
    // directly; after that, an average of 60 and a step of 0.02 s give 54 + 5 = 59. A zero step is
    // skipped, which avoids dividing by it.
    if (timeStep > 0)
        framesPerSecond = framesPerSecond > 0 ? 0.9f * framesPerSecond + 0.1f / timeStep : 1 / timeStep;
    if (!frame || (!shown && empty))
        return;
    // Hiding clears the text once; later hidden frames return above.
    empty = !shown;
    if (!shown) {
        SetText("");
        return;
    }
    // At 75.5 seconds tenths is 755, printed as 1:15.5.
    const int64_t tenths = songFrame * 10 / XmRate;
    char text[96];
    std::snprintf(text, sizeof text, "POS %02d  ROW %02d  %d:%02d.%d  %.0f FPS%s%s", position, row,
                  int(tenths / 600), int(tenths / 10 % 60), int(tenths % 10), double(framesPerSecond),
                  paused ? "  PAUSED" : "", looping ? "  LOOP" : "");
    SetText(text);
}
