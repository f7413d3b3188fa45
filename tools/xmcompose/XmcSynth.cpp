/*
 * Turns an instrument patch into one finished XM sample. XmcSynthesize checks the patch, then
 * takes one of two paths: RenderDrum adds a falling sine to filtered noise, while RenderTone sums
 * the harmonics of detuned oscillators and extra partials. Both leave 64-bit signals of no fixed
 * level, which Saturate, FadeTail and Store then shape, end on silence and scale to the patch's
 * peak. An oscillator phase is a 32-bit number whose full range is one cycle, so wrapping loses
 * nothing. A Decay moves on at every Next call, so call it once per frame it covers.
 */
#include "XmcSynth.h"

#include <algorithm>

namespace {

// Fixed point: levels, coefficients and sine values are Q30.
constexpr int64_t kOne = int64_t(1) << 30;
constexpr int64_t kTwoPi = 6746518852;  // 2 pi in Q30
constexpr int64_t kHalfPi = 1686629713; // pi / 2 in Q30
constexpr int kSineBits = 14;
constexpr int kSineSize = 1 << kSineBits;

// sin(x) for x in [-pi/2, pi/2], Q30, by its Taylor series to x^17.
int64_t TaylorSine(int64_t x)
{
    const int64_t x2 = (x * x) >> 30;
    int64_t term = x, sum = x;
    for (int k = 1; k <= 8; ++k) {
        // Each term comes from the one before by -x^2 / (2k(2k+1)): k = 1 divides by 6, k = 2 by
        // 20, which builds up 3!, 5! and so on.
        term = -((term * x2) >> 30) / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

struct SineTable {
    // The extra last entry lets Sine read index + 1 when index is the last one, 16383.
    int32_t values[kSineSize + 1];
    SineTable()
    {
        for (int i = 0; i <= kSineSize; ++i) {
            int64_t x = kTwoPi * i / kSineSize;
            // Folds the angle into the range TaylorSine accepts, by sin(pi - x) = sin(x) and sin(x
            // - 2 pi) = sin(x). Entry 8192 is x = pi, which folds to 0.
            if (x > kHalfPi && x <= 3 * kHalfPi)
                x = 2 * kHalfPi - x;
            else if (x > 3 * kHalfPi)
                x -= kTwoPi;
            values[i] = int32_t(std::clamp<int64_t>(TaylorSine(x), -kOne, kOne));
        }
    }
};

// sin(2 pi phase / 2^32) in Q30, linearly interpolated between table entries.
int64_t Sine(uint32_t phase)
{
    static const SineTable table;
    // The top 14 bits pick the entry and the next 16 the place between two entries: phase
    // 0x40000000 gives index 4096, a quarter cycle, with frac 0.
    const uint32_t index = phase >> (32 - kSineBits);
    const int64_t frac = (phase >> (16 - kSineBits)) & 0xFFFF;
    const int64_t a = table.values[index], b = table.values[index + 1];
    return a + (((b - a) * frac) >> 16);
}

// a * b / 2^30 for a signal a of up to 2^40 and a factor b of up to 2^33 (Q30), without
// overflow; the factor keeps 15 fractional bits.
int64_t Mul30(int64_t a, int64_t b) { return (a * (b >> 15)) >> 15; }

int64_t Frames(int64_t ms, int rate) { return ms * rate / 1000; }

// An exponential fall from 1 towards 0 with the given time constant (0: stays at 1).
struct Decay {
    int64_t value = kOne;
    int64_t factor = kOne;
    Decay(int ms, int rate)
    {
        // The value falls to about 1/e after Frames(ms, rate) calls. A time constant shorter than
        // a frame counts as one frame, which avoids a division by zero and makes factor 0: one
        // full frame, then silence.
        if (ms > 0)
            factor = kOne - kOne / std::max<int64_t>(1, Frames(ms, rate));
    }
    int64_t Next()
    {
        const int64_t v = value;
        value = (value * factor) >> 30;
        return v;
    }
};

// One-pole smoothing coefficient w / (1 + w) with w = 2 pi f / rate.
int64_t OnePole(int hz, int rate)
{
    // The cap of 4 on w limits the coefficient to 4/5. At 1000 Hz and rate 33452, w is about 0.188
    // and the result about 0.158.
    const int64_t w = std::min<int64_t>(kTwoPi * hz / rate, 4 * kOne);
    return (w << 30) / (kOne + w);
}

// Phase advance per frame, with 2^32 as a full cycle: 8363 Hz at rate 33452 gives 2^30, a quarter
// cycle.
int64_t PhaseStep(int64_t hz, int rate) { return (hz << 32) / rate; }

struct Noise {
    uint32_t state;
    // Xorshift never leaves state 0, so a zero seed is replaced by 1.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    int64_t Next()  // Q30 white noise
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int64_t(int32_t(state)) >> 1;
    }
};

// 1.5u - 0.5u^3, flat beyond |u| = 1: gentle saturation that keeps small signals linear.
int64_t SoftClip(int64_t u)
{
    u = std::clamp(u, -kOne, kOne);
    const int64_t u3 = (((u * u) >> 30) * u) >> 30;
    return (3 * u - u3) / 2;
}

int64_t Percent(int p) { return kOne * p / 100; }

void RenderDrum(const XmcPatch& p, std::vector<int64_t>& out)
{
    const int64_t n = Frames(p.lengthMs, p.rate);
    out.assign(size_t(n), 0);

    const XmcSweepLayer& t = p.sweep;
    Decay fall(t.sweepMs, p.rate), toneLevel(t.decayMs, p.rate);
    const int64_t incFrom = PhaseStep(t.fromHz, p.rate), incTo = PhaseStep(t.toHz, p.rate);
    uint32_t phase = 0;

    const XmcNoiseLayer& z = p.noise;
    Noise noise(p.seed);
    Decay noiseLevel(z.decayMs, p.rate);
    const int64_t attack = Frames(z.attackMs, p.rate);
    // At least 1, because the burst branch takes i % spacing and divides by it.
    const int64_t spacing = std::max<int64_t>(1, Frames(z.spacingMs, p.rate));
    // Frames taken by the bursts before the main hit: 3 bursts 10 ms apart at rate 33452 give
    // spacing 334 and burstEnd 668. Frame 501 is then halfway down the second burst, at half
    // level.
    const int64_t burstEnd = z.spacingMs > 0 ? spacing * (z.bursts - 1) : 0;
    // The defaults switch a filter off without a branch in the loop: hp = 0 keeps hpState at 0,
    // and lp = kOne makes lp1 and lp2 follow their input exactly.
    const int64_t hp = z.highpassHz ? OnePole(z.highpassHz, p.rate) : 0;
    const int64_t lp = z.lowpassHz ? OnePole(z.lowpassHz, p.rate) : kOne;
    int64_t hpState = 0, lp1 = 0, lp2 = 0;

    for (int64_t i = 0; i < n; ++i) {
        int64_t v = 0;
        if (t.level) {
            const int64_t inc = incTo + (((incFrom - incTo) * fall.Next()) >> 30);
            v += (Sine(phase) * ((Percent(t.level) * toneLevel.Next()) >> 30)) >> 30;
            phase += uint32_t(inc);
        }
        if (z.level) {
            int64_t x = noise.Next();
            hpState += ((x - hpState) * hp) >> 30;
            x -= hpState;
            lp1 += ((x - lp1) * lp) >> 30;
            lp2 += ((lp1 - lp2) * lp) >> 30;
            int64_t level = Percent(z.level);
            // Bursts, attack, then decay. noiseLevel is stepped in the last branch alone, so the
            // decay starts from full level once the attack is over. With attack 0 the middle
            // branch is never entered, so it cannot divide by zero.
            if (i < burstEnd)
                level = level * (spacing - i % spacing) / spacing;
            else if (i - burstEnd < attack)
                level = level * (i - burstEnd) / attack;
            else
                level = (level * noiseLevel.Next()) >> 30;
            v += (lp2 * level) >> 30;
        }
        out[size_t(i)] = v;
    }
}

// The oscillator's spectrum: amplitude of harmonic k (1-based), Q30.
int64_t Harmonic(XmcWave wave, int k)
{
    switch (wave) {
    case kXmcSine: return k == 1 ? kOne : 0;
    case kXmcSaw: return kOne / k;
    case kXmcSquare: return k % 2 ? kOne / k : 0;
    // Odd harmonics with alternating sign: 1, -1/9, 1/25 for k = 1, 3, 5.
    case kXmcTriangle: return k % 2 ? ((k / 2) % 2 ? -kOne : kOne) / (int64_t(k) * k) : 0;
    }
    return 0;
}

// A low-pass of fourth order on the harmonic series: 1 / (1 + (k / cutoff)^4), Q30;
// cutoff in harmonics, Q16.
int64_t CutoffGain(int k, int64_t cutoff)
{
    if (cutoff <= 0)
        return kOne;
    const int64_t r = (int64_t(k) << 32) / cutoff;  // k / cutoff, Q16
    if (r >= int64_t(256) << 16)
        return 0;
    const int64_t r2 = (r * r) >> 16, r4 = (r2 * r2) >> 16;
    // At k equal to the cutoff r4 is 65536 and the gain 1/2; an octave above it is 1/17.
    return (kOne << 16) / (65536 + r4);
}

// Rounds up, so 48 gives 6 just as 64 does; the caller compares 1 << n with v to reject values
// that are not powers of two.
int Log2(int v)
{
    int n = 0;
    while ((1 << n) < v)
        ++n;
    return n;
}

// Renders n frames. The cutoff, level and partial decays move up to and including frame freezeAt
// and then hold, so a loop starting there keeps one timbre and level.
void RenderTone(const XmcPatch& p, int rate, int64_t n, int64_t freezeAt, std::vector<int64_t>& out)
{
    out.assign(size_t(n), 0);
    // Keeps the base pitch's harmonics below half the sample rate: at period 64, harmonic 32 would
    // lie exactly on it, so 31 is the highest.
    const int harmonics = std::min(p.harmonics, p.period / 2 - 1);
    const int64_t baseInc = (int64_t(1) << 32) / p.period;

    std::vector<int64_t> incs, phases(p.detune.size(), 0);
    // Period 64 has a base step of 67108864; a detune of 1000 raises it to 67175972.
    for (int d : p.detune)
        incs.push_back(baseInc * (1000000 + d) / 1000000);
    std::vector<int64_t> partialIncs, partialPhases(p.partials.size(), 0);
    std::vector<Decay> partialLevels;
    for (const XmcPartial& q : p.partials) {
        partialIncs.push_back(baseInc * q.ratio / 1000000);
        partialLevels.emplace_back(q.decayMs, rate);
    }

    Decay cutoff(p.cutoffMs, rate), level(p.decayMs, rate);
    const int64_t cutoffFrom = int64_t(p.cutoffFrom) << 16, cutoffTo = int64_t(p.cutoffTo) << 16;
    std::vector<int64_t> coef(size_t(harmonics) + 1, 0);
    int64_t levelNow = kOne;
    std::vector<int64_t> partialNow(p.partials.size(), kOne);

    for (int64_t i = 0; i < n; ++i) {
        if (i <= freezeAt) {
            const int64_t c = cutoffTo + (((cutoffFrom - cutoffTo) * cutoff.Next()) >> 30);
            for (int k = 1; k <= harmonics; ++k)
                coef[size_t(k)] = (Harmonic(p.wave, k) * CutoffGain(k, p.cutoffFrom ? c : 0)) >> 30;
            levelNow = level.Next();
            for (size_t j = 0; j < partialLevels.size(); ++j)
                partialNow[j] = partialLevels[j].Next();
        }
        int64_t v = 0;
        for (size_t j = 0; j < incs.size(); ++j) {
            // Multiplying by k may overflow 32 bits, but that drops whole cycles only, so the
            // harmonic's phase stays right.
            const uint32_t phase = uint32_t(phases[j]);
            for (int k = 1; k <= harmonics; ++k)
                if (coef[size_t(k)])
                    v += (coef[size_t(k)] * Sine(phase * uint32_t(k))) >> 30;
            phases[j] += incs[j];
        }
        for (size_t j = 0; j < p.partials.size(); ++j) {
            const int64_t amp = (Percent(p.partials[j].level) * partialNow[j]) >> 30;
            v += (Sine(uint32_t(partialPhases[j])) * amp) >> 30;
            partialPhases[j] += partialIncs[j];
        }
        // The overall level also scales the partials, on top of their own decays.
        out[size_t(i)] = Mul30(v, levelNow);
    }
}

int64_t Peak(const std::vector<int64_t>& in)
{
    // Starts at 1 so that Saturate and Store can divide by the peak of a silent signal.
    int64_t most = 1;
    for (int64_t v : in)
        most = std::max(most, v < 0 ? -v : v);
    return most;
}

// Saturation on the signal scaled to full level: drive percent d raises the gain before
// the soft clip to 1 + 4d/100.
void Saturate(std::vector<int64_t>& v, int drive)
{
    if (drive <= 0)
        return;
    // Brings the peak below 2^30 so that the shift left by 30 below fits in 64 bits. With drive 50
    // the gain is 3: a sample at a quarter of the peak becomes 0.75 and leaves SoftClip at about
    // 0.914.
    int shift = 0;
    while ((Peak(v) >> shift) >= kOne)
        ++shift;
    const int64_t most = Peak(v) >> shift, gain = kOne + Percent(drive) * 4;
    for (int64_t& x : v)
        x = SoftClip(Mul30(((x >> shift) << 30) / most, gain));
}

// Scales to the patch's peak and rounds to the stored width.
void Store(const std::vector<int64_t>& in, int peak, int bits, XmcSample& s)
{
    const int64_t most = Peak(in);
    const int64_t target = int64_t(32767) * peak / 100;
    s.data.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        int64_t v = in[i] * target / most;
        // Rounds to a multiple of 256, because WriteSampleData stores the high byte: 1000 becomes
        // 1024. The clamp turns 32767, which would round to 128 * 256, into 32512.
        if (bits == 8)
            v = std::clamp<int64_t>((v + 128) >> 8, -128, 127) * 256;
        s.data[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}

// Non-looped samples end on silence: the last sixteenth fades out linearly.
void FadeTail(std::vector<int64_t>& v)
{
    // Needs at least one frame. With 1600 frames the fade covers 100, from 99/100 down to exactly
    // 0 on the last.
    const size_t n = v.size(), fade = std::max<size_t>(1, n / 16);
    for (size_t i = n - fade; i < n; ++i)
        v[i] = v[i] * int64_t(n - 1 - i) / int64_t(fade);
}

bool DrumRate(int rate, int8_t& relativeNote)
{
    const int rates[3] = {8363, 16726, 33452};
    for (int i = 0; i < 3; ++i)
        if (rate == rates[i]) {
            // The rates double, and each doubling needs an octave more for C-4 to play at that
            // rate: 33452 gives 24.
            relativeNote = int8_t(12 * i);
            return true;
        }
    return false;
}

} // namespace

// Data is written last, by Store; a failure leaves it alone, though bits, loop and tuning fields
// may already have changed.
int XmcSynthesize(const XmcPatch& p, XmcSample& s, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return -1;
    };
    if ((p.bits != 8 && p.bits != 16) || p.peak < 1 || p.peak > 100)
        return fail("bits must be 8 or 16 and peak 1..100");
    std::vector<int64_t> v;
    s.bits = p.bits;
    s.loop = kXmcLoopNone;
    s.loopStart = s.loopLength = 0;
    if (p.drum) {
        if (!DrumRate(p.rate, s.relativeNote))
            return fail("a drum's rate is 8363, 16726 or 33452");
        if (p.lengthMs < 1 || p.lengthMs > 10000)
            return fail("a drum's length is 1..10000 ms");
        s.finetune = 0;
        RenderDrum(p, v);
        // Saturation depends on the signal's shape, so it precedes the fade, and Store comes last
        // because it measures the final peak.
        Saturate(v, p.drive);
        FadeTail(v);
        Store(v, p.peak, p.bits, s);
        return 0;
    }

    const int octaves = Log2(p.period);
    if (p.period < 16 || p.period > 512 || (1 << octaves) != p.period)
        return fail("a tone's period is a power of two from 16 to 512");
    if (p.harmonics < 1 || p.detune.empty() || p.detune.size() > 16 || p.partials.size() > 16 || p.loopPeriods < 1)
        return fail("a tone needs 1..16 oscillators, at most 16 partials, a harmonic and a loop period");
    // Period 32 is one cycle at 8363 Hz sample rate; finetune 2 brings C-4 to 261.6 Hz.
    s.relativeNote = int8_t(12 * (octaves - 5));
    s.finetune = 2;
    // Period 64 gives 16726 frames a second and relative note 12, so the base pitch at C-4 is the
    // same for all periods.
    const int rate = 8363 * p.period / 32;

    int64_t n = 0, freezeAt = 0;
    switch (p.loop) {
    case kXmcLoopForward:
        // lengthMs is not used here: the sample is the attack plus the loop. Period 64, attack 100
        // ms and 4 loop periods give loopStart 1672, loopLength 256 and n = 1928. Whole periods
        // let an undetuned oscillator meet the loop start in phase.
        s.loopStart = int(Frames(p.attackMs, rate));
        s.loopLength = p.period * p.loopPeriods;
        n = s.loopStart + s.loopLength;
        freezeAt = s.loopStart;
        break;
    case kXmcLoopPingPong:
        n = Frames(p.lengthMs, rate);
        s.loopStart = int(Frames(p.loopStartMs, rate));
        s.loopLength = int(n - s.loopStart);
        // Never freezes: a ping-pong loop turns round at its ends, so their levels and timbres
        // need not match.
        freezeAt = n;
        break;
    case kXmcLoopNone:
        n = Frames(p.lengthMs, rate);
        freezeAt = n;
        break;
    }
    if (n < 2 || n > 1 << 20)
        return fail("a tone lasts 2 to 2^20 frames (set its length, or its loop)");
    if (p.loop == kXmcLoopPingPong && s.loopLength < 2)
        return fail("a ping-pong loop must start before the tone's end");
    // Bounds the running time: every frame sums every harmonic of every oscillator.
    const int64_t harmonics = std::min(p.harmonics, p.period / 2 - 1);
    // 16 oscillators of 255 harmonics cost 4080 per frame, which allows 98039 frames.
    if (n * (int64_t(p.detune.size()) * harmonics + int64_t(p.partials.size())) > 400000000)
        return fail("too many frames x oscillators x harmonics (at most 4e8)");
    s.loop = p.loop;
    RenderTone(p, rate, n, freezeAt, v);
    Saturate(v, p.drive);
    // A fade inside a loop would be heard on every pass, so looped tones keep their end.
    if (p.loop == kXmcLoopNone)
        FadeTail(v);
    Store(v, p.peak, p.bits, s);
    return 0;
}
