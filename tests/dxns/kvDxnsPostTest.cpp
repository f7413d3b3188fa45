// The post-process passes on the offscreen device: glow spreads light beyond bright
// things and leaves dark parts and the things themselves as they were; feedback keeps
// the previous frame's light, faded, where the new frame is darker, and only while its
// clock is inside its span.
#include "kvDxnsTestScene.h"

#include "kvcClock.h"
#include "kvcPostFeedback.h"
#include "kvcPostGlow.h"

namespace {

constexpr uint32_t kvWhite = 0xFFFFFF;

int Green(uint32_t pixel)
{
    return int((pixel >> 8) & 255);
}

class kvDxnsPostTest : public kvDxnsTest {
protected:
    // A black scene with a small white square (about 7 pixels wide) at x pixels from the
    // middle, seen by the camera.
    kvcObject* WhiteSquare(float x)
    {
        scene->background = 0xFF000000;
        if (scene->cameras.Count() == 0) {
            AddCamera(50);
            AddSun();
        }
        return AddObject(Quad(5), Material({1, 1, 1, 1}), kvNodeVisible, x * 100.0f / kvViewSize);
    }

    template <class T>
    T* AddPost(uint32_t id)
    {
        auto* post = kvAs<T>(CreateObject(id), id);
        scene->postProcesses.Append(post);
        return post;
    }
};

TEST_F(kvDxnsPostTest, GlowSpreadsBrightLightAndLeavesTheRest)
{
    WhiteSquare(0);
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    const uint32_t beside = Pixel(40, 32);
    ASSERT_EQ(Pixel(32, 32), kvWhite);
    ASSERT_EQ(beside, 0u);

    NewScene();
    WhiteSquare(0);
    auto* glow = AddPost<kvcPostGlow>(kvClassPostGlow);
    glow->threshold = 0.5f;
    glow->strength = 4;
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    EXPECT_EQ(Pixel(32, 32), kvWhite);
    EXPECT_GT(Green(Pixel(40, 32)), 20) << std::hex << Pixel(40, 32);
    EXPECT_GT(Green(Pixel(32, 24)), 20) << std::hex << Pixel(32, 24);
    // Symmetric about the square, fading with distance, nothing far away.
    EXPECT_NEAR(Green(Pixel(40, 32)), Green(Pixel(24, 32)), 24);
    EXPECT_GT(Green(Pixel(39, 32)), Green(Pixel(44, 32)));
    EXPECT_EQ(Pixel(4, 4), 0u);
    EXPECT_EQ(Pixel(60, 60), 0u);

    // Nothing exceeds a threshold of 1: the image stays as it was.
    glow->threshold = 1;
    DrawFrame();
    EXPECT_EQ(Pixel(40, 32), 0u);
    EXPECT_EQ(Pixel(32, 32), kvWhite);
}

TEST_F(kvDxnsPostTest, FeedbackKeepsTheLastFrameFadedWhileItsClockIsInItsSpan)
{
    kvcObject* square = WhiteSquare(-16);
    auto* feedback = AddPost<kvcPostFeedback>(kvClassPostFeedback);
    feedback->amount = 0.5f;
    feedback->zoom = 1;
    feedback->reduction = 1;
    kvcClock* clock = kvMakeClock(0, 100, 60, kvClockHold, kvClockHold); // a frame is a sixtieth of a second
    kvAssignRef(feedback->clock, clock);
    feedback->from = 10;
    feedback->till = 20;
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);

    auto frameAt = [&](float clockFrame, float x) {
        clock->currentFrame = clockFrame;
        square->local.m[12] = x * 100.0f / kvViewSize;
        DrawFrame();
    };
    // Outside the span: no trail.
    frameAt(5, -16);
    frameAt(6, 16);
    EXPECT_EQ(Pixel(16, 32), 0u);
    EXPECT_EQ(Pixel(48, 32), kvWhite);
    // Inside: the first frame only fills the kept image; the next shows it at half strength.
    frameAt(12, -16);
    frameAt(13, 16);
    EXPECT_NEAR(Green(Pixel(16, 32)), 127, 3);
    EXPECT_EQ(Pixel(48, 32), kvWhite);
    // A frame later the trail has halved again.
    frameAt(14, 48);
    EXPECT_NEAR(Green(Pixel(16, 32)), 63, 3);
    EXPECT_NEAR(Green(Pixel(48, 32)), 127, 3);
    // Past the span the trails are gone at once.
    frameAt(25, -16);
    EXPECT_EQ(Pixel(48, 32), 0u);
}

} // namespace
