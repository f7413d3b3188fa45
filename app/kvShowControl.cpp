#include "kvShowControl.h"

#include "kvPlatform.h"

#include "XmOutput.h"
#include "XmReplayer.h"
#include "XmSeek.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Page Up and Page Down move this many positions.
constexpr int32_t kvPageStep = 4;
// A seek not heard within this time no longer counts as the base of the next key.
constexpr double kvSeekPendingSeconds = 0.5;
// The heard frame moves in blocks of 20 ms and the frame step jitters: a difference from
// the expected frame beyond this is a jump of the song.
constexpr int64_t kvJumpFrames = XmRate / 4;

} // namespace

void kvShowControl::Start(int32_t length, int32_t first, int32_t last)
{
    songLength = std::max(length, 1);
    loopFirst = first;
    loopLast = last;
}

int32_t kvShowControl::BasePosition() const
{
    const double since = double(kvPlatformCounter() - askedCounter) / double(kvPlatformCounterFrequency());
    if (asked >= 0 && since < kvSeekPendingSeconds && XmGetPlayingPosition() != asked)
        return asked;
    return XmGetPlayingPosition();
}

void kvShowControl::SeekPosition(int32_t position)
{
    position = std::clamp(position, 0, songLength - 1);
    if (loopFirst >= 0) {
        // The loop moves with the seek, keeping its length.
        const int32_t span = loopLast - loopFirst;
        loopFirst = position;
        loopLast = std::min(position + span, songLength - 1);
        XmSetLoop(loopFirst, loopLast);
    }
    XmSeekPlaying(position, 0);
    asked = position;
    askedCounter = kvPlatformCounter();
}

void kvShowControl::Press(kvKey key)
{
    switch (key) {
    case kvKey::Left: SeekPosition(BasePosition() - 1); break;
    case kvKey::Right: SeekPosition(BasePosition() + 1); break;
    case kvKey::PageUp: SeekPosition(BasePosition() - kvPageStep); break;
    case kvKey::PageDown: SeekPosition(BasePosition() + kvPageStep); break;
    case kvKey::Home: SeekPosition(0); break;
    case kvKey::Space:
        paused = !paused;
        XmSetPaused(paused);
        break;
    case kvKey::L:
        if (loopFirst >= 0) {
            loopFirst = loopLast = -1;
        } else {
            loopFirst = loopLast = BasePosition();
        }
        XmSetLoop(loopFirst, loopLast);
        break;
    case kvKey::Info: info = !info; break;
    }
}

void kvShowControl::TakeKeys()
{
    kvKey keys[16];
    const int count = kvTakeKeyPresses(keys, 16);
    for (int i = 0; i < count; ++i)
        Press(keys[i]);
}

bool kvShowControl::Jumped(int64_t songFrame, float timeStep)
{
    const int64_t expected = lastFrame + (paused ? 0 : int64_t(double(timeStep) * XmRate));
    const bool jumped = lastFrame >= 0 && std::llabs(songFrame - expected) > kvJumpFrames;
    lastFrame = songFrame;
    return jumped;
}
