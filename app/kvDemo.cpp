#include "kvDemo.h"

#include "kvClassTable.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDesktop.h"
#include "kvDirect3DClasses.h"
#include "kvSetupDialog.h"
#include "kvWaveOut.h"
#include "kvcBaseTimer.h"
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

// Shows the setup dialog over the modes; on OK, index and sound take the user's choice.
kvSetupResult AskSetup(const std::vector<kvModeSize>& modes, int32_t& index, bool& sound)
{
    std::vector<std::string> items;
    char text[32];
    for (const kvModeSize& mode : modes) {
        std::snprintf(text, sizeof text, "%dx%dx32", mode.width, mode.height);
        items.emplace_back(text);
    }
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

void kvDemo::ShowError(const char* text) const
{
    std::fprintf(stderr, "%s: %s\n", kvCaption, text);
    // A scripted run (a fixed frame count or offscreen) has nobody to click a box away.
    if (options.frames < 0 && !options.offscreen)
        kvMessageBox(text, kvCaption);
}

int kvDemo::ChooseDisplay()
{
    std::vector<kvModeSize> modes;
    if (!ListDisplayModes(modes)) {
        ShowError("D3D error");
        return -1;
    }
    if (options.listModes) {
        for (const kvModeSize& mode : modes)
            std::printf("%dx%dx32\n", mode.width, mode.height);
        return -1;
    }
    int32_t index = options.modeIndex;
    if (options.modeWidth > 0) {
        auto found = std::find(modes.begin(), modes.end(), kvModeSize{options.modeWidth, options.modeHeight});
        index = found == modes.end() ? -1 : int32_t(found - modes.begin());
    }
    // Nobody to ask without a display: the defaults stand.
    if (options.dialog && AskSetup(modes, index, options.sound) == kvSetupResult::Cancelled) {
        cancelled = true;
        return -1;
    }
    if (index < 0 || index >= int32_t(modes.size())) {
        std::fprintf(stderr, "glimmerdrop: no such display mode (see --list-modes)\n");
        return -1;
    }

    // Full screen (or a window) of the chosen size, waiting for the vertical retrace;
    // mixed vertex processing on a multithreaded device.
    kvDisplaySettings settings = {options.windowed ? 2 : 3, modes[size_t(index)].width, modes[size_t(index)].height,
                                  0x84, nullptr, kvCaption};
    registered = true;
    if (RegisterDirect3DClasses(settings) != 0) {
        ShowError("D3D error");
        return -1;
    }
    // Sound off: the song still plays, silently, so that its cuts still happen.
    if (!options.sound)
        XmSetMute();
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
    if (options.offscreen)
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
    const kvRect& viewport = kvCurrentGfx->viewport;
    float ratio = (viewport.right - viewport.left) / (viewport.bottom - viewport.top);
    for (kvcCamera* camera : {camera1, camera2})
        if (camera && std::isfinite(ratio))
            camera->ratio = ratio;

    XmCurrentSong = XmLoad();
    kvShowCursor(false);
    return 0;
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

void kvDemo::FrameLoop()
{
    kvAssignRef(timer, Create<kvcBaseTimer>(kvClassWin32Timer));
    // Without a sound device the song plays silently at real-time pace, so that the cuts
    // and the fade still follow it.
    kvWaveOutFallBackToSilence(true);
    XmStart();
    if (options.sound && *kvWaveOutFailure())
        std::fprintf(stderr, "%s: %s; the show runs without sound\n", kvCaption, kvWaveOutFailure());
    timer->Start();
    previousPosition = 0;
    int32_t frame = 0;
    float seconds = 0;
    for (; options.frames < 0 || frame < options.frames; ++frame) {
        if (kvEscapePressed())
            break;
        timer->Tick();
        seconds += timer->delta;
        AdvanceTimeline(XmGetPlayingPosition(), timer->delta);
        kvCurrentGfx->RenderScene(scene, nullptr);
    }
    if (options.stats)
        PrintStats(frame, seconds);
}

void kvDemo::PrintStats(int32_t frames, float seconds) const
{
    kvCurrentGfx->WaitIdle();
    kvD3D9Stats d3d9;
    kvGetD3D9Stats(&d3d9);
    const kvcClock* clock = scene->clocks[0];
    std::printf("frames %d in %.2f s (%.1f per second), animation frame %.1f, song position %d\n", frames,
                double(seconds), seconds > 0 ? double(frames / seconds) : 0.0, double(clock->currentFrame),
                int(XmGetPlayingPosition()));
    std::printf("device frames %d, draw calls %u, programs built %u, texture uploads %u, buffer uploads %u\n",
                kvCurrentGfx->frameCount, d3d9.drawCalls, d3d9.programsBuilt, d3d9.textureUploads,
                d3d9.bufferUploads);
}

void kvDemo::ShutDown()
{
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
    kvReleaseRef(timer);
}
