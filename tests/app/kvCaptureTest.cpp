// A capture of the show, end to end, at a low rate and size: one pass of the song and a
// little past its restart. Its sound against the song's own render, its frames at the fade
// and just after the restart, a second capture against the first, and a video's streams.
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"
#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"
#include "kvFrameSource.h"
#include "kvPngFile.h"
#include "kvProcess.h"

#include "XmMixer.h"
#include "XmOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

namespace {

constexpr int32_t kvFps = 5;
constexpr int32_t kvSamplesPerFrame = 44100 / kvFps;

struct kvPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// CTest runs each case in a process of its own, several at once: each process captures
// into folders of its own.
std::string TempPath(const char* name)
{
    static const std::string run = std::to_string(std::random_device{}());
    return ::testing::TempDir() + "kv_capture_" + run + "_" + name;
}

int Capture(const std::string& output, double seconds, int32_t width = 160, int32_t height = 90)
{
    std::filesystem::remove_all(output);
    kvDemoOptions options;
    options.capturePath = output.c_str();
    options.captureFps = kvFps;
    options.captureSeconds = seconds;
    options.modeWidth = width;
    options.modeHeight = height;
    return kvDemo::Run(options, kvEmbeddedShowData());
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string FramePath(const std::string& folder, int32_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06d.png", int(frame));
    return folder + name;
}

kvPicture ReadFrame(const std::string& folder, int32_t frame)
{
    kvPicture picture;
    EXPECT_TRUE(kvReadPng(FramePath(folder, frame).c_str(), picture.width, picture.height, picture.rgba)) << frame;
    return picture;
}

// Mean absolute difference of the colour values, 0..255.
double MeanDifference(const kvPicture& a, const kvPicture& b)
{
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3)
            sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / (double(a.rgba.size()) * 3 / 4);
}

double MeanLevel(const kvPicture& picture)
{
    double sum = 0;
    for (size_t i = 0; i < picture.rgba.size(); ++i)
        if (i % 4 != 3)
            sum += picture.rgba[i];
    return picture.rgba.empty() ? 0 : sum / (double(picture.rgba.size()) * 3 / 4);
}

// The song as the player renders it without a device, block by block, with the block at
// which it first reaches the fading position and the one at which it is back at position 0.
struct kvSongRender {
    std::vector<int16_t> pcm; // stereo frames
    int64_t fadeSample = -1;
    int64_t restartSample = -1;
};

kvSongRender RenderSong(int64_t frames)
{
    kvSongRender render;
    XmInstallMemoryStream(kvSongModule, int32_t(kvSongModule_size));
    XmCurrentSong = XmLoad();
    EXPECT_TRUE(XmStartRender());
    bool left = false;
    for (int64_t block = 0; block * XmBlockFrames < frames; ++block) {
        const int32_t next = XmNextBlock.load();
        XmRenderBlock();
        const int16_t* samples = XmOutputRing + size_t(next) * size_t(XmBlockFrames) * 2;
        render.pcm.insert(render.pcm.end(), samples, samples + XmBlockFrames * 2);
        const int position = XmBlockInfos[next].position;
        if (position == kvFadePosition && render.fadeSample < 0)
            render.fadeSample = block * XmBlockFrames;
        if (left && position == 0 && render.restartSample < 0)
            render.restartSample = block * XmBlockFrames;
        left = left || position != 0;
    }
    XmStop();
    XmFree(XmCurrentSong);
    XmCurrentSong = nullptr;
    return render;
}

// The first frame whose start (n * 44100 / fps samples) has reached the sample.
int32_t FrameAt(int64_t sample)
{
    return int32_t((sample + kvSamplesPerFrame - 1) / kvSamplesPerFrame);
}

class kvCaptureOfTheShow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        XmInstallMemoryStream(kvSongModule, int32_t(kvSongModule_size));
        XmCurrentSong = XmLoad();
        passFrames = kvSongPassFrames(kvFps);
        XmFree(XmCurrentSong);
        XmCurrentSong = nullptr;
        // One pass and two seconds past the restart.
        frames = passFrames + 2 * kvFps;
        captured = Capture(folder, double(frames) / kvFps);
        song = RenderSong(int64_t(frames) * kvSamplesPerFrame);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(TempPath("again"));
    }
    void SetUp() override
    {
        ASSERT_GT(passFrames, 0);
        ASSERT_EQ(captured, 0);
    }

    static inline const std::string folder = TempPath("pass");
    static inline int32_t passFrames = -1;
    static inline int32_t frames = 0;
    static inline int captured = -1;
    static inline kvSongRender song;
};

TEST_F(kvCaptureOfTheShow, TheSoundIsSampleForSampleWhatTheSongRendersTo)
{
    const std::vector<uint8_t> wav = ReadBytes(folder + "/sound.wav");
    ASSERT_GE(wav.size(), 44u);
    // Exactly one frame's samples per frame, 16-bit stereo.
    ASSERT_EQ(wav.size() - 44, size_t(frames) * kvSamplesPerFrame * 4);
    ASSERT_GE(song.pcm.size() * 2, wav.size() - 44);
    size_t differing = 0;
    for (size_t i = 0; i < (wav.size() - 44) / 2; ++i)
        differing += int16_t(wav[44 + 2 * i] | wav[45 + 2 * i] << 8) != song.pcm[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(kvCaptureOfTheShow, OnePassEndsAtTheSongsRestart)
{
    ASSERT_GT(song.restartSample, 0);
    EXPECT_EQ(passFrames, FrameAt(song.restartSample));
    // Every frame of the capture was written, and none more.
    EXPECT_TRUE(std::ifstream(FramePath(folder, frames - 1)).good());
    EXPECT_FALSE(std::ifstream(FramePath(folder, frames)).good());
}

TEST_F(kvCaptureOfTheShow, JustAfterTheRestartTheFirstCameraIsBackAtItsStart)
{
    // The restart frame sets the clock to 0 and advances it one step, as frame 1 did.
    const kvPicture restart = ReadFrame(folder, passFrames);
    EXPECT_EQ(MeanDifference(restart, ReadFrame(folder, 1)), 0);
    EXPECT_EQ(MeanDifference(ReadFrame(folder, passFrames + kvFps), ReadFrame(folder, kvFps + 1)), 0);
    EXPECT_GT(MeanDifference(restart, ReadFrame(folder, passFrames - 1)), 5);
}

TEST_F(kvCaptureOfTheShow, InsideTheLastPositionTheShowDarkens)
{
    // By then the animation holds its last frame, so only the light changes the picture.
    ASSERT_GT(song.fadeSample, 0);
    const int32_t fade = FrameAt(song.fadeSample);
    const kvPicture before = ReadFrame(folder, fade - 1);
    EXPECT_EQ(MeanDifference(before, ReadFrame(folder, fade - 2)), 0);
    // Half a second in, the ambient light is black and stays so until the restart: the
    // sides that only the ambient light reached go dark. The first frame is on its way.
    const kvPicture faded = ReadFrame(folder, fade + kvFps * 6 / 10);
    EXPECT_LT(MeanLevel(faded), MeanLevel(before) - 2) << MeanLevel(before) << " " << MeanLevel(faded);
    EXPECT_LT(MeanLevel(ReadFrame(folder, fade)), MeanLevel(before));
    EXPECT_GT(MeanLevel(ReadFrame(folder, fade)), MeanLevel(faded));
    EXPECT_EQ(MeanDifference(ReadFrame(folder, passFrames - 1), faded), 0);
}

TEST_F(kvCaptureOfTheShow, ASecondCaptureIsIdentical)
{
    const std::string again = TempPath("again");
    ASSERT_EQ(Capture(again, 3.0), 0);
    for (int32_t frame = 0; frame < 3 * kvFps; ++frame)
        ASSERT_EQ(ReadBytes(FramePath(again, frame)), ReadBytes(FramePath(folder, frame))) << frame;
    const std::vector<uint8_t> first = ReadBytes(folder + "/sound.wav");
    const std::vector<uint8_t> second = ReadBytes(again + "/sound.wav");
    ASSERT_EQ(second.size(), 44 + size_t(3 * 44100) * 4);
    EXPECT_TRUE(std::equal(second.begin() + 44, second.end(), first.begin() + 44));
}

TEST(kvCaptureVideo, HasH264AndAacStreamsOfTheCapturedLength)
{
    if (!kvProcessFindProgram("ffprobe"))
        GTEST_SKIP() << "no ffmpeg here";
    // An odd size: H.264 needs even sides, so the encoder pads one line of each.
    const std::string video = TempPath("video.mp4");
    ASSERT_EQ(Capture(video, 2.0, 161, 91), 0);
    const std::string report = TempPath("video.txt");
    const std::string command = "ffprobe -v error -show_entries stream=codec_name,width,height:format=duration -of "
                                "default=noprint_wrappers=1 " +
                                kvProcessQuote(video.c_str()) + " > " + kvProcessQuote(report.c_str());
    ASSERT_EQ(kvProcessRunCommand(command.c_str()), 0);
    const std::vector<uint8_t> bytes = ReadBytes(report);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("codec_name=h264\nwidth=162\nheight=92\n"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=aac\n"), std::string::npos) << text;
    const size_t duration = text.find("duration=");
    ASSERT_NE(duration, std::string::npos) << text;
    EXPECT_NEAR(std::stod(text.substr(duration + 9)), 2.0, 0.05) << text;
    // Only the video is left: the encoder's intermediate files are gone.
    EXPECT_FALSE(std::ifstream(video + ".video.mkv").good());
    EXPECT_FALSE(std::ifstream(video + ".sound.wav").good());
    std::remove(video.c_str());
    std::remove(report.c_str());
}

TEST(kvCaptureCounters, TheEngineCountsTheWorkItIssuesOnEveryTarget)
{
    kvD3D9Stats layerBefore;
    kvGetD3D9Stats(&layerBefore);
    const uint32_t drawsBefore = kvDxnsCounters.drawCalls.load();
    const uint32_t blocksBefore = kvDxnsCounters.stateBlocksRecorded.load();
    const uint32_t texturesBefore = kvDxnsCounters.textureUploads.load();
    const uint32_t buffersBefore = kvDxnsCounters.bufferUploads.load();
    const std::string still = TempPath("counted.png");
    ASSERT_EQ(Capture(still, 2.0), 0);
    std::remove(still.c_str());
    // At least the overlay picture every frame; the scene's subsets, textures and buffers once.
    const uint32_t draws = kvDxnsCounters.drawCalls.load() - drawsBefore;
    EXPECT_GT(draws, uint32_t(2 * kvFps));
    EXPECT_GT(kvDxnsCounters.stateBlocksRecorded.load(), blocksBefore);
    EXPECT_GT(kvDxnsCounters.textureUploads.load(), texturesBefore);
    EXPECT_GT(kvDxnsCounters.bufferUploads.load(), buffersBefore);
    // Where our OpenGL layer runs it sees every one of those draws.
    kvD3D9Stats layer;
    kvGetD3D9Stats(&layer);
    if (layer.drawCalls > 0) {
        EXPECT_EQ(layer.drawCalls - layerBefore.drawCalls, draws);
    }
}

TEST(kvCaptureSize, IsTheDefaultOrTheOneAskedForBySizeOrByModeIndex)
{
    // Mode 0 is the adapter's smallest (640x480 on our layer; Wine lists what its display has).
    struct {
        int32_t width, height, index; // index -1: not asked for
        int expectedWidth, expectedHeight; // 0: not the default size
    } const cases[] = {{0, 0, -1, kvCaptureWidth, kvCaptureHeight}, {0, 0, 0, 0, 0}, {321, 123, -1, 321, 123}};
    for (const auto& c : cases) {
        const std::string still = TempPath("size.png");
        kvDemoOptions options;
        options.capturePath = still.c_str();
        options.frames = 1;
        options.modeWidth = c.width;
        options.modeHeight = c.height;
        options.modeIndex = c.index < 0 ? 0 : c.index;
        options.modeIndexGiven = c.index >= 0;
        ASSERT_EQ(kvDemo::Run(options, kvEmbeddedShowData()), 0) << c.expectedWidth;
        kvPicture picture;
        ASSERT_TRUE(kvReadPng(still.c_str(), picture.width, picture.height, picture.rgba));
        if (c.expectedWidth > 0) {
            EXPECT_EQ(picture.width, c.expectedWidth);
            EXPECT_EQ(picture.height, c.expectedHeight);
        } else {
            EXPECT_GE(picture.width, 640);
            EXPECT_NE(picture.width * 10000 + picture.height, kvCaptureWidth * 10000 + kvCaptureHeight);
        }
        std::remove(still.c_str());
    }
}

TEST(kvCaptureVideo, WithoutFfmpegAVideoIsRefusedBeforeTheShow)
{
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    kvProcessSetEnvironment("PATH", "");
    const int result = Capture(TempPath("nowhere.mkv"), 1.0);
    kvProcessSetEnvironment("PATH", saved.c_str());
    EXPECT_NE(result, 0);
    EXPECT_FALSE(std::ifstream(TempPath("nowhere.mkv")).good());
}

} // namespace

namespace {

// Lost device: the layer's test hook makes the device lost at frame 10 for three tests of
// its cooperative level. Those frames are not drawn; then the scene's device objects are
// released, the device reset and the objects made again, and the show goes on where the
// song is: the last frame is the one a capture without the loss draws at that time.
TEST(kvLostDevice, IsResetAndTheShowGoesOnWhereTheSongIs)
{
    const std::string reference = TempPath("lost_reference"), lost = TempPath("lost");
    constexpr int32_t frames = 20, lostAt = 10, lostChecks = 3;
    ASSERT_EQ(Capture(reference, double(frames) / kvFps), 0);

    std::filesystem::remove_all(lost);
    kvDemoOptions options;
    options.capturePath = lost.c_str();
    options.captureFps = kvFps;
    options.frames = frames;
    options.modeWidth = 160;
    options.modeHeight = 90;
    kvDemo demo(options, kvEmbeddedShowData());
    ASSERT_EQ(demo.SetUp(), 0);
    demo.StartFrames();
    bool supported = true;
    for (int32_t frame = 0; demo.Step(); ++frame)
        if (frame + 1 == lostAt)
            supported = kvD3D9LoseDevice(kvDxnsDevice(), lostChecks);
    const int32_t resets = kvDxnsGfx()->deviceResets;
    EXPECT_EQ(demo.FinishFrames(), 0);
    demo.ShutDown();
    if (!supported)
        GTEST_SKIP() << "the platform's own Direct3D cannot be made lost on request";

    EXPECT_EQ(resets, 1);
    const int32_t drawn = frames - lostChecks;
    EXPECT_TRUE(std::filesystem::exists(FramePath(lost, drawn - 1)));
    EXPECT_FALSE(std::filesystem::exists(FramePath(lost, drawn)));
    EXPECT_LT(MeanDifference(ReadFrame(lost, drawn - 1), ReadFrame(reference, frames - 1)), 0.5);
    if (!HasFailure()) {
        std::filesystem::remove_all(reference);
        std::filesystem::remove_all(lost);
    }
}

} // namespace
