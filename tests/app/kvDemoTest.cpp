// The demo's timeline on its embedded show, drawn offscreen: cuts on song jumps, the fade
// at the last position, the camera by the clock's frame.
#include "kvDemo.h"

#include "XmOutput.h"
#include "XmReplayer.h"
#include "kvClassTable.h"
#include "kvDesktop.h"
#include "kvPlatform.h"
#include "kvShowFiles.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrameText.h"
#include "kvcMesh.h"
#include "kvcObject.h"
#include "kvcScene.h"

#include "../music/XmTempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

struct kvDemoTimeline : ::testing::Test {
    kvDemo demo{Options(), kvEmbeddedShowData()};

    static kvDemoOptions Options()
    {
        kvDemoOptions options;
        options.offscreen = true;
        options.frames = -1; // Step runs until the test stops calling it
        options.sound = false;
        return options;
    }
    void SetUp() override
    {
        setenv("KV_WAVEOUT", "none", 1);
        ASSERT_EQ(demo.SetUp(), 0);
    }
    void TearDown() override { demo.ShutDown(); }

    kvcClock* Clock() const { return demo.Scene()->clocks[0]; }
    const char* ActiveCamera() const { return demo.Scene()->cameras[0]->GetName(); }
    float AmbientRed() const { return demo.Scene()->ambient.r; }
};

// The song time of the block being heard now (-1 before the song starts).
int32_t HeardMilliseconds()
{
    return XmBlockInfos ? XmBlockInfos[XmNextBlock.load()].elapsedMilliseconds : -1;
}

// KV_WAVEOUT=none stands for a machine without a sound device: the song still plays,
// silently, at real-time pace, so its cuts and fade come when they would with sound.
TEST_F(kvDemoTimeline, WithoutASoundDeviceTheSongStillAdvancesInRealTime)
{
    demo.StartFrames(); // starts the song
    const int64_t start = kvPlatformCounter();
    kvPlatformSleep(500);
    const int32_t heard = HeardMilliseconds();
    const double waited = double(kvPlatformCounter() - start) * 1000 / double(kvPlatformCounterFrequency());
    EXPECT_GE(heard, 300);
    EXPECT_LE(heard, waited + 200);
}

// Keys go in through the platform's input path; the song seeks on its output thread, and
// once the new position is heard the timeline stands where a play from the start has it:
// the embedded song never cuts before its restart, so the clock is at the song's time.
TEST_F(kvDemoTimeline, KeysSeekTheSongAndTheTimelineFollows)
{
    demo.StartFrames();
    kvSendKeyPress(kvKey::PageDown); // position 4
    kvSendKeyPress(kvKey::Right);    // 5
    bool heard = false;
    for (int i = 0; i < 300 && !heard; ++i) {
        ASSERT_TRUE(demo.Step());
        kvPlatformSleep(10);
        heard = XmGetPlayingPosition() == 5;
    }
    ASSERT_TRUE(heard) << "position 5 is heard within three seconds";
    ASSERT_TRUE(demo.Step());
    const double songSeconds = double(XmGetPlayingFrame()) / XmRate;
    // Loose: a frame drawn on a busy machine can take a second. Without following, the clock
    // would stand at the second or so the show has run.
    EXPECT_NEAR(Clock()->currentFrame, songSeconds * 30, 30 * 2.0);
    EXPECT_STREQ(ActiveCamera(), Clock()->currentFrame < 360 ? "NEW CAMERA 1" : "NEW CAMERA 2");

    // Space pauses the picture and the song: neither moves any more.
    kvSendKeyPress(kvKey::Space);
    ASSERT_TRUE(demo.Step());
    kvPlatformSleep(300);
    ASSERT_TRUE(demo.Step());
    const int64_t pausedAt = XmGetPlayingFrame();
    const float clockAt = Clock()->currentFrame;
    kvPlatformSleep(200);
    ASSERT_TRUE(demo.Step());
    EXPECT_EQ(XmGetPlayingFrame(), pausedAt);
    EXPECT_FLOAT_EQ(Clock()->currentFrame, clockAt);

    // F1 (or H) shows the on-screen line, a text frame in the show's own font; again hides it.
    const kvcFrameText* line = nullptr;
    for (int32_t i = 0; i < demo.Scene()->frames.Count(); ++i) {
        const char* name = demo.Scene()->frames[i]->GetName();
        if (name && std::string_view(name) == "SHOW INFO")
            line = static_cast<const kvcFrameText*>(demo.Scene()->frames[i]);
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->lines[0].characters.count, 0);
    kvSendKeyPress(kvKey::Info);
    ASSERT_TRUE(demo.Step());
    EXPECT_GT(line->lines[0].characters.count, 20);
    kvSendKeyPress(kvKey::Info);
    ASSERT_TRUE(demo.Step());
    EXPECT_EQ(line->lines[0].characters.count, 0);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Rewrites a watched file and lets the watch see it: the first poll notices the change,
// the second (the file having settled) reloads, and a frame is drawn. What the reload said.
std::string ChangeAndWatch(kvDemo& demo, const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFile(path, bytes);
    ::testing::internal::CaptureStderr();
    demo.WatchShow();
    demo.WatchShow();
    EXPECT_TRUE(demo.Step());
    return ::testing::internal::GetCapturedStderr();
}

// --watch: a scene or song file that does not load leaves the show running as it was and
// says why; one that loads replaces it, the song keeping its time.
TEST(kvDemoWatch, AReloadThatFailsKeepsTheOldShowAndOneThatLoadsReplacesIt)
{
    setenv("KV_WAVEOUT", "none", 1);
    kvShowData data = kvEmbeddedShowData();
    data.container.path = XmTempPath("watched.kv");
    data.song.path = XmTempPath("watched.xm");
    data.overlay.path.clear();
    const std::vector<uint8_t> container = data.container.bytes, song = data.song.bytes;
    WriteFile(data.container.path, container);
    WriteFile(data.song.path, song);
    kvDemoOptions options = kvDemoTimeline::Options();
    options.watch = true;
    kvDemo demo(options, data);
    ASSERT_EQ(demo.SetUp(), 0);
    demo.StartFrames();
    ASSERT_TRUE(demo.Step());
    kvcScene* const first = demo.Scene();
    XmSong* const firstSong = XmCurrentSong;

    EXPECT_NE(ChangeAndWatch(demo, data.container.path, {'-', 'K', 'V', '-', 1, 2}).find("the show goes on as it was"),
              std::string::npos);
    EXPECT_EQ(demo.Scene(), first);
    EXPECT_NE(ChangeAndWatch(demo, data.song.path, {'n', 'o', 't', ' ', 'x', 'm'}).find("the song goes on as it was"),
              std::string::npos);
    EXPECT_EQ(XmCurrentSong, firstSong);

    kvPlatformSleep(300);
    const int64_t heard = XmGetPlayingFrame();
    EXPECT_NE(ChangeAndWatch(demo, data.container.path, container).find("reloaded"), std::string::npos);
    EXPECT_NE(demo.Scene(), first);
    EXPECT_NE(ChangeAndWatch(demo, data.song.path, song).find("reloaded"), std::string::npos);
    EXPECT_NE(XmCurrentSong, firstSong);
    EXPECT_GE(XmGetPlayingFrame(), heard) << "the new song goes on from where the old one was";
    demo.ShutDown();
    std::remove(data.container.path.c_str());
    std::remove(data.song.path.c_str());
}

// One triangle of size `size` in the x-y plane, as the bytes of a glTF buffer file.
std::vector<uint8_t> TriangleBuffer(float size)
{
    const float corners[9] = {0, 0, 0, size, 0, 0, 0, size, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(corners);
    return std::vector<uint8_t>(bytes, bytes + sizeof corners);
}

std::vector<uint8_t> TriangleDocument(const std::string& buffer, const char* node)
{
    const std::string text = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
        "nodes": [{"name": ")" + std::string(node) + R"(", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "buffers": [{"uri": ")" + buffer + R"(", "byteLength": 36}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}]})";
    return std::vector<uint8_t>(text.begin(), text.end());
}

float TriangleRadius(kvcScene* scene, const char* node)
{
    auto* object = kvAs<kvcObject>(scene->FindNode(node), kvClassObject);
    return object && object->GetMesh() ? object->GetMesh()->sphere.radius : -1;
}

// --watch on a glTF scene imported at the start: a change to the document or to a file it
// names imports it again; one that does not import leaves the show as it was and says why.
TEST(kvDemoWatch, AnImportedSceneIsImportedAgainWhenItOrItsFilesChange)
{
    setenv("KV_WAVEOUT", "none", 1);
    const std::string gltf = XmTempPath("watched.gltf"), bin = XmTempPath("watched-triangle.bin");
    const std::string binName = bin.substr(bin.find_last_of('/') + 1);
    WriteFile(gltf, TriangleDocument(binName, "TRIANGLE"));
    WriteFile(bin, TriangleBuffer(1));
    kvDemoOptions options = kvDemoTimeline::Options();
    options.watch = true;
    options.showPath = gltf.c_str();
    kvShowData data = kvEmbeddedShowData();
    std::string error;
    ASSERT_TRUE(kvReadShowFiles(options, data, error)) << error;
    kvDemo demo(options, data);
    ASSERT_EQ(demo.SetUp(), 0);
    demo.StartFrames();
    ASSERT_TRUE(demo.Step());
    kvcScene* const first = demo.Scene();
    const float radius = TriangleRadius(first, "TRIANGLE");
    ASSERT_GT(radius, 0);

    // The buffer file alone changes: a smaller triangle.
    EXPECT_NE(ChangeAndWatch(demo, bin, TriangleBuffer(0.25f)).find("reloaded"), std::string::npos);
    ASSERT_NE(demo.Scene(), first);
    EXPECT_NEAR(TriangleRadius(demo.Scene(), "TRIANGLE"), radius / 4, radius / 100);

    kvcScene* const second = demo.Scene();
    const std::string refused = ChangeAndWatch(demo, gltf, {'{', '"', 'a'});
    EXPECT_NE(refused.find("reload: " + gltf + ": "), std::string::npos) << refused;
    EXPECT_NE(refused.find("the show goes on as it was"), std::string::npos) << refused;
    EXPECT_EQ(demo.Scene(), second);

    // The document names a buffer file that is not there yet: refused, and the show
    // reloads once the file appears.
    const std::string later = XmTempPath("watched-later.bin");
    const std::string laterName = later.substr(later.find_last_of('/') + 1);
    EXPECT_NE(ChangeAndWatch(demo, gltf, TriangleDocument(laterName, "MOVED")).find("is missing"), std::string::npos);
    EXPECT_EQ(demo.Scene(), second);
    EXPECT_NE(ChangeAndWatch(demo, later, TriangleBuffer(1)).find("reloaded"), std::string::npos);
    EXPECT_NEAR(TriangleRadius(demo.Scene(), "MOVED"), radius, radius / 100);

    demo.ShutDown();
    for (const std::string& path : {gltf, bin, later})
        std::remove(path.c_str());
}

TEST_F(kvDemoTimeline, SmallStepsOfThePositionNeverCut)
{
    for (int position : {0, 1, 2, 3})
        demo.Timeline().Advance(position, 1.0f);
    EXPECT_FLOAT_EQ(Clock()->currentFrame, 4 * 30);
}

TEST_F(kvDemoTimeline, AJumpRestartsTheClockAndTheFirstCamera)
{
    demo.Timeline().Advance(0, 0.0f);
    for (int position = 1; position <= 10; ++position)
        demo.Timeline().Advance(position, 2.0f);
    EXPECT_STREQ(ActiveCamera(), "NEW CAMERA 2");
    demo.Timeline().Advance(0, 0.0f);
    EXPECT_FLOAT_EQ(Clock()->currentFrame, 0);
    EXPECT_FLOAT_EQ(Clock()->elapsedSeconds, 0);
    EXPECT_STREQ(ActiveCamera(), "NEW CAMERA 1");
}

TEST_F(kvDemoTimeline, TheLastPositionFadesToBlackUntilTheNextCut)
{
    demo.Timeline().Advance(10, 0.0f); // a jump from 0: cut at once
    demo.Timeline().Advance(11, 0.125f);
    demo.Timeline().Advance(11, 0.125f);
    EXPECT_FLOAT_EQ(AmbientRed(), 0.5f);
    EXPECT_FLOAT_EQ(demo.Scene()->ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(demo.Scene()->ambient.a, 1.0f);
    // The signature in the lower bar is not lit: it fades with the light.
    kvcFrameText* signature = nullptr;
    for (kvcFrame* frame : demo.Scene()->frames)
        if (frame->GetName() && std::strcmp(frame->GetName(), "SIGNATURE") == 0)
            signature = kvAs<kvcFrameText>(frame, kvClassFrameText);
    ASSERT_NE(signature, nullptr);
    const uint32_t lit = 0x70B0B8D0;
    EXPECT_EQ(signature->lines[0].colour, 0x38585C68u); // every component halved
    demo.Timeline().Advance(11, 1.0f);
    EXPECT_FLOAT_EQ(AmbientRed(), 0.0f);
    EXPECT_EQ(signature->lines[0].colour, 0u);
    EXPECT_TRUE(signature->lines[0].flags & kvLineColour);
    demo.Timeline().Advance(0, 0.0f);
    EXPECT_FLOAT_EQ(AmbientRed(), 1.0f);
    EXPECT_EQ(signature->lines[0].colour, lit);
}

TEST_F(kvDemoTimeline, TheSecondCameraTakesOverAtFrame360)
{
    // The camera is chosen before the clock advances: by the frame the previous pass reached.
    demo.Timeline().Advance(0, 359.9f / 30);
    demo.Timeline().Advance(0, 0.0f);
    EXPECT_STREQ(ActiveCamera(), "NEW CAMERA 1");
    demo.Timeline().Advance(0, 0.1f / 30);
    demo.Timeline().Advance(0, 0.0f);
    EXPECT_STREQ(ActiveCamera(), "NEW CAMERA 2");
    EXPECT_EQ(demo.Scene()->cameras.Count(), 1);
}

TEST_F(kvDemoTimeline, TheAnimationHoldsItsLastFrame)
{
    demo.Timeline().Advance(0, 60.0f);
    EXPECT_FLOAT_EQ(Clock()->currentFrame, 1500);
}

TEST(kvDemoDisplay, BothCamerasTakeTheAspectRatioOfTheMode)
{
    setenv("KV_WAVEOUT", "none", 1);
    struct {
        int32_t width, height;
    } const modes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& mode : modes) {
        kvDemoOptions options = kvDemoTimeline::Options();
        options.modeWidth = mode.width;
        options.modeHeight = mode.height;
        kvDemo demo(options, kvEmbeddedShowData());
        ASSERT_EQ(demo.SetUp(), 0) << mode.width;
        for (const char* name : {"NEW CAMERA 1", "NEW CAMERA 2"}) {
            auto* camera = kvAs<kvcCamera>(demo.Scene()->FindNode(name), kvClassCamera);
            ASSERT_TRUE(camera) << name;
            EXPECT_FLOAT_EQ(camera->ratio, float(mode.width) / float(mode.height)) << name << " " << mode.width;
        }
        demo.ShutDown();
    }
}

} // namespace
