// Seeking by a silent play from the start, the loop of positions, and the crossfade that
// hides a jump.
//
// A seek replays every tick from the song's start exactly as XmRenderBlock does and moves
// the voices with XmAdvanceVoices, which takes the same passes as mixing without touching
// a sample. Nothing is estimated, so nothing can drift: effect memories, envelopes,
// pattern loops, tempo and voice positions all come out as a play-through leaves them.
// The mixer's output does not depend on where blocks split it, so rendering from the seek
// point gives a play-through's samples from that point on.
#include "XmSeek.h"

#include "XmMixer.h"
#include "XmReplayer.h"

#include <algorithm>
#include <cstring>

std::atomic<int32_t> XmLoopRange{-1};
bool XmRenderPaused;

namespace {

// Which (position, row) pairs a silent play has entered a position at. Entering one a
// second time means the order has come round: the song repeats from there on.
struct XmEntries {
    uint64_t bits[XmMaxOrders * XmMaxRows / 64] = {};

    // Marks the pair; false when it was marked already.
    bool Enter(int32_t position, int32_t row)
    {
        uint32_t k = uint32_t(position) * XmMaxRows + uint32_t(row);
        uint64_t bit = uint64_t(1) << (k % 64);
        bool fresh = !(bits[k / 64] & bit);
        bits[k / 64] |= bit;
        return fresh;
    }
};

// Runs the song's ticks and moves its voices without mixing until it stands at `frame`
// frames into the song or, given `entries`, at the row tick that plays `row` of
// `position`. True when it stopped at that row.
bool XmPlaySilently(XmSong* song, int64_t frame, XmEntries* entries = nullptr, int32_t position = -1,
                    int32_t row = 0)
{
    bool found = false;
    while (song->songFrame < frame) {
        if (song->samplesLeftInTick <= 0) {
            if (song->tick == 0 && entries) {
                int32_t p, r;
                XmRowAhead(song, &p, &r);
                if (p == position && r == row) {
                    found = true;
                    break;
                }
                if (p != song->position && !entries->Enter(p, r))
                    break;
            }
            song->tickHandler(song);
            song->samplesLeftInTick = std::max(song->tickLength, 1);
        }
        int32_t chunk = int32_t(std::min<int64_t>(song->samplesLeftInTick, frame - song->songFrame));
        XmAdvanceVoices(chunk);
        song->samplesLeftInTick -= chunk;
        song->songFrame += chunk;
    }
    song->elapsedMilliseconds = int32_t(song->songFrame * 1000 / XmRate);
    return found;
}

void XmRestart(XmSong* song)
{
    XmResetVoices();
    XmResetReplay(song, XmVoices);
}

// The state at the start of the loop, taken when the loop first comes round, so that
// later rounds restore it instead of replaying the song up to it. Output thread.
struct XmReplaySnapshot {
    const XmSong* song = nullptr;
    int32_t first = -1;
    XmSong state;
    XmChannel channels[XmMaxChannels];
    XmVoice voices[XmVoiceCount];
};

XmReplaySnapshot XmLoopStart;

float XmCrossfadeFrom[2 * XmRampLength];
int32_t XmCrossfadeDone = XmRampLength; // frames of the crossfade blended; a whole ramp: none

} // namespace

void XmRowAhead(const XmSong* song, int32_t* position, int32_t* row)
{
    int32_t p = song->nextPosition >= 0 ? song->nextPosition : song->position;
    int32_t r = song->nextRow >= 0 ? song->nextRow : song->row;
    if (r < 0 || uint32_t(r) >= song->patterns[song->orders[p]].rows)
        r = 0; // as the row tick takes a row beyond the pattern
    *position = p;
    *row = r;
}

void XmSeekFrame(XmSong* song, int64_t frame)
{
    XmRestart(song);
    XmPlaySilently(song, std::clamp<int64_t>(frame, 0, XmSeekLimitFrames));
}

int64_t XmSeekRow(XmSong* song, int32_t position, int32_t row)
{
    if (position < 0 || position >= song->songLength || row < 0 ||
        uint32_t(row) >= song->patterns[song->orders[position]].rows)
        return -1;
    XmRestart(song);
    XmEntries entries;
    entries.Enter(0, 0);
    if (XmPlaySilently(song, XmSeekLimitFrames, &entries, position, row))
        return song->songFrame;
    XmRestart(song);
    return -1;
}

void XmBlockPositions(XmSong* song, int32_t blockFrames, int32_t count, uint8_t* positions)
{
    XmRestart(song);
    for (int32_t b = 0; b < count; ++b) {
        XmPlaySilently(song, std::min(int64_t(b + 1) * blockFrames, XmSeekLimitFrames));
        positions[b] = uint8_t(song->position);
    }
}

void XmSetLoop(int32_t first, int32_t last)
{
    if (first < 0) {
        XmLoopRange.store(-1, std::memory_order_relaxed);
        return;
    }
    first = std::min(first, XmMaxOrders - 1);
    last = std::clamp(last, first, XmMaxOrders - 1);
    XmLoopRange.store(first * 256 + last, std::memory_order_relaxed);
}

void XmKeepInLoop(XmSong* song)
{
    int32_t range = XmLoopRange.load(std::memory_order_relaxed);
    if (range < 0)
        return;
    int32_t first = range >> 8, last = range & 0xFF;
    int32_t position, row;
    XmRowAhead(song, &position, &row);
    if (position >= first && position <= last)
        return;
    float tail[2 * XmRampLength] = {};
    XmMixVoices(XmRampLength, tail);
    XmBeginCrossfade(tail);
    if (XmLoopStart.song == song && XmLoopStart.first == first) {
        *song = XmLoopStart.state;
        std::memcpy(XmChannels, XmLoopStart.channels, sizeof XmChannels);
        std::memcpy(XmVoices, XmLoopStart.voices, sizeof XmVoices);
    } else if (XmSeekRow(song, first, 0) >= 0) {
        XmLoopStart.song = song;
        XmLoopStart.first = first;
        XmLoopStart.state = *song;
        std::memcpy(XmLoopStart.channels, XmChannels, sizeof XmChannels);
        std::memcpy(XmLoopStart.voices, XmVoices, sizeof XmVoices);
    } else {
        // The song never plays the loop's first position: no loop, the song plays on from
        // its start.
        XmLoopRange.compare_exchange_strong(range, -1, std::memory_order_relaxed);
    }
}

void XmBeginCrossfade(const float* old)
{
    std::memcpy(XmCrossfadeFrom, old, sizeof XmCrossfadeFrom);
    XmCrossfadeDone = 0;
}

void XmCrossfade(float* mix, int32_t frameCount)
{
    for (int32_t f = 0; f < frameCount && XmCrossfadeDone < XmRampLength; ++f, ++XmCrossfadeDone) {
        float weight = float(XmCrossfadeDone + 1) / float(XmRampLength);
        for (int c = 0; c < 2; ++c) {
            float old = XmCrossfadeFrom[2 * XmCrossfadeDone + c];
            mix[2 * f + c] = old + (mix[2 * f + c] - old) * weight;
        }
    }
}

void XmSeekReset()
{
    XmLoopStart.song = nullptr;
    XmCrossfadeDone = XmRampLength;
    XmRenderPaused = false;
}
