#include "kvDemo.h"

#include "kvCaptureWriter.h"
#include "kvClassTable.h"
#include "kvConsole.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDesktop.h"
#include "kvDirect3DClasses.h"
#include "kvDxnsStats.h"
#include "kvFrameReadBack.h"
#include "kvFrameSource.h"
#include "kvPlatform.h"
#include "kvSetupDialog.h"
#include "kvWaveOut.h"
#include "kvcBitmap.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcDxnsGfx.h"
#include "kvcFileMem.h"
#include "kvcFramePicture.h"
#include "kvcScene.h"
#include "kvcStorage.h"
#include "kvcTexture.h"

#include "XmOutput.h"
#include "XmSong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;
extern const unsigned char kvOverlayImage[];
extern const uint32_t kvOverlayImage_size;
extern const unsigned char kvSongModule[];
extern const uint32_t kvSongModule_size;

static const char kvCaption[] = "Quorvex Glimmerdrop";

namespace {

struct kvModeSize {
    int32_t width, height;
    bool operator<(const kvModeSize& other) const
    {
        return width != other.width ? width < other.width : height < other.height;
    }
    bool operator==(const kvModeSize& other) const = default;
};

// The adapter's modes the show offers: at least 640 wide, 32-bit, never 640 x 400, each
// size once (refresh rates fold together), smallest first. False without Direct3D.
bool ListDisplayModes(std::vector<kvModeSize>& modes)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        return false;
    UINT count = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        if (direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode) != D3D_OK)
            continue;
        bool format = mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_A8R8G8B8;
        if (mode.Width >= 640 && format && !(mode.Width == 640 && mode.Height == 400))
            modes.push_back({int32_t(mode.Width), int32_t(mode.Height)});
    }
    direct3d->Release();
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return true;
}

// A mode as --list-modes prints it ("800x600x32").
std::string kvModeText(const kvModeSize& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x32";
}

// The modes as --list-modes prints them, one a line.
std::string kvModeLines(const std::vector<kvModeSize>& modes)
{
    std::string lines;
    for (const kvModeSize& mode : modes)
        lines += kvModeText(mode) + "\n";
    return lines;
}

// Shows the setup dialog over the modes; on OK, index and sound take the user's choice.
kvSetupResult AskSetup(const std::vector<kvModeSize>& modes, int32_t& index, bool& sound)
{
    std::vector<std::string> items;
    for (const kvModeSize& mode : modes)
        items.push_back(kvModeText(mode));
    kvSetupChoice choice;
    choice.modeIndex = index;
    choice.sound = sound;
    kvSetupResult result = kvRunSetupDialog(items, choice);
    if (result == kvSetupResult::Chosen) {
        index = choice.modeIndex;
        sound = choice.sound;
    }
    return result;
}

template <class T>
T* Create(uint32_t id)
{
    return static_cast<T*>(CreateObject(id));
}

// The camera of that name, or null when the scene has none (or the node is no camera).
kvcCamera* FindCamera(kvcScene* scene, const char* name)
{
    return kvAs<kvcCamera>(scene->FindNode(name), kvClassCamera);
}

} // namespace

std::string kvDisplayModeList()
{
    std::vector<kvModeSize> modes;
    return ListDisplayModes(modes) ? kvModeLines(modes) : std::string();
}

kvDemo::kvDemo(const kvDemoOptions& options) : options(options) {}

kvDemo::~kvDemo() = default;

void kvDemo::ShowError(const char* text) const
{
    std::fprintf(stderr, "%s: %s\n", kvCaption, text);
    // A scripted run (a fixed frame count, offscreen, a capture) has nobody to click a box away.
    if (options.frames < 0 && !options.offscreen && !options.capturePath)
        kvMessageBox(text, kvCaption);
}

int kvDemo::ChooseCaptureSize(int32_t& width, int32_t& height)
{
    width = options.modeWidth > 0 ? options.modeWidth : kvCaptureWidth;
    height = options.modeWidth > 0 ? options.modeHeight : kvCaptureHeight;
    if (options.modeWidth > 0 || !options.modeIndexGiven)
        return 0;
    // An index names a display mode; a capture draws any size, so only that size counts.
    std::vector<kvModeSize> modes;
    if (!ListDisplayModes(modes) || options.modeIndex >= int32_t(modes.size())) {
        std::fprintf(stderr, "%s: no display mode %d; give the capture's size as WxH\n", options.program,
                     int(options.modeIndex));
        return -1;
    }
    width = modes[size_t(options.modeIndex)].width;
    height = modes[size_t(options.modeIndex)].height;
    return 0;
}

int kvDemo::ChooseDisplay()
{
    const char* hint = options.offscreen ? "" : " (without a display, try --offscreen or --capture OUT)";
    kvDisplaySettings settings = {kvDisplayFullScreen | kvDisplayWaitForRetrace, 0, 0,
                                  D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, nullptr, kvCaption};
    if (options.capturePath) {
        // Offscreen in a window record of the capture's size, as fast as it draws.
        settings.flags = 0;
        if (ChooseCaptureSize(settings.width, settings.height) != 0 ||
            OpenCapture(settings.width, settings.height) != 0)
            return -1;
    } else {
        std::vector<kvModeSize> modes;
        if (!ListDisplayModes(modes)) {
            ShowError("D3D error");
            std::fprintf(stderr, "%s: Direct3D is not available%s\n", options.program, hint);
            return -1;
        }
        if (options.listModes) {
            std::fputs(kvModeLines(modes).c_str(), stdout);
            return kvSetUpDone;
        }
        int32_t index = options.modeIndex;
        if (options.modeWidth > 0) {
            auto found = std::find(modes.begin(), modes.end(), kvModeSize{options.modeWidth, options.modeHeight});
            index = found == modes.end() ? -1 : int32_t(found - modes.begin());
        }
        // Nobody to ask without a display: the defaults stand.
        if (options.dialog && AskSetup(modes, index, options.sound) == kvSetupResult::Cancelled)
            return kvSetUpDone;
        // A window may have any size, whatever modes the display has.
        const bool anySize = options.windowed && options.modeWidth > 0;
        if (!anySize && (index < 0 || index >= int32_t(modes.size()))) {
            std::string valid;
            for (size_t i = 0; i < modes.size(); ++i)
                valid += (i ? ", " : "") + std::to_string(i) + " = " + kvModeText(modes[i]);
            if (options.modeWidth > 0)
                std::fprintf(stderr, "%s: no display mode %dx%d; the modes are %s\n", options.program,
                             int(options.modeWidth), int(options.modeHeight), valid.c_str());
            else
                std::fprintf(stderr, "%s: no display mode %d; the modes are %s\n", options.program, int(index),
                             valid.c_str());
            return -1;
        }
        settings.width = anySize ? options.modeWidth : modes[size_t(index)].width;
        settings.height = anySize ? options.modeHeight : modes[size_t(index)].height;
        if (options.windowed)
            settings.flags = kvDisplayWaitForRetrace;
    }

    registered = true;
    if (RegisterDirect3DClasses(settings) != 0) {
        ShowError("D3D error");
        std::fprintf(stderr, "%s: no graphics device of %dx%d could be made%s\n", options.program,
                     int(settings.width), int(settings.height), hint);
        return -1;
    }
    // Sound off: the song still plays, silently, so that its cuts still happen.
    if (!options.sound && !options.capturePath)
        XmSetMute();
    return 0;
}

int kvDemo::OpenCapture(int32_t width, int32_t height)
{
    writer = std::make_unique<kvCaptureWriter>();
    if (!writer->Open(options.program, options.capturePath, width, height, options.captureFps))
        return -1;
    // The song advances through the capture back end, which writes what it plays.
    kvWaveOutSelect(kvWaveOutBackend::Capture, writer->SoundPath().c_str());
    readBack = std::make_unique<kvFrameReadBack>(*writer, width, height);
    return 0;
}

int kvDemo::BuildOverlay()
{
    // The picture's bitmap holds the embedded DDS file, decoded by its name's extension
    // when the texture is created on the device.
    auto* bitmap = Create<kvcBitmap>(kvClassBitmap);
    auto* texture = Create<kvcTexture>(kvClassTexture);
    auto* picture = Create<kvcFramePicture>(kvClassFramePicture);
    if (!bitmap || !texture || !picture)
        return -1;
    bitmap->AddRef();
    texture->AddRef();
    picture->AddRef();
    bitmap->SetName("overlay.dds");
    bitmap->bytes.AppendBytes(kvOverlayImage, int32_t(kvOverlayImage_size));
    bitmap->flags = kvBitmapEncoded;
    texture->SetBitmap(bitmap);
    texture->SetName("overlay");
    picture->SetTexture(texture);
    // The whole viewport at depth 0, filled (not sized by its texture), filtered and
    // blended over the scene.
    picture->bounds = {0, 0, 0, 1, 1, 0};
    picture->flags = (picture->flags & ~0x40u) | 0x20u | 0x01u;
    scene->frames.AddUnique(picture);
    picture->Release();
    texture->Release();
    bitmap->Release();
    return 0;
}

int kvDemo::SetUp()
{
    XmInstallMemoryStream(kvSongModule, int32_t(kvSongModule_size));
    if (int result = RegisterClasses(); result != 0)
        return result;
    if (options.offscreen || options.capturePath)
        kvSetOffscreenOutput(1, nullptr, nullptr);
    if (int result = ChooseDisplay(); result != 0)
        return result;

    auto* file = Create<kvcFileMem>(kvClassFileMem);
    auto* storage = Create<kvcStorage>(kvClassStorage);
    file->AddRef();
    storage->AddRef();
    kvcReference* root = nullptr;
    if (file->Open(kvShowContainer, int32_t(kvShowContainer_size)) == 0)
        root = storage->Load(file);
    // Only a scene with a clock can run the show; any other root is freed at once.
    if (root && IsKindOf(root->GetClass(), kvClassScene)) {
        kvAssignRef(scene, static_cast<kvcScene*>(root));
    } else if (root) {
        root->AddRef();
        root->Release();
    }
    storage->Release();
    file->Release();
    if (!scene || scene->clocks.Count() == 0) {
        ShowError("Scene error");
        return -1;
    }

    scene->ambient = {1, 1, 1, 1};
    if (BuildOverlay() != 0 || CreateDeviceObjectsLocked(scene, nullptr) != 0) {
        ShowError("Scene error");
        return -1;
    }
    // The animation stops on its last frame instead of looping.
    scene->clocks[0]->afterMode = kvClockHold;

    camera1 = FindCamera(scene, "NEW CAMERA 1");
    camera2 = FindCamera(scene, "NEW CAMERA 2");
    SetCameraRatios();

    XmCurrentSong = XmLoad();
    kvShowCursor(false);
    return 0;
}

void kvDemo::SetCameraRatios()
{
    // The viewport is set only when a frame is drawn; the device rectangle already has the
    // chosen mode's size (or the window's).
    const kvRect& rect = kvCurrentGfx->deviceRect;
    const float ratio = (rect.right - rect.left) / (rect.bottom - rect.top);
    for (kvcCamera* camera : {camera1, camera2})
        if (camera && std::isfinite(ratio) && ratio > 0)
            camera->ratio = ratio;
}

void kvDemo::RestartTimeline()
{
    kvcClock* clock = scene->clocks[0];
    clock->currentFrame = 0;
    clock->unwrappedFrame = 0;
    clock->WrapTime(clock->currentFrame);
    clock->elapsedSeconds = clock->currentFrame / clock->framesPerSecond;
    scene->ambient = {1, 1, 1, 1};
}

void kvDemo::AdvanceTimeline(int position, float timeStep)
{
    // The song jumped (it restarts at its end): the animation starts over with it.
    if (std::fabs(float(previousPosition) - float(position)) > 1)
        RestartTimeline();
    previousPosition = position;
    // The last position fades the scene's light to black in half a second.
    if (position == kvFadePosition) {
        float level = std::max(scene->ambient.r - 2 * timeStep, 0.0f);
        scene->ambient.r = scene->ambient.g = scene->ambient.b = level;
    }
    kvcCamera* active = scene->clocks[0]->currentFrame < kvSecondCameraFrame ? camera1 : camera2;
    scene->cameras.PopAll();
    if (active)
        scene->cameras.Append(active);
    scene->AdvanceClocks(timeStep);
    scene->UpdateTransforms();
}

void kvDemo::StartFrames()
{
    previousPosition = 0;
    frame = 0;
    if (writer) {
        int32_t limit = options.captureSeconds > 0 ? int32_t(std::lround(options.captureSeconds * options.captureFps))
                                                   : -1;
        if (options.frames >= 0)
            limit = limit < 0 ? options.frames : std::min(limit, options.frames);
        frameTotal = limit >= 0 ? limit : kvSongPassFrames(options.captureFps);
        source = std::make_unique<kvCaptureSource>(options.captureFps, limit);
        static_cast<kvcDxnsGfx*>(kvCurrentGfx)->frameReader = kvFrameReadBack::Read;
        static_cast<kvcDxnsGfx*>(kvCurrentGfx)->frameReaderUser = readBack.get();
    } else {
        source = std::make_unique<kvRealTimeSource>();
    }
    // Without a sound device the song plays silently at real-time pace, so that the cuts
    // and the fade still follow it (a capture has its own device, the WAV file).
    kvWaveOutFallBackToSilence(!writer);
    XmStart();
    if (!writer && options.sound && *kvWaveOutFailure())
        std::fprintf(stderr, "%s: %s; the show runs without sound\n", kvCaption, kvWaveOutFailure());
    source->Start();
    startCounter = progressCounter = kvPlatformCounter();
}

bool kvDemo::Step()
{
    kvFrameTime time = {0, 0};
    if ((options.frames >= 0 && frame >= options.frames) || !source->NextFrame(time))
        return false;
    AdvanceTimeline(time.position, time.step);
    kvCurrentGfx->RenderScene(scene, nullptr);
    source->FrameHandedOver();
    ++frame;
    ShowProgress(false);
    return true;
}

int kvDemo::FinishFrames()
{
    kvCurrentGfx->WaitIdle();
    const double wallSeconds = double(kvPlatformCounter() - startCounter) / double(kvPlatformCounterFrequency());
    int result = 0;
    if (writer) {
        ShowProgress(true);
        auto* gfx = static_cast<kvcDxnsGfx*>(kvCurrentGfx);
        gfx->frameReader = nullptr;
        gfx->frameReaderUser = nullptr;
        const bool readFailed = readBack->Failed();
        readBack.reset();
        // The sound back end closes its WAV file when the song stops.
        XmStop();
        if (readFailed)
            std::fprintf(stderr, "%s: the frames could not be read back from the device\n", options.program);
        result = writer->Close() && !readFailed ? 0 : -1;
        if (result == 0 && kvConsoleIsTerminal(stderr))
            std::fprintf(stderr, "%s: wrote %s\n", options.program, options.capturePath);
        writer.reset();
    }
    if (options.stats)
        PrintStats(wallSeconds);
    return result;
}

int kvDemo::Run(const kvDemoOptions& options)
{
    kvDemo demo(options);
    int result = demo.SetUp();
    if (result == 0)
        result = demo.FrameLoop();
    demo.ShutDown();
    return result;
}

int kvDemo::FrameLoop()
{
    StartFrames();
    while (Step()) {
    }
    return FinishFrames();
}

void kvDemo::ShowProgress(bool last)
{
    if (!writer || !kvConsoleIsTerminal(stderr))
        return;
    const int64_t now = kvPlatformCounter();
    const int64_t frequency = kvPlatformCounterFrequency();
    if (!last && now - progressCounter < frequency / 4)
        return;
    progressCounter = now;
    const double seconds = double(now - startCounter) / double(frequency);
    const double rate = seconds > 0 ? frame / seconds : 0;
    const int32_t total = std::max(frameTotal, frame);
    const double left = rate > 0 ? (total - frame) / rate : 0;
    std::fprintf(stderr, "\rcapture: frame %d/%d, %.1f frames per second, %.0f s left   %s", int(frame), int(total),
                 rate, left, last ? "\n" : "");
    std::fflush(stderr);
}

void kvDemo::PrintStats(double wallSeconds) const
{
    kvD3D9Stats d3d9;
    kvGetD3D9Stats(&d3d9);
    const kvcClock* clock = scene->clocks[0];
    std::printf("frames %d in %.2f s (%.1f per second), show time %.2f s, animation frame %.1f, song position %d\n",
                int(frame), wallSeconds, wallSeconds > 0 ? frame / wallSeconds : 0.0, source->ShowSeconds(),
                double(clock->currentFrame), int(XmGetPlayingPosition()));
    std::printf("device frames %d, draw calls %u, state blocks recorded %u, texture uploads %u, buffer uploads %u\n",
                kvCurrentGfx->frameCount, kvDxnsCounters.drawCalls.load(), kvDxnsCounters.stateBlocksRecorded.load(),
                kvDxnsCounters.textureUploads.load(), kvDxnsCounters.bufferUploads.load());
    // Our OpenGL layer says what the calls became; the system's Direct3D tells nothing.
    if (d3d9.drawCalls > 0)
        std::printf("OpenGL layer: programs built %u, draw calls %u, texture uploads %u, buffer uploads %u\n",
                    d3d9.programsBuilt, d3d9.drawCalls, d3d9.textureUploads, d3d9.bufferUploads);
    const XmOutputStats sound = XmGetOutputStats();
    std::printf("sound blocks rendered %u, late %u\n", sound.blocksRendered, sound.blocksLate);
}

void kvDemo::ShutDown()
{
    if (kvCurrentGfx)
        kvCurrentGfx->WaitIdle();
    readBack.reset();
    writer.reset();
    XmFree(XmCurrentSong);
    if (scene)
        ReleaseDeviceObjectsLocked(scene, 1);
    kvReleaseRef(scene);
    camera1 = camera2 = nullptr;
    while (kvShowCursor(true) <= 0) {
    }
    if (registered)
        UnregisterDirect3DClasses();
    FreeClassTable();
    source.reset();
    if (options.capturePath)
        kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
}
