// XmStart, XmStop, the output thread, the mute switch and the position query.
//
// Threads: the main thread starts, stops, mutes and asks for the position; the output
// thread owns the song's replay state, the voices, the rings, the mix buffer and the block
// records while it runs. They share only the atomics below.
#include "XmOutput.h"

#include "XmMixer.h"
#include "XmSeek.h"

#include <kvPlatform.h>
#include <kvWaveOut.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

XmSong* XmPlayingSong;
int32_t XmBlockFrames;
int32_t XmRingFrames;
int16_t* XmOutputRing;
int16_t* XmShadowRing;
float* XmMixBuffer;
XmBlockInfo* XmBlockInfos;
std::atomic<int32_t> XmNextBlock;
std::atomic<uint8_t> XmHeardPosition;
std::atomic<uint8_t> XmHeardRow;
std::atomic<int64_t> XmHeardFrame;
int64_t XmBlockStartFrames[XmBlockCount];
std::atomic<uint32_t> XmBlocksRendered;
std::atomic<uint32_t> XmClippedSamples;
std::atomic<int32_t> XmMute;

namespace {

kvWaveOut* XmDevice;
kvThread* XmThread;
std::atomic<bool> XmStopRequest;
std::atomic<bool> XmBusy;
std::atomic<bool> XmThreadFinished{true};
std::atomic<uint32_t> XmBlocksLate;
// Mute toggles asked for by the main thread and carried out by the output thread.
std::atomic<uint32_t> XmMuteRequests;
std::atomic<uint32_t> XmMuteToggles;
// The device position (raw, 32 bits) up to which the output thread has rendered.
std::atomic<uint32_t> XmRenderedUpTo;
void* XmMixAllocation;

// A seek asked for by the main thread, last one wins: the kind in the top byte, then a
// frame (XmSeekToFrame) or position * 256 + row (XmSeekToRow).
enum XmSeekKind : uint64_t { XmSeekNone = 0, XmSeekToRow = 1, XmSeekToFrame = 2 };
constexpr int XmSeekKindShift = 56;
std::atomic<uint64_t> XmSeekRequest;
std::atomic<bool> XmPauseWanted;

uint32_t XmRingBytes()
{
    return uint32_t(XmRingFrames) * 4;
}

uint64_t XmBlockBytes()
{
    return uint64_t(XmBlockFrames) * 4;
}

// Flips the switch and moves the ring's sound between the output and the shadow ring.
void XmToggleMute()
{
    int32_t mute = XmMute.load(std::memory_order_relaxed) ^ 1;
    XmMute.store(mute, std::memory_order_relaxed);
    if (!XmOutputRing || !XmShadowRing)
        return;
    if (mute) {
        std::memcpy(XmShadowRing, XmOutputRing, XmRingBytes());
        std::memset(XmOutputRing, 0, XmRingBytes());
    } else {
        std::memcpy(XmOutputRing, XmShadowRing, XmRingBytes());
    }
}

void XmApplyMuteRequests()
{
    uint32_t requested = XmMuteRequests.load(std::memory_order_acquire);
    uint32_t done = XmMuteToggles.load(std::memory_order_relaxed);
    for (; done != requested; ++done)
        XmToggleMute();
    XmMuteToggles.store(done, std::memory_order_release);
}

// The part of a start that needs no device: lengths, voices, replay state, block records
// and buffers.
bool XmSetUpPlayback(int64_t startFrame)
{
    XmBlockFrames = ((XmRate * 20) / 1000 + 3) & ~3;
    XmRingFrames = XmBlockCount * XmBlockFrames;
    XmResetVoices();
    XmResetReplay(XmCurrentSong, XmVoices);
    XmPlayingSong = XmCurrentSong;
    XmBlockInfos = static_cast<XmBlockInfo*>(std::calloc(XmBlockCount, sizeof(XmBlockInfo)));
    XmOutputRing = static_cast<int16_t*>(std::calloc(XmRingBytes(), 1));
    XmShadowRing = static_cast<int16_t*>(std::calloc(XmRingBytes(), 1));
    size_t mixBytes = size_t(XmRingFrames) * 8 + 256;
    XmMixAllocation = std::calloc(mixBytes + 16, 1);
    XmMixBuffer = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(XmMixAllocation) + 15) & ~uintptr_t(15));
    XmNextBlock.store(0, std::memory_order_relaxed);
    XmHeardPosition.store(0, std::memory_order_relaxed);
    XmBlocksRendered.store(0, std::memory_order_relaxed);
    XmClippedSamples.store(0, std::memory_order_relaxed);
    XmBlocksLate.store(0, std::memory_order_relaxed);
    XmMuteRequests.store(0, std::memory_order_relaxed);
    XmMuteToggles.store(0, std::memory_order_relaxed);
    XmSeekRequest.store(XmSeekNone, std::memory_order_relaxed);
    XmPauseWanted.store(false, std::memory_order_relaxed);
    XmSeekReset();
    if (startFrame > 0)
        XmSeekFrame(XmCurrentSong, startFrame);
    XmHeardFrame.store(XmCurrentSong->songFrame, std::memory_order_relaxed);
    XmHeardRow.store(0, std::memory_order_relaxed);
    return XmBlockInfos && XmOutputRing && XmShadowRing && XmMixAllocation;
}

bool XmCanStart()
{
    XmStop();
    return XmCurrentSong && XmStream.open && XmStream.close && XmStream.read && XmStream.seek && XmStream.tell;
}

// The block under the play cursor for a device position in bytes.
int32_t XmCursorBlock(uint64_t bytes)
{
    return int32_t(((bytes / 4) % uint64_t(XmRingFrames)) / uint64_t(XmBlockFrames));
}

// Waits until the output thread has rendered every block the device has left and carried
// out every mute toggle asked for.
void XmWaitCaughtUp()
{
    if (!XmThread)
        return;
    for (;;) {
        bool rendered = XmRenderedUpTo.load(std::memory_order_acquire) == kvWaveOutPosition(XmDevice);
        bool muted = XmMuteToggles.load(std::memory_order_acquire) == XmMuteRequests.load(std::memory_order_relaxed);
        if ((rendered && muted) || XmThreadFinished.load(std::memory_order_acquire))
            return;
        kvPlatformSleep(1);
    }
}

// The device position in bytes since the ring started, extended to 64 bits so that the ring
// cursor does not jump when the device's 32-bit count wraps after 2^32 bytes. Output thread.
struct XmPlayClock {
    uint32_t last;
    uint64_t played;

    uint64_t Read()
    {
        uint32_t now = kvWaveOutPosition(XmDevice);
        played += uint32_t(now - last);
        last = now;
        return played;
    }
};

// Counts the blocks that were late: a block's new sound is meant for the device's next pass
// over it, one ring after the pass that heard its previous sound, and it is late when the
// device had begun that pass before the render ended. Output thread.
struct XmLateness {
    uint64_t heardFrom[XmBlockCount]; // the pass that hears each block's current sound

    XmLateness()
    {
        for (int32_t k = 0; k < XmBlockCount; ++k)
            heardFrom[k] = uint64_t(k) * XmBlockBytes();
    }

    void Rendered(int32_t block, uint64_t played)
    {
        uint64_t ringBytes = XmRingBytes();
        uint64_t first = uint64_t(block) * XmBlockBytes();
        uint64_t meantFor = heardFrom[block] + ringBytes;
        if (played > meantFor)
            XmBlocksLate.fetch_add(1, std::memory_order_relaxed);
        // The first pass over the block that the device has not finished hears it, and no
        // earlier one than it was meant for (which also resynchronises after a stall of more
        // than a ring).
        uint64_t unfinished = played >= first + XmBlockBytes() ? (played - first - XmBlockBytes()) / ringBytes + 1 : 0;
        heardFrom[block] = std::max(meantFor, first + unfinished * ringBytes);
    }
};

// Carries out the seek, pause and loop asked for since the last poll: the song goes where
// it is asked to (for a pause or a loop: back to a moment a few blocks ahead of the cursor,
// which the rendering had long passed), then every block from there to the cursor is
// rendered anew. Output thread, caught up with the cursor.
struct XmPlayRequests {
    int32_t loopRange = -1; // as last carried out

    void Apply(XmPlayClock& clock)
    {
        uint64_t seek = XmSeekRequest.exchange(XmSeekNone, std::memory_order_acquire);
        bool pause = XmPauseWanted.load(std::memory_order_relaxed);
        int32_t loop = XmLoopRange.load(std::memory_order_relaxed);
        if (seek == XmSeekNone && pause == XmRenderPaused && loop == loopRange)
            return;
        loopRange = loop;
        XmSong* song = XmPlayingSong;
        uint64_t payload = seek & ((uint64_t(1) << XmSeekKindShift) - 1);
        int32_t first;
        if (seek == XmSeekNone) {
            // Far enough ahead that the cursor cannot reach it while the song is found
            // again (a seek takes up to some tens of milliseconds, a block lasts 20).
            first = (XmCursorBlock(clock.Read()) + 4) % XmBlockCount;
            XmSeekFrame(song, XmBlockStartFrames[first]);
        } else {
            if (seek >> XmSeekKindShift == XmSeekToRow) {
                int64_t before = song->songFrame;
                if (XmSeekRow(song, int32_t(payload >> 8), int32_t(payload & 0xFF)) < 0) {
                    XmSeekFrame(song, before); // a row the song never plays: nothing changes
                    return;
                }
            } else {
                XmSeekFrame(song, int64_t(payload));
            }
            first = (XmCursorBlock(clock.Read()) + 2) % XmBlockCount;
        }
        XmRenderPaused = pause;
        XmRenderFrom(first, XmCursorBlock(clock.Read()));
    }

    // Renders the blocks from `first` up to the cursor's, the first crossfading from what
    // it held.
    static void XmRenderFrom(int32_t first, int32_t cursor)
    {
        const int16_t* ring = XmMute.load(std::memory_order_relaxed) ? XmShadowRing : XmOutputRing;
        const int16_t* held = ring + size_t(first) * XmBlockFrames * 2;
        float old[2 * XmRampLength];
        for (int i = 0; i < 2 * XmRampLength; ++i)
            old[i] = float(held[i]);
        XmBeginCrossfade(old);
        XmNextBlock.store(first, std::memory_order_relaxed);
        do {
            XmBusy.store(true);
            XmRenderBlock();
            XmBusy.store(false);
        } while (XmNextBlock.load(std::memory_order_relaxed) != cursor && !XmStopRequest.load());
    }
};

} // namespace

bool XmStartRender(int64_t startFrame)
{
    return XmCanStart() && XmSetUpPlayback(startFrame);
}

bool XmStart(int64_t startFrame)
{
    if (!XmCanStart())
        return false;
    if (!XmSetUpPlayback(startFrame))
        return false;
    XmDevice = kvWaveOutOpen(XmRate);
    if (!XmDevice)
        return false;
    do
        XmRenderBlock();
    while (XmNextBlock.load(std::memory_order_relaxed) != 0);
    kvWaveOutLoop(XmDevice, XmOutputRing, XmRingBytes());
    XmStopRequest.store(false);
    XmRenderedUpTo.store(kvWaveOutPosition(XmDevice));
    // Cleared here rather than by the thread, so that a stop right after the start waits
    // for a thread that has not yet begun.
    XmThreadFinished.store(false);
    XmThread = kvThreadStart(XmOutputThread, nullptr, kvThreadPriority::TimeCritical);
    if (!XmThread)
        XmThreadFinished.store(true);
    return XmThread != nullptr;
}

void XmOutputThread(void*)
{
    XmThreadFinished.store(false);
    XmPlayClock clock{kvWaveOutPosition(XmDevice), 0};
    clock.played = clock.last;
    XmLateness lateness;
    XmPlayRequests requests;
    while (!XmStopRequest.load(std::memory_order_acquire)) {
        XmApplyMuteRequests();
        int32_t cursor = XmCursorBlock(clock.Read());
        uint32_t polled = clock.last;
        while (cursor != XmNextBlock.load(std::memory_order_relaxed) &&
               !XmStopRequest.load(std::memory_order_acquire)) {
            int32_t block = XmNextBlock.load(std::memory_order_relaxed);
            XmBusy.store(true);
            XmRenderBlock();
            XmBusy.store(false);
            lateness.Rendered(block, clock.Read());
        }
        requests.Apply(clock);
        XmRenderedUpTo.store(polled, std::memory_order_release);
        kvPlatformSleep(5);
    }
    XmThreadFinished.store(true, std::memory_order_release);
}

void XmWaitWhileRendering()
{
    while (XmBusy.load())
        kvPlatformSleep(0);
}

bool XmStop()
{
    XmStopRequest.store(true);
    XmWaitWhileRendering();
    if (XmThread) {
        while (!XmThreadFinished.load(std::memory_order_acquire))
            kvPlatformSleep(10);
        kvThreadJoin(XmThread);
        XmThread = nullptr;
    }
    XmApplyMuteRequests(); // toggles the thread did not get to
    std::free(XmMixAllocation);
    XmMixAllocation = nullptr;
    XmMixBuffer = nullptr;
    kvWaveOutReset(XmDevice);
    std::free(XmOutputRing);
    XmOutputRing = nullptr;
    XmPlayingSong = nullptr;
    std::free(XmBlockInfos);
    XmBlockInfos = nullptr;
    kvWaveOutClose(XmDevice);
    XmDevice = nullptr;
    XmNextBlock.store(0);
    XmHeardPosition.store(0);
    std::free(XmShadowRing);
    XmShadowRing = nullptr;
    return true;
}

void XmSetMute()
{
    if (XmThread)
        XmMuteRequests.fetch_add(1, std::memory_order_release);
    else
        XmToggleMute();
}

uint8_t XmGetPlayingPosition()
{
    if (!XmCurrentSong || !XmBlockInfos)
        return 0;
    return XmHeardPosition.load(std::memory_order_relaxed);
}

uint8_t XmGetPlayingRow()
{
    if (!XmCurrentSong || !XmBlockInfos)
        return 0;
    return XmHeardRow.load(std::memory_order_relaxed);
}

int64_t XmGetPlayingFrame()
{
    if (!XmCurrentSong || !XmBlockInfos)
        return 0;
    return XmHeardFrame.load(std::memory_order_relaxed);
}

void XmSeekPlaying(int32_t position, int32_t row)
{
    uint64_t target = uint64_t(std::clamp(position, 0, 255)) << 8 | uint64_t(std::clamp(row, 0, 255));
    XmSeekRequest.store(uint64_t(XmSeekToRow) << XmSeekKindShift | target, std::memory_order_release);
}

void XmSeekPlayingFrame(int64_t frame)
{
    uint64_t target = uint64_t(std::clamp<int64_t>(frame, 0, XmSeekLimitFrames));
    XmSeekRequest.store(uint64_t(XmSeekToFrame) << XmSeekKindShift | target, std::memory_order_release);
}

void XmSetPaused(bool paused)
{
    XmPauseWanted.store(paused, std::memory_order_relaxed);
}

XmOutputStats XmGetOutputStats()
{
    return {XmBlocksRendered.load(std::memory_order_relaxed), XmBlocksLate.load(std::memory_order_relaxed),
            XmClippedSamples.load(std::memory_order_relaxed)};
}

bool XmCaptureAdvance(uint32_t frames)
{
    if (!kvWaveOutCaptureAdvance(XmDevice, 0))
        return false;
    while (frames > 0) {
        // Every block but the one under the cursor is rendered ahead, so the device may play
        // up to that many at once; the thread renders the blocks it left in a row.
        uint32_t chunk = std::min<uint32_t>(frames, uint32_t(XmRingFrames - XmBlockFrames));
        XmWaitCaughtUp();
        kvWaveOutCaptureAdvance(XmDevice, chunk * 4);
        frames -= chunk;
    }
    XmWaitCaughtUp();
    return true;
}
