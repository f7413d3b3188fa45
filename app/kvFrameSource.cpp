#include "kvFrameSource.h"

#include "kvClassTable.h"
#include "kvDesktop.h"
#include "kvInterrupt.h"
#include "kvSongMap.h"
#include "kvWaveOut.h"
#include "kvcBaseTimer.h"

#include "XmMixer.h"
#include "XmOutput.h"
#include "XmReplayer.h"

kvRealTimeSource::kvRealTimeSource(bool onePass) : onePass(onePass)
{
    kvAssignRef(timer, static_cast<kvcBaseTimer*>(CreateObject(kvClassWin32Timer)));
}

kvRealTimeSource::~kvRealTimeSource()
{
    kvReleaseRef(timer);
}

void kvRealTimeSource::Start()
{
    kvInterruptCatch();
    if (timer)
        timer->Start();
}

bool kvRealTimeSource::NextFrame(kvFrameTime& time)
{
    if (kvEscapePressed() || kvInterrupted() || !timer)
        return false;
    const int position = XmGetPlayingPosition();
    if (BackAtStart(position) && onePass)
        return false;
    timer->Tick();
    seconds += timer->delta;
    time = {timer->delta, position, XmGetPlayingFrame()};
    return true;
}

kvCaptureSource::kvCaptureSource(int32_t fps, int32_t frameLimit, int64_t firstFrame, const kvSongMap* map)
    : fps(fps), frameLimit(frameLimit), firstFrame(firstFrame), map(map)
{
}

int64_t kvCaptureSource::SamplesBefore(int64_t n) const
{
    // Dividing the running total keeps rounding from building up: at 44100 Hz and 24 fps, frames 1
    // and 2 start at 1837 and 3675, so the advances are 1837 and 1838.
    return n * XmRate / fps;
}

bool kvCaptureSource::NextFrame(kvFrameTime& time)
{
    if (frameLimit >= 0 && frame >= frameLimit)
        return false;
    // Ctrl-C ends the capture with the frames drawn so far; a sound file that cannot be
    // written has failed it, so drawing on would be wasted.
    if (kvInterrupted() || *kvWaveOutCaptureError())
        return false;
    const int64_t shown = firstFrame + frame;
    const int position = map ? map->PositionAt(SamplesBefore(shown)) : XmGetPlayingPosition();
    if (BackAtStart(position) && frameLimit < 0)
        return false;
    time = {shown == 0 ? 0.0f : 1.0f / float(fps), position, SamplesBefore(shown)};
    return true;
}

void kvCaptureSource::FrameHandedOver()
{
    const int64_t shown = firstFrame + frame;
    XmCaptureAdvance(uint32_t(SamplesBefore(shown + 1) - SamplesBefore(shown)));
    ++frame;
}

int32_t kvSongPassFrames(int32_t fps)
{
    if (!XmStartRender())
        return -1;
    // The first block whose record is back at position 0, counted from the song's start.
    int64_t block = 0;
    bool left = false;
    // Capped at an hour of sound, for a song that never returns to position 0.
    for (; block < int64_t(3600) * XmRate / XmBlockFrames; ++block) {
        // Taken before rendering, since the block's position is read from this record afterwards.
        const int32_t next = XmNextBlock.load(std::memory_order_relaxed);
        XmRenderBlock();
        const int position = XmBlockInfos[next].position;
        if (left && position == 0)
            break;
        left = left || position != 0;
    }
    const int64_t samples = block * XmBlockFrames;
    XmStop();
    // The first frame n whose start, n * rate / fps rounded down, reaches that block.
    return int32_t((samples * fps + XmRate - 1) / XmRate);
}
