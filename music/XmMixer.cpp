// Voices: the hand-over from channels (XmUpdateVoice), the mixing passes (XmMixVoices),
// the conversion to 16-bit PCM and the rendering of one block of the ring.
#include "XmMixer.h"

#include "XmOutput.h"
#include "XmSeek.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// On x86 with GCC or Clang, an AVX2 inner loop chosen at run time where the processor has it.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define XM_MIX_AVX2 1
#include <immintrin.h>
#endif

XmVoice XmVoices[XmVoiceCount];
XmLimiterState XmLimiter;

void XmResetVoices()
{
    XmLimiter.gain = 1.0f;
    std::memset(XmVoices, 0, sizeof XmVoices);
    for (int i = 0; i < XmVoiceCount; ++i) {
        XmVoices[i].index = i;
        XmVoices[i].direction = XmForward;
    }
}

namespace {


int64_t XmLoopEnd(const XmSample* sample)
{
    return int64_t(sample->loopStart + sample->loopLength) << 32;
}

// Panning follows the XM format: 0 is hard left, 255 hard right.
void XmSetTargets(XmVoice* voice)
{
    voice->leftTarget = voice->volume * (255 - voice->panning) / 255;
    voice->rightTarget = voice->volume * voice->panning / 255;
}

void XmTrigger(XmChannel* channel, XmSample* sample, uint32_t rules)
{
    XmVoice* voice = channel->voice;
    if (voice->sample) {
        // The sounding note fades out on the partner voice while the new one starts here.
        XmVoice* partner = &XmVoices[voice->index < 32 ? voice->index + 32 : voice->index - 32];
        int32_t index = partner->index;
        *partner = *voice;
        partner->index = index;
        voice->volume = 0;
        voice->leftTarget = voice->rightTarget = 0;
        channel->voice = voice = partner;
    }
    voice->sample = sample;
    if (rules & XmRuleOffsetPastEndStops) {
        if (voice->startOffset >= sample->length) {
            voice->sample = nullptr; // the note starts at or past its end: nothing sounds
            voice->startOffset = 0;
        }
    } else if (voice->startOffset >= sample->loopStart + sample->loopLength) {
        voice->startOffset = 0;
    }
    voice->position = int64_t(voice->startOffset) << 32;
    voice->direction = XmForward;
    voice->startOffset = 0;
    voice->currentLeft = voice->currentRight = 0;
    voice->rampFramesLeft = 0;
}

int32_t XmVoiceVolume(const XmChannel* channel, const XmSong* song)
{
    float volume = float(channel->volume + channel->volumeOffset) * float(channel->volumeEnvelope.output);
    volume = volume * float(channel->fadeoutVolume);
    volume = volume * float(song->globalVolume);
    volume = volume * 255.0f;
    volume = volume / 34359738368.0f; // 2^35
    return int32_t(volume);
}

int32_t XmFrequency(const XmChannel* channel, const XmSong* song)
{
    int32_t period = channel->period + channel->periodOffset;
    if (song->flags & XmLinearFrequencies) {
        double f = 8363.0 * std::exp2((4608.0 - channel->period + channel->periodOffset) / 768.0);
        return f >= 2147483647.0 ? 2147483647 : int32_t(f);
    }
    return 14317056 / period;
}

} // namespace

void XmUpdateVoice(XmChannel* channel, XmSample* sample, XmSong* song)
{
    uint8_t flags = channel->updateFlags;
    if (channel->period + channel->periodOffset == 0)
        flags &= ~XmUpdatePitch;
    if (flags & XmUpdateTrigger)
        XmTrigger(channel, sample, song->replayRules);
    XmVoice* voice = channel->voice;
    if (flags & XmUpdateVolume) {
        voice->volume = XmVoiceVolume(channel, song);
        XmSetTargets(voice);
    }
    if (flags & XmUpdatePanning) {
        int32_t pan = channel->panning;
        int32_t q = pan + ((128 - std::abs(pan - 128)) / 32) * (channel->panningEnvelope.output - 32);
        voice->panning = std::clamp(q, 0, 255);
        XmSetTargets(voice);
    }
    if (flags & XmUpdatePitch) {
        voice->frequency = XmFrequency(channel, song);
        uint32_t f = uint32_t(std::max(voice->frequency, 100));
        uint64_t whole = f / XmRate;
        uint64_t fraction = (uint64_t(f % XmRate) << 32) / XmRate;
        voice->step = whole << 32 | fraction;
    }
    if (flags & XmUpdateResetPosition) {
        voice->position = 0;
        voice->startOffset = 0;
    }
}

namespace {

// Frames until the voice crosses its next boundary (loop end, sample end, or loop start
// moving backward); 0 when it already stands on or past it, more than `frames` when the
// boundary lies beyond them.
int64_t XmFramesToBoundary(const XmVoice& voice, int32_t frames)
{
    const XmSample* sample = voice.sample;
    int64_t distance;
    if (voice.direction == XmForward) {
        int64_t loopEnd = XmLoopEnd(sample);
        int64_t boundary = (voice.position >> 32) > (loopEnd >> 32) ? int64_t(sample->length) << 32 : loopEnd;
        distance = boundary - voice.position;
    } else {
        distance = voice.position - (int64_t(sample->loopStart) << 32);
    }
    if (distance <= 0)
        return 0;
    // Exact in 64 bits: a pass never ends short of the boundary (which would stall) or
    // beyond it (which would read past the sample).
    uint64_t step = voice.step != 0 ? voice.step : 24932236;
    if (uint64_t(distance) > step * uint64_t(frames))
        return int64_t(frames) + 1; // the usual case, without a division
    return int64_t((uint64_t(distance) + step - 1) / step);
}

// An applied volume (x 256) in the units of the ramp volumes (1/255).
constexpr float XmRampUnit = 1.0f / (255.0f * 256.0f);

inline void XmSetUpRamp(XmVoice& voice)
{
    bool onReferences = voice.leftTarget == voice.rampLeftReference && voice.rightTarget == voice.rampRightReference;
    if (voice.rampFramesLeft > 0 && onReferences)
        return;
    // A voice resting on its targets (the usual case): renewing would store what is there.
    if (onReferences && voice.rampFramesLeft == 0 && voice.rampLeftStep == 0.0f && voice.rampRightStep == 0.0f &&
        voice.leftTarget == voice.currentLeft / 256 && voice.rightTarget == voice.currentRight / 256)
        return;
    voice.rampLeftReference = voice.leftTarget;
    voice.rampRightReference = voice.rightTarget;
    bool left = voice.leftTarget != voice.currentLeft / 256;
    bool right = voice.rightTarget != voice.currentRight / 256;
    constexpr float perFrame = 1.0f / 255.0f / float(XmRampLength);
    voice.rampLeftStep = left ? (float(voice.leftTarget) - float(voice.currentLeft) / 256.0f) * perFrame : 0.0f;
    voice.rampRightStep = right ? (float(voice.rightTarget) - float(voice.currentRight) / 256.0f) * perFrame : 0.0f;
    voice.rampFramesLeft = left || right ? XmRampLength : 0;
    voice.rampLeft = float(voice.currentLeft) * XmRampUnit;
    voice.rampRight = float(voice.currentRight) * XmRampUnit;
}

// The interpolation weight of a position's fraction, to 24 bits (what a float holds).
inline float XmWeight(int64_t position)
{
    return float(uint32_t(position) >> 8) * (1.0f / 16777216.0f);
}

inline float XmInterpolate(const int16_t* data, int64_t position)
{
    int64_t i = position >> 32;
    return float(data[i]) + XmWeight(position) * float(data[i + 1] - data[i]);
}

#if defined(__SSE2__)
// The interpolated values of four frames at a time, in SSE2 registers, with the arithmetic
// of XmInterpolate.
struct XmFourFrames {
    int64_t position, step;
    __m128i fraction; // of the next four frames' positions
    __m128i step4;

    XmFourFrames(int64_t start, int64_t frameStep)
        : position(start), step(frameStep),
          fraction(_mm_setr_epi32(int32_t(uint32_t(start)), int32_t(uint32_t(start + frameStep)),
                                  int32_t(uint32_t(start + 2 * frameStep)), int32_t(uint32_t(start + 3 * frameStep)))),
          step4(_mm_set1_epi32(int32_t(uint32_t(uint64_t(frameStep) * 4))))
    {
    }

    // The next four values; the position moves on by four frames.
    __m128 Next(const int16_t* data)
    {
        // Each frame reads its two neighbouring values with one 32-bit load, and the four
        // are put together in registers: a 16-byte load of four 4-byte stores would stall.
        int32_t pairs[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&pairs[k], data + ((position + k * step) >> 32), 4);
        __m128i both =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pairs[0]), _mm_cvtsi32_si128(pairs[1])),
                               _mm_unpacklo_epi32(_mm_cvtsi32_si128(pairs[2]), _mm_cvtsi32_si128(pairs[3])));
        __m128 s0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));
        __m128 s1 = _mm_cvtepi32_ps(_mm_srai_epi32(both, 16));
        __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 8)), _mm_set1_ps(1.0f / 16777216.0f));
        fraction = _mm_add_epi32(fraction, step4);
        position += 4 * step;
        return _mm_add_ps(s0, _mm_mul_ps(t, _mm_sub_ps(s1, s0)));
    }
};
#endif

#if defined(XM_MIX_AVX2)
const bool XmHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// Eight frames per iteration, with exactly the arithmetic of the loops below. The frames
// sit in the order 0 1 4 5 | 2 3 6 7: unpacking (which works within each 128-bit half)
// then gives each value twice, for left and right, as frames 0-3 and 4-7 in output order.
// `frames` is a multiple of 8.
__attribute__((target("avx2"))) int64_t XmMixSteadyAvx2(const int16_t* data, int64_t position, int64_t step,
                                                        float left, float right, float* out, int32_t frames)
{
    const __m256 gain = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    const __m256 unit = _mm256_set1_ps(1.0f / 16777216.0f);
    const __m256i step8 = _mm256_set1_epi32(int32_t(uint32_t(uint64_t(step) * 8)));
    auto fractionAt = [&](int k) { return int32_t(uint32_t(position + k * step)); };
    __m256i fraction = _mm256_setr_epi32(fractionAt(0), fractionAt(1), fractionAt(4), fractionAt(5), fractionAt(2),
                                         fractionAt(3), fractionAt(6), fractionAt(7));
    for (const float* end = out + 2 * frames; out != end;) {
        // Each frame reads its two neighbouring values with one 32-bit load.
        auto pairAt = [&](int k) {
            int32_t pair;
            std::memcpy(&pair, data + ((position + k * step) >> 32), 4);
            return pair;
        };
        __m128i low = _mm_setr_epi32(pairAt(0), pairAt(1), pairAt(4), pairAt(5));
        __m128i high = _mm_setr_epi32(pairAt(2), pairAt(3), pairAt(6), pairAt(7));
        __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256 s0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(both, 16), 16));
        __m256 s1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(both, 16));
        __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fraction, 8)), unit);
        __m256 s = _mm256_add_ps(s0, _mm256_mul_ps(t, _mm256_sub_ps(s1, s0)));
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(_mm256_unpacklo_ps(s, s), gain)));
        _mm256_storeu_ps(out + 8,
                         _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(_mm256_unpackhi_ps(s, s), gain)));
        out += 16;
        fraction = _mm256_add_epi32(fraction, step8);
        position += 8 * step;
    }
    return position;
}
#endif

// Mixes `frames` frames of the voice at constant volume: eight frames per iteration with
// AVX2, then four with SSE2 (each one reads its two neighbouring values with one 32-bit
// load); the rest, and builds without SSE2, two frames per iteration.
int64_t XmMixSteady(const int16_t* data, int64_t position, int64_t step, float left, float right, float* out,
                    int32_t frames)
{
    int32_t f = 0;
#if defined(XM_MIX_AVX2)
    if (XmHasAvx2 && frames >= 8) {
        f = frames & ~7;
        position = XmMixSteadyAvx2(data, position, step, left, right, out, f);
        out += 2 * f;
    }
#endif
#if defined(__SSE2__)
    if (frames - f >= 4) {
        const __m128 gain = _mm_setr_ps(left, right, left, right);
        XmFourFrames four(position, step);
        for (; f + 3 < frames; f += 4) {
            __m128 s = four.Next(data);
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gain)));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gain)));
            out += 8;
        }
        position = four.position;
    }
#endif
    for (; f + 1 < frames; f += 2) {
        float s0 = XmInterpolate(data, position);
        position += step;
        float s1 = XmInterpolate(data, position);
        position += step;
        out[0] += s0 * left;
        out[1] += s0 * right;
        out[2] += s1 * left;
        out[3] += s1 * right;
        out += 4;
    }
    if (f < frames) {
        float s = XmInterpolate(data, position);
        position += step;
        out[0] += s * left;
        out[1] += s * right;
    }
    return position;
}

// Mixes `frames` frames while the volumes move by the ramp steps after every frame. The
// volumes form one chain of additions; with SSE2 left and right move together as one pair,
// four frames per iteration.
int64_t XmMixRamp(const int16_t* data, int64_t position, int64_t step, float& left, float& right, float leftStep,
                  float rightStep, float* out, int32_t frames)
{
    int32_t f = 0;
#if defined(__SSE2__)
    if (frames >= 4) {
        __m128 volume = _mm_setr_ps(left, right, 0.0f, 0.0f);
        const __m128 delta = _mm_setr_ps(leftStep, rightStep, 0.0f, 0.0f);
        XmFourFrames four(position, step);
        for (; f + 3 < frames; f += 4) {
            __m128 s = four.Next(data);
            __m128 v1 = _mm_add_ps(volume, delta);
            __m128 v2 = _mm_add_ps(v1, delta);
            __m128 v3 = _mm_add_ps(v2, delta);
            __m128 gain01 = _mm_movelh_ps(volume, v1);
            __m128 gain23 = _mm_movelh_ps(v2, v3);
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gain01)));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gain23)));
            out += 8;
            volume = _mm_add_ps(v3, delta);
        }
        position = four.position;
        left = _mm_cvtss_f32(volume);
        right = _mm_cvtss_f32(_mm_shuffle_ps(volume, volume, 1));
    }
#endif
    for (; f < frames; ++f) {
        float s = XmInterpolate(data, position);
        position += step;
        out[0] += s * left;
        out[1] += s * right;
        out += 2;
        left += leftStep;
        right += rightStep;
    }
    return position;
}

// Ping-pong: an overshoot past either end is reflected back into the loop (2^-32 inside)
// and the direction turns; overshoots of many loop lengths are first reduced modulo the
// round trip.
void XmReflect(XmVoice& voice, int64_t loopStart, int64_t loopEnd)
{
    int64_t roundTrip = 2 * (loopEnd - loopStart);
    if (voice.direction == XmForward) {
        voice.position = loopEnd - (voice.position - loopEnd) % roundTrip - 1;
        voice.direction = XmBackward;
    } else {
        voice.position = loopStart + (loopStart - voice.position) % roundTrip - 1;
        voice.direction = XmForward;
    }
    for (;;) {
        if (voice.position >= loopEnd) {
            voice.position = loopEnd - (voice.position - loopEnd) - 1;
            voice.direction = XmBackward;
        } else if (voice.position < loopStart) {
            voice.position = loopStart + (loopStart - voice.position) - 1;
            voice.direction = XmForward;
        } else {
            break;
        }
    }
}

void XmCrossBoundary(XmVoice& voice)
{
    const XmSample* sample = voice.sample;
    int64_t loopStart = int64_t(sample->loopStart) << 32;
    int64_t loopEnd = XmLoopEnd(sample);
    if (sample->loopMode == XmLoopForward) {
        if (voice.position >= loopEnd)
            voice.position = loopStart + (voice.position - loopStart) % (loopEnd - loopStart);
    } else if (sample->loopMode == XmLoopPingPong) {
        XmReflect(voice, loopStart, loopEnd);
    } else {
        voice.sample = nullptr;
        voice.position = 0;
    }
}

// The volumes of a ramp after `frames` frames: the chain of additions XmMixRamp makes.
void XmRampVolumes(float& left, float& right, float leftStep, float rightStep, int32_t frames)
{
    for (int32_t f = 0; f < frames; ++f) {
        left += leftStep;
        right += rightStep;
    }
}

// One pass of a running ramp: the applied volumes move by the ramp steps, and the ramp's
// end lands exactly on the targets. Without `Audible` only the voice moves.
template <bool Audible>
void XmMixRampPass(XmVoice& voice, const int16_t* data, int64_t step, float* out, int32_t frames)
{
    float left = voice.rampLeft;
    float right = voice.rampRight;
    if constexpr (Audible) {
        voice.position =
            XmMixRamp(data, voice.position, step, left, right, voice.rampLeftStep, voice.rampRightStep, out, frames);
    } else {
        voice.position += step * frames;
        XmRampVolumes(left, right, voice.rampLeftStep, voice.rampRightStep, frames);
    }
    voice.rampLeft = left;
    voice.rampRight = right;
    voice.currentLeft = int32_t(std::lround(left * 255.0f * 256.0f));
    voice.currentRight = int32_t(std::lround(right * 255.0f * 256.0f));
    voice.rampFramesLeft -= frames;
    if (voice.rampFramesLeft == 0) {
        voice.rampLeftStep = voice.rampRightStep = 0.0f;
        voice.currentLeft = voice.leftTarget * 256;
        voice.currentRight = voice.rightTarget * 256;
    }
}

// A silent voice (a faded note on a partner voice, or volume 0) moving forward on a forward
// loop or a sample without loop only moves: where the passes would leave it after `frames`
// frames follows from one multiplication, instead of a pass for every turn of the loop.
// False, with nothing changed but what the first pass would change too, when the voice is
// not such a voice. Without `Audible` (nothing is mixed) every such voice outside a ramp
// counts as silent.
template <bool Audible>
bool XmSkipSilent(XmVoice& voice, int32_t frames)
{
    const XmSample* sample = voice.sample;
    bool forwardLoop = sample->loopMode == XmLoopForward;
    if (voice.direction != XmForward || voice.step == 0 || sample->loopMode == XmLoopPingPong)
        return false;
    int64_t loopStart = int64_t(sample->loopStart) << 32;
    int64_t loopEnd = XmLoopEnd(sample);
    if (voice.position >= loopEnd) // on or beyond the boundary: the passes know what to do
        return false;
    XmSetUpRamp(voice); // as the first pass does, and nothing more when it is repeated
    if (voice.rampFramesLeft > 0 || (Audible && (voice.leftTarget != 0 || voice.rightTarget != 0)))
        return false;
    int64_t position = voice.position + int64_t(voice.step) * frames;
    if (position < loopEnd) {
        voice.position = position;
    } else if (forwardLoop) {
        voice.position = loopStart + (position - loopStart) % (loopEnd - loopStart);
    } else {
        voice.sample = nullptr;
        voice.position = 0;
    }
    return true;
}

// Mixes one voice in passes that end at its boundaries and at the end of its ramps; without
// `Audible` the passes only move the voice, exactly as mixing would.
template <bool Audible>
void XmMixVoice(XmVoice& voice, int32_t frameCount, float* destination)
{
    if (XmSkipSilent<Audible>(voice, frameCount))
        return;
    int32_t done = 0;
    while (done < frameCount && voice.sample) {
        int32_t frames = frameCount - done;
        int64_t toBoundary = XmFramesToBoundary(voice, frames);
        bool reachesBoundary = toBoundary <= frames;
        if (reachesBoundary)
            frames = int32_t(toBoundary);
        if (frames > 0) {
            XmSetUpRamp(voice);
            int64_t step = int64_t(voice.step);
            if (voice.direction == XmBackward)
                step = -step;
            float* out = Audible ? destination + 2 * done : nullptr;
            const int16_t* data = voice.sample->data;
            if (voice.rampFramesLeft > 0) {
                if (voice.rampFramesLeft < frames) {
                    frames = voice.rampFramesLeft;
                    reachesBoundary = false; // the next pass recomputes the boundary
                }
                XmMixRampPass<Audible>(voice, data, step, out, frames);
            } else if (!Audible || (voice.leftTarget == 0 && voice.rightTarget == 0)) {
                // Silent (a faded note on a partner voice, or volume 0): only the position
                // moves, exactly as mixing would move it.
                voice.position += step * frames;
            } else {
                voice.position = XmMixSteady(data, voice.position, step, float(voice.leftTarget) / 255.0f,
                                             float(voice.rightTarget) / 255.0f, out, frames);
            }
        }
        if (reachesBoundary)
            XmCrossBoundary(voice);
        done += frames;
    }
}

} // namespace

void XmMixVoices(int32_t frameCount, float* destination)
{
    if (frameCount <= 0)
        return;
    for (XmVoice& voice : XmVoices)
        if (voice.sample)
            XmMixVoice<true>(voice, frameCount, destination);
}

void XmAdvanceVoices(int32_t frameCount)
{
    if (frameCount <= 0)
        return;
    for (XmVoice& voice : XmVoices)
        if (voice.sample)
            XmMixVoice<false>(voice, frameCount, nullptr);
}

// A value clips when it does not round into the 16-bit range.
constexpr float XmClipHigh = 32767.5f;
constexpr float XmClipLow = -32768.5f;

int32_t XmConvertBlock(int32_t frameCount, const float* source, int16_t* destination)
{
    int32_t i = 0;
    int32_t clipped = 0;
#if defined(__SSE2__)
    // cvtps2dq rounds to nearest even; the pack saturates to the 16-bit range. The values
    // are counted only when the block's extremes say that some are out of range.
    __m128 highest = _mm_set1_ps(0.0f), lowest = _mm_set1_ps(0.0f);
    for (; i + 8 <= 2 * frameCount; i += 8) {
        __m128 x = _mm_loadu_ps(source + i), y = _mm_loadu_ps(source + i + 4);
        highest = _mm_max_ps(highest, _mm_max_ps(x, y));
        lowest = _mm_min_ps(lowest, _mm_min_ps(x, y));
        __m128i a = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(x, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32768.0f)));
        __m128i b = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(y, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32768.0f)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packs_epi32(a, b));
    }
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(highest, _mm_set1_ps(XmClipHigh)),
                                  _mm_cmplt_ps(lowest, _mm_set1_ps(XmClipLow)))) != 0)
        clipped = int32_t(std::count_if(source, source + i, [](float v) { return v > XmClipHigh || v < XmClipLow; }));
#endif
    for (; i < 2 * frameCount; ++i) {
        clipped += source[i] > XmClipHigh || source[i] < XmClipLow;
        // Adding and taking away 1.5 x 2^23 rounds to the nearest integer, ties to even.
        float value = std::clamp(source[i], -32768.0f, 32767.0f);
        float rounded = value + 12582912.0f;
        destination[i] = int16_t(rounded - 12582912.0f);
    }
    return clipped;
}

void XmLimitBlock(int32_t frameCount, float* mix)
{
    constexpr float ceiling = 32767.0f;
    int32_t i = 0;
    float peak = 0.0f;
#if defined(__SSE2__)
    const __m128 level = _mm_set1_ps(XmTrackerLevel);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks = _mm_setzero_ps();
    for (; i + 4 <= 2 * frameCount; i += 4) {
        __m128 x = _mm_mul_ps(_mm_loadu_ps(mix + i), level);
        _mm_storeu_ps(mix + i, x);
        peaks = _mm_max_ps(peaks, _mm_and_ps(x, magnitude));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, peaks);
    peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < 2 * frameCount; ++i) {
        mix[i] *= XmTrackerLevel;
        peak = std::max(peak, std::fabs(mix[i]));
    }
    float from = XmLimiter.gain;
    float recovered = from + (1.0f - from) * XmLimiterRelease;
    float to = peak * recovered > ceiling ? ceiling / peak : recovered;
    if (to == 1.0f && from == 1.0f)
        return;
    // Down within a ramp's length, up across the whole block; a frame whose peak the
    // ramp would still carry past the ceiling takes the gain that just fits it.
    int32_t rampFrames = to < from ? std::min(XmRampLength, frameCount) : frameCount;
    for (int32_t f = 0; f < frameCount; ++f) {
        float gain = f < rampFrames ? from + (to - from) * float(f + 1) / float(rampFrames) : to;
        float frame = std::max(std::fabs(mix[2 * f]), std::fabs(mix[2 * f + 1]));
        if (frame * gain > ceiling)
            gain = ceiling / frame;
        mix[2 * f] *= gain;
        mix[2 * f + 1] *= gain;
    }
    XmLimiter.gain = to;
}

void XmRenderBlock()
{
    XmSong* song = XmPlayingSong;
    int32_t block = XmNextBlock.load(std::memory_order_relaxed);
    int32_t blockFrames = XmBlockFrames;
    float* mix = XmMixBuffer + size_t(block) * blockFrames * 2;
    std::memset(mix, 0, size_t(blockFrames) * 2 * sizeof(float));
    XmBlockStartFrames[block] = song->songFrame;
    int32_t left = song->samplesLeftInTick;
    int32_t done = XmRenderPaused ? blockFrames : 0;
    if (XmRenderPaused)
        XmCrossfade(mix, blockFrames);
    const float secondsPerFrame = 1.0f / float(XmRate);
    while (done < blockFrames) {
        if (left <= 0) {
            if (song->tick == 0)
                XmKeepInLoop(song);
            song->tickHandler(song);
            left = std::max(song->tickLength, 1);
        }
        int32_t chunk = std::min(left, blockFrames - done);
        XmMixVoices(chunk, mix + 2 * done);
        XmCrossfade(mix + 2 * done, chunk);
        // Unsigned: the count wraps after 49 days instead of overflowing.
        song->elapsedMilliseconds =
            int32_t(uint32_t(song->elapsedMilliseconds) + uint32_t(float(chunk) * secondsPerFrame * 1000.0f));
        song->songFrame += chunk;
        done += chunk;
        left -= chunk;
    }
    XmBlockInfo& info = XmBlockInfos[block];
    info.position = uint8_t(song->position);
    info.row = uint8_t(song->row);
    info.elapsedMilliseconds = song->elapsedMilliseconds;
    song->samplesLeftInTick = left;
    int16_t* ring = XmMute.load(std::memory_order_relaxed) ? XmShadowRing : XmOutputRing;
    if (song->replayRules & XmRuleLimitedLevel)
        XmLimitBlock(blockFrames, mix);
    int32_t clipped = XmConvertBlock(blockFrames, mix, ring + size_t(block) * blockFrames * 2);
    XmClippedSamples.fetch_add(uint32_t(clipped), std::memory_order_relaxed);
    int32_t next = block + 1 < XmBlockCount ? block + 1 : 0;
    XmNextBlock.store(next, std::memory_order_release);
    XmHeardPosition.store(XmBlockInfos[next].position, std::memory_order_relaxed);
    XmHeardRow.store(XmBlockInfos[next].row, std::memory_order_relaxed);
    XmHeardFrame.store(XmBlockStartFrames[next], std::memory_order_relaxed);
    XmBlocksRendered.fetch_add(1, std::memory_order_relaxed);
}
