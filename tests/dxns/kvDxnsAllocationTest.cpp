// Frames of a scene with every kind of drawable that animates between frames (a lit
// object, a line object whose segments move, a text line that moves and changes colour,
// a picture over it all) allocate nothing once the first frame has been drawn: on the
// main thread (transforms, render copies) nor on the render side (the Direct3D classes
// and the layer). What is counted: kvAllocationCount.h.
#include "kvAllocationCount.h"
#include "kvDxnsTestScene.h"
#include "kvSanitized.h"
#include "kvcDxnsFrameText.h"
#include "kvcDxnsLines.h"
#include "kvcDxnsTextureFont.h"
#include "kvcFramePicture.h"

namespace {

class kvDxnsAllocationTest : public kvDxnsTest {
protected:
    kvcDxnsLines* AddLines()
    {
        auto* lines = kvAddNodeOf<kvcDxnsLines>(kvClassLines, "LINES", scene);
        const kvLineSegment segments[2] = {{-40, 0, 0, 40, 0, 0, 0xFF00FF00}, {0, -40, 0, 0, 40, 0, 0xFFFF0000}};
        lines->AppendSegments(segments, 2);
        return lines;
    }
    kvcDxnsFrameText* AddText()
    {
        auto* font = static_cast<kvcDxnsTextureFont*>(CreateObject(kvClassTextureFont));
        font->SetBitmap(Bitmap(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF)));
        font->glyphs.Add({0, 0, 1, 1, 0, 0, 1, 1, 1});
        auto* text = static_cast<kvcDxnsFrameText*>(CreateObject(kvClassFrameText));
        text->SetFont(font);
        text->flags = kvFrameBlend | kvFrameBilinear;
        scene->frames.Append(text);
        const uint16_t characters[4] = {0, 0, 0, 0};
        text->SetLineCharacters(text->AddLine(), characters, 4);
        text->lines[0].size = 4;
        text->lines[0].flags |= kvLineCharacters | kvLinePosition | kvLineSize | kvLineColour;
        return text;
    }
    void AddPicture()
    {
        auto* picture = static_cast<kvcFramePicture*>(CreateObject(kvClassFramePicture));
        picture->SetTexture(Texture(Bitmap(2, 2, std::vector<uint32_t>(4, 0x80FFFFFF))));
        picture->flags = kvFrameBlend | kvFrameBilinear;
        picture->bounds = {0, 0, 0, 1, 1, 0};
        scene->frames.Append(picture);
    }
};

TEST_F(kvDxnsAllocationTest, AnimatedFramesAfterTheFirstAllocateNothing)
{
#ifdef KV_SANITIZED
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#endif
    AddCamera(50);
    AddSun();
    kvcObject* quad = AddObject(Quad(10), Material({1, 0, 0, 1}));
    kvcDxnsLines* lines = AddLines();
    kvcDxnsFrameText* text = AddText();
    AddPicture();
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();

    kvStartCountingAllocations();
    for (int frame = 0; frame < 200; ++frame) {
        const float t = float(frame) / 200;
        quad->local.m[12] = 10 * t;
        lines->blocks.next->segments[0].x1 = 40 - 20 * t;
        lines->flags |= kvLinesChanged;
        kvTextLine& line = text->lines[0];
        line.x = t;
        line.colour = 0xFF000000u | uint32_t(frame);
        line.flags |= kvLinePosition | kvLineColour;
        DrawFrame();
    }
    EXPECT_EQ(kvStopCountingAllocations(), 0) << "callers:" << kvCountedCallers();
    EXPECT_TRUE(lines->drawnFlags & kvNodeDrawn);
    EXPECT_TRUE(quad->drawnFlags & kvNodeDrawn);
}

} // namespace
