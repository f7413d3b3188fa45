#include "kvDemo.h"

#include "kvCapture.h"
#include "kvClassTable.h"
#include "kvCommandLine.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDesktop.h"
#include "kvDirect3DClasses.h"
#include "kvFrameLoop.h"
#include "kvFrameSource.h"
#include "kvGltfImporter.h"
#include "kvInterrupt.h"
#include "kvPlatform.h"
#include "kvShowFiles.h"
#include "kvShowScene.h"
#include "kvShowStats.h"
#include "kvSilentSong.h"
#include "kvWaveOut.h"
#include "kvcClock.h"
#include "kvDxnsDevice.h"
#include "kvcDxnsGfx.h"
#include "kvcScene.h"
#include "kvcStorage.h"

#include "XmOutput.h"
#include "XmReplayer.h"
#include "XmSeek.h"
#include "XmSong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

static const char kvCaption[] = "Quorvex Glimmerdrop";

// The rate at which the timeline replays itself from the song's start after a seek.
constexpr int32_t kvShowReplayFps = 60;

kvDemo::kvDemo(const kvDemoOptions& options, kvShowData show) : options(options), show(std::move(show)) {}

kvDemo::~kvDemo() = default;

void kvDemo::ShowError(const char* text, const std::string& cause) const
{
    std::fprintf(stderr, "%s: %s\n", kvCaption, text);
    if (!cause.empty())
        std::fprintf(stderr, "%s: %s\n", options.program, cause.c_str());
    // A scripted run (a fixed frame count, offscreen, a capture) has nobody to click a box away.
    if (options.frames < 0 && !options.offscreen && !options.capturePath)
        kvMessageBox((cause.empty() ? std::string(text) : std::string(text) + "\n" + cause).c_str(), kvCaption);
}

int kvDemo::ChooseDisplay()
{
    // Drawing offscreen (or capturing, which does) needs no display: only the show on the
    // screen is pointed at those.
    const bool offscreen = options.offscreen || options.capturePath;
    const char* hint = offscreen ? "" : " (without a display, try --offscreen or --capture OUT)";
    // A capture takes its time, so it asks for 4 samples unless told otherwise; the
    // real-time show as many as the platform affords.
    const int32_t antiAlias = options.antiAlias >= 0 ? options.antiAlias
                              : options.capturePath ? 4
                                                    : kvRealTimeMultisample();
    kvDisplaySettings settings = {kvDisplayFullScreen | kvDisplayWaitForRetrace, 0, 0, kvDeviceBehaviour, nullptr,
                                  kvCaption, antiAlias};
    if (options.capturePath) {
        // Offscreen in a window record of the capture's size, as fast as it draws.
        settings.flags = 0;
        capture = std::make_unique<kvCapture>(options);
        if (int result = kvChooseCaptureSize(options, settings.width, settings.height); result != 0)
            return result;
        if (!capture->Open(settings.width, settings.height))
            return -1;
        settings.width *= options.supersample;
        settings.height *= options.supersample;
    } else {
        std::vector<kvModeSize> modes;
        if (!kvListDisplayModes(modes)) {
            ShowError("D3D error", std::string("Direct3D is not available") + hint);
            return -1;
        }
        if (options.listModes) {
            std::fputs(kvModeLines(modes).c_str(), stdout);
            return kvSetUpDone;
        }
        if (int result = kvChooseDisplaySize(options, modes, settings.width, settings.height); result != 0)
            return result;
        if (options.windowed)
            settings.flags = kvDisplayWaitForRetrace;
    }

    registered = true;
    if (RegisterDirect3DClasses(settings) != 0) {
        ShowError("D3D error", "no graphics device of " + std::to_string(settings.width) + "x" +
                                   std::to_string(settings.height) + " could be made" + hint);
        return -1;
    }
    kvDxnsGfx()->pixelScale = options.capturePath ? options.supersample : 1;
    // Sound off: the song still plays, silently, so that its cuts still happen.
    if (!options.sound && !options.capturePath)
        XmSetMute();
    return 0;
}

int kvDemo::SetUp()
{
    // A show without a song plays silence, which never moves the timeline.
    if (!HasSong())
        silence = kvSilentSong();
    const std::vector<uint8_t>& song = HasSong() ? show.song.bytes : silence;
    XmInstallMemoryStream(song.data(), int32_t(song.size()));
    if (int result = RegisterClasses(); result != 0)
        return result;
    if (options.offscreen || options.capturePath)
        kvSetOffscreenOutput(1, nullptr, nullptr);
    if (int result = ChooseDisplay(); result != 0)
        return result;

    scene = kvLoadShowScene(show.container);
    if (!scene) {
        ShowError("Scene error");
        return -1;
    }
    scene->ambient = {1, 1, 1, 1};
    if (!capture)
        info.Attach(scene);
    if (kvAddOverlay(scene, show.overlay) != 0 || CreateDeviceObjectsLocked(scene, nullptr) != 0) {
        ShowError("Scene error");
        return -1;
    }
    // With a song the animation stops on its last frame and the song's return to its start
    // restarts it; without one the clock loops on its own.
    if (HasSong())
        scene->clocks[0]->afterMode = kvClockHold;

    // The viewport is set only when a frame is drawn; the device rectangle already has the
    // chosen mode's size (or the window's).
    timeline.Attach(scene, AspectRatio());

    if (!(XmCurrentSong = XmLoad())) {
        ShowError("Scene error");
        std::fprintf(stderr, "%s: the song %s is not an XM module it can play\n", options.program,
                     show.song.name.c_str());
        return -1;
    }
    // The embedded song plays by the rules it was composed against, a song of the user's
    // own by the trackers' rules it was made with.
    XmSetReplayRules(XmCurrentSong, XmChooseReplayRules(options.songPath == nullptr, false));
    if (int result = ChooseStart(); result != 0)
        return result;
    kvShowCursor(false);
    return 0;
}

float kvDemo::AspectRatio() const
{
    const kvRect& rect = kvCurrentGfx->deviceRect;
    return (rect.right - rect.left) / (rect.bottom - rect.top);
}

int kvDemo::ChooseStart()
{
    kvSongPoint point = capture ? options.from : options.start;
    if (!point.Given() && !capture && options.loopFirst >= 0)
        point = {options.loopFirst, 0, -1};
    if (!point.Given() || !XmCurrentSong)
        return 0;
    startFrame = kvSongPointFrame(point);
    if (startFrame < 0) {
        std::fprintf(stderr, "%s: the song never plays row %d of position %d\n", options.program, int(point.row),
                     int(point.position));
        return -1;
    }
    if (capture) {
        // The part starts with the first frame of the whole capture at or after that point.
        const int64_t fps = options.captureFps;
        firstFrame = int32_t((startFrame * fps + XmRate - 1) / XmRate);
        startFrame = int64_t(firstFrame) * XmRate / fps;
    }
    return 0;
}

bool kvDemo::HasSong() const
{
    return !show.song.bytes.empty();
}

int32_t kvDemo::ClockPassFrames() const
{
    const kvcClock& clock = *scene->clocks[0];
    const double seconds = (clock.end - clock.start) / clock.framesPerSecond;
    return std::max(1, int32_t(std::lround(seconds * options.captureFps)));
}

void kvDemo::StartFrames()
{
    frame = 0;
    const int32_t fps = capture ? options.captureFps : kvShowReplayFps;
    if (capture) {
        int32_t limit = capture->FrameLimit();
        // Without a song a capture lasts one pass of the clock.
        if (limit < 0 && !HasSong())
            limit = ClockPassFrames();
        const bool part = firstFrame > 0;
        const int32_t total = limit >= 0 ? limit : kvSongPassFrames(options.captureFps) - firstFrame;
        if (part)
            songMap.Build(int64_t(firstFrame + total) * XmRate / fps);
        source = std::make_unique<kvCaptureSource>(fps, limit, firstFrame, part ? &songMap : nullptr);
        capture->Attach(total);
    } else {
        songMap.Build(startFrame);
        control.Start(XmCurrentSong ? XmCurrentSong->songLength : 1, options.loopFirst, options.loopLast);
        XmSetLoop(options.loopFirst, options.loopLast);
        // Offscreen nobody can press Escape: without a frame count the show is one pass.
        source = std::make_unique<kvRealTimeSource>(options.offscreen && options.frames < 0);
        if (options.watch)
            watch.Start(show);
    }
    if (startFrame > 0)
        timeline.Replay(songMap, fps, capture ? firstFrame : startFrame * fps / XmRate);
    // Without a sound device the song plays silently at real-time pace, so that the cuts
    // and the fade still follow it (a capture has its own device, the WAV file).
    kvWaveOutFallBackToSilence(!capture);
    XmStart(startFrame);
    if (!capture && options.sound && *kvWaveOutFailure()) {
        std::fprintf(stderr, "%s: no sound device found; the show runs without sound\n", kvCaption);
        if (options.verbose)
            std::fprintf(stderr, "%s: %s\n", options.program, kvWaveOutFailure());
    }
    source->Start();
    startCounter = kvPlatformCounter();
}

bool kvDemo::Step()
{
    kvFrameTime time = {0, 0};
    if ((options.frames >= 0 && frame >= options.frames) || (capture && capture->Failed()) ||
        !source->NextFrame(time))
        return false;
    if (!capture) {
        if (options.watch && kvPlatformCounter() - watchCounter > kvPlatformCounterFrequency() / 2) {
            watchCounter = kvPlatformCounter();
            WatchShow();
        }
        control.TakeKeys();
        if (control.Jumped(time.songFrame, time.step))
            timeline.Replay(songMap, kvShowReplayFps, time.songFrame * kvShowReplayFps / XmRate);
        info.Show(control.InfoShown(), time.position, XmGetPlayingRow(), time.songFrame, time.step, control.Paused(),
                  control.Looping());
    }
    timeline.Advance(time.position, control.Paused() ? 0.0f : time.step);
    kvCurrentGfx->RenderScene(scene, nullptr);
    source->FrameHandedOver();
    ++frame;
    if (capture)
        capture->ShowProgress(frame, false);
    return true;
}

void kvDemo::WatchShow()
{
    if (const unsigned changed = watch.Poll())
        Reload(changed);
}

void kvDemo::Reload(unsigned changed)
{
    kvShowData next = show;
    std::string error;
    for (int i = 0; i < kvShowBlockCount; ++i)
        if ((changed & (1u << i)) && !ReadBlock(kvShowBlockBit(1u << i), next.*kvShowBlocks[i], error)) {
            std::fprintf(stderr, "%s: reload: %s; the show goes on as it was\n", options.program, error.c_str());
            return;
        }
    const int64_t heard = XmGetPlayingFrame();
    if ((changed & (kvShowContainerBit | kvShowOverlayBit)) && !ReplaceScene(next))
        return;
    if ((changed & kvShowSongBit) && !ReplaceSong(next, heard))
        next.song = show.song;
    show = std::move(next);
    XmInstallMemoryStream(show.song.bytes.data(), int32_t(show.song.bytes.size()));
    timeline.Replay(songMap, kvShowReplayFps, heard * kvShowReplayFps / XmRate);
    std::fprintf(stderr, "%s: reloaded the show at %.1f s of the song\n", options.program, double(heard) / XmRate);
}

bool kvDemo::ReadBlock(kvShowBlockBit bit, kvShowBlock& block, std::string& error)
{
    if (bit != kvShowContainerBit || !kvIsGltfName(block.path))
        return kvReadShowBlock(block, error);
    // Imported again as at the start, with the neutral classes, so that the container
    // stores what a fresh start's does.
    kvCurrentGfx->WaitIdle();
    kvSuspendDirect3DClasses();
    const bool imported = kvImportShowScene(options.program, block.path, block, error);
    const bool resumed = kvResumeDirect3DClasses() == 0;
    if (!resumed)
        error = "the Direct3D classes cannot be installed again";
    // Whatever came of it, what the scene names now is watched: a missing buffer or image
    // that appears reloads it.
    watch.Follow(kvShowContainerBit, kvShowBlockFiles(block));
    return imported && resumed;
}

bool kvDemo::ReplaceScene(const kvShowData& next)
{
    kvcScene* fresh = kvLoadShowScene(next.container);
    if (!fresh) {
        std::fprintf(stderr, "%s: reload: %s is not a scene container with a clock; the show goes on as it was\n",
                     options.program, next.container.path.c_str());
        return false;
    }
    fresh->ambient = {1, 1, 1, 1};
    // Device objects are made and released only while the render side is idle.
    kvCurrentGfx->WaitIdle();
    const kvShowInfo previousInfo = info;
    info.Attach(fresh);
    if (kvAddOverlay(fresh, next.overlay) != 0 || CreateDeviceObjectsLocked(fresh, nullptr) != 0) {
        ReleaseDeviceObjectsLocked(fresh, 1);
        kvReleaseRef(fresh);
        info = previousInfo;
        std::fprintf(stderr, "%s: reload: the scene of %s cannot be prepared; the show goes on as it was\n",
                     options.program, next.container.path.c_str());
        return false;
    }
    if (HasSong())
        fresh->clocks[0]->afterMode = kvClockHold;
    timeline.Detach();
    ReleaseDeviceObjectsLocked(scene, 1);
    kvReleaseRef(scene);
    scene = fresh;
    timeline.Attach(scene, AspectRatio());
    return true;
}

bool kvDemo::ReplaceSong(const kvShowData& next, int64_t songFrame)
{
    XmInstallMemoryStream(next.song.bytes.data(), int32_t(next.song.bytes.size()));
    XmSong* fresh = XmLoad();
    if (!fresh) {
        std::fprintf(stderr, "%s: reload: %s is not a module the player can play; the song goes on as it was\n",
                     options.program, next.song.path.c_str());
        return false;
    }
    XmSetReplayRules(fresh, XmChooseReplayRules(options.songPath == nullptr, false));
    XmFree(XmCurrentSong);
    XmCurrentSong = fresh;
    songMap.Build(songFrame);
    control.Start(fresh->songLength, -1, -1);
    XmSetLoop(-1, 0);
    XmStart(songFrame);
    XmSetPaused(control.Paused());
    return true;
}

int kvDemo::FinishFrames()
{
    kvCurrentGfx->WaitIdle();
    const double wallSeconds = double(kvPlatformCounter() - startCounter) / double(kvPlatformCounterFrequency());
    // Ctrl-C ends the show on the screen as cleanly as Escape, but says it was stopped.
    const int result = capture ? capture->Finish(frame) : kvInterrupted() ? kvExitInterrupted : 0;
    if (options.stats)
        kvPrintShowStats(frame, wallSeconds, source->ShowSeconds(), *scene->clocks[0]);
    return result;
}

void kvDemo::ShutDown()
{
    if (kvCurrentGfx)
        kvCurrentGfx->WaitIdle();
    XmFree(XmCurrentSong);
    XmSetLoop(-1, 0);
    timeline.Detach();
    info.Detach();
    if (scene)
        ReleaseDeviceObjectsLocked(scene, 1);
    kvReleaseRef(scene);
    while (kvShowCursor(true) <= 0) {
    }
    if (registered)
        UnregisterDirect3DClasses();
    FreeClassTable();
    source.reset();
    capture.reset();
}

namespace {

int ExitCode(int result)
{
    if (result == kvExitInterrupted || kvInterrupted())
        return kvExitInterrupted;
    if (result == kvSetUpBadCommandLine)
        return kvExitUsage;
    return result == 0 || result == kvSetUpDone ? kvExitSuccess : kvExitFailure;
}

bool StepDemo(void* demo)
{
    return static_cast<kvDemo*>(demo)->Step();
}

int FinishDemo(void* raw)
{
    auto* demo = static_cast<kvDemo*>(raw);
    const int result = demo->FinishFrames();
    demo->ShutDown();
    delete demo;
    return ExitCode(result);
}

} // namespace

int kvDemo::Run(const kvDemoOptions& options, kvShowData show)
{
    // Ctrl-C is caught from the start, before SDL (which would turn it into a quit request
    // of its own), so that the dialog, the show and a capture all end by it the same way.
    kvInterruptCatch();
    // On the web the frames run from the browser after this has returned: the demo lives
    // on until its last frame.
    auto* demo = new kvDemo(options, std::move(show));
    if (int result = demo->SetUp(); result != 0) {
        demo->ShutDown();
        delete demo;
        return ExitCode(result);
    }
    demo->StartFrames();
    return kvRunFrames(StepDemo, FinishDemo, demo);
}
