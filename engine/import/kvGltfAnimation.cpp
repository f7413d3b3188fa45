/*
 * Rewrites glTF animation samplers as keys that a plain linear blend can play. ReadSampler copies
 * and checks the accessor data, LinearKeys turns steps and cubic curves into linear keys, and for
 * rotations ShapeRotations then normalises them, matches their signs and adds keys. Times stay in
 * seconds until the two public sampling functions multiply them by fps. The hold functions come
 * after that, since they work in frames, and fit a track to the clock's range.
 */
#include "kvGltfAnimation.h"

#include "cgltf.h"

#include <algorithm>
#include <cmath>

namespace {

// The most pieces one segment is cut into. It is a power of two, so the loops that double their
// count land on it exactly; a segment still over the tolerance there is accepted as it is.
constexpr int kvMaxSubdivisions = 64;
constexpr double kvDegrees = 180.0 / 3.14159265358979323846;

struct kvValue {
    float v[4];
};

// The sampler's keys: times in seconds and, per key, the value (and for CUBICSPLINE the
// in-tangent and out-tangent, in glTF's order a, v, b).
struct kvSamplerData {
    std::vector<float> times;
    std::vector<kvValue> values; // one per key, or three for CUBICSPLINE
    int components = 3;
    bool cubic = false;
    bool step = false;
};

// Fails on an empty input, too few outputs, a number that is not finite, or times that do not
// strictly rise. Later code relies on this: there is at least one key and each segment has a
// length above zero. Outputs beyond those needed are ignored.
bool ReadSampler(const cgltf_animation_sampler& sampler, int components, kvSamplerData& out)
{
    out.components = components;
    out.cubic = sampler.interpolation == cgltf_interpolation_type_cubic_spline;
    out.step = sampler.interpolation == cgltf_interpolation_type_step;
    const cgltf_size count = sampler.input->count;
    const cgltf_size perKey = out.cubic ? 3 : 1;
    if (count == 0 || sampler.output->count < count * perKey)
        return false;
    out.times.resize(count);
    for (cgltf_size i = 0; i < count; ++i) {
        if (!cgltf_accessor_read_float(sampler.input, i, &out.times[i], 1) || !std::isfinite(out.times[i]))
            return false;
        if (i > 0 && out.times[i] <= out.times[i - 1])
            return false;
    }
    out.values.resize(count * perKey);
    for (cgltf_size i = 0; i < count * perKey; ++i) {
        kvValue& value = out.values[i];
        // Components that are not read keep these values, so the blends, which run over all four,
        // have a defined fourth number for points too.
        value = {{0, 0, 0, 1}};
        if (!cgltf_accessor_read_float(sampler.output, i, value.v, cgltf_size(components)))
            return false;
        for (int c = 0; c < components; ++c)
            if (!std::isfinite(value.v[c]))
                return false;
    }
    return true;
}

// A CUBICSPLINE value sits between its two tangents: key 2 has its value at index 7 and its
// tangents at 6 and 8.
const kvValue& KeyValue(const kvSamplerData& d, size_t k)
{
    return d.values[d.cubic ? 3 * k + 1 : k];
}

// The Hermite curve of glTF's CUBICSPLINE between keys k and k + 1 at u in [0, 1].
kvValue Hermite(const kvSamplerData& d, size_t k, float u)
{
    // glTF gives tangents per second, so they are multiplied by the segment's length to suit u. At
    // u = 0 only h00 is 1 and at u = 1 only h01, so the curve passes through both key values.
    const float dt = d.times[k + 1] - d.times[k];
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    const kvValue& v0 = d.values[3 * k + 1];
    const kvValue& b0 = d.values[3 * k + 2];
    const kvValue& a1 = d.values[3 * (k + 1)];
    const kvValue& v1 = d.values[3 * (k + 1) + 1];
    kvValue r;
    for (int c = 0; c < 4; ++c)
        r.v[c] = h00 * v0.v[c] + h10 * dt * b0.v[c] + h01 * v1.v[c] + h11 * dt * a1.v[c];
    return r;
}

kvValue Lerp(const kvValue& a, const kvValue& b, float u)
{
    kvValue r;
    for (int c = 0; c < 4; ++c)
        r.v[c] = a.v[c] + (b.v[c] - a.v[c]) * u;
    return r;
}

// A quaternion of length zero becomes the identity instead of dividing by zero.
void Normalise(kvValue& q)
{
    const double length = std::sqrt(double(q.v[0]) * q.v[0] + double(q.v[1]) * q.v[1] + double(q.v[2]) * q.v[2] +
                                    double(q.v[3]) * q.v[3]);
    if (length <= 0) {
        q = {{0, 0, 0, 1}};
        return;
    }
    for (float& c : q.v)
        c = float(c / length);
}

double Dot(const kvValue& a, const kvValue& b)
{
    return double(a.v[0]) * b.v[0] + double(a.v[1]) * b.v[1] + double(a.v[2]) * b.v[2] + double(a.v[3]) * b.v[3];
}

// Angle in degrees between the rotations of two unit quaternions.
double RotationAngle(const kvValue& a, const kvValue& b)
{
    // q and -q are the same rotation, hence the absolute value. The limit of 1 keeps rounding from
    // pushing acos out of its domain and giving NaN.
    return 2 * std::acos(std::min(1.0, std::fabs(Dot(a, b)))) * kvDegrees;
}

// Negates b when needed to take the shorter arc. Nearly equal rotations are blended linearly,
// because the sine that the weights are divided by goes to zero there.
kvValue Slerp(const kvValue& a, kvValue b, float u)
{
    double c = Dot(a, b);
    if (c < 0) {
        for (float& x : b.v)
            x = -x;
        c = -c;
    }
    kvValue r;
    if (c > 0.99999) {
        r = Lerp(a, b, u);
    } else {
        const double angle = std::acos(c), s = std::sin(angle);
        const double wa = std::sin((1 - u) * angle) / s, wb = std::sin(u * angle) / s;
        for (int i = 0; i < 4; ++i)
            r.v[i] = float(wa * a.v[i] + wb * b.v[i]);
    }
    Normalise(r);
    return r;
}

// The largest rotation error, in degrees, of the component-wise blend of a and b against
// their arc.
double BlendError(const kvValue& a, const kvValue& b)
{
    double worst = 0;
    // Samples the seven inner eighths. Lerp does not flip signs as Slerp does, so a and b must
    // already lie on the same side.
    for (int i = 1; i < 8; ++i) {
        const float u = float(i) / 8;
        kvValue blend = Lerp(a, b, u);
        Normalise(blend);
        worst = std::max(worst, RotationAngle(blend, Slerp(a, b, u)));
    }
    return worst;
}

// The time between two keys that is too short to hold anything between them: the
// doubled keys of a STEP.
float StepGap(float time)
{
    // The gap grows with the time so that subtracting it still changes a float: 0.001 s up to 1000
    // s, and 0.002 s at 2000 s.
    return std::max(1e-3f, std::fabs(time) * 1e-6f);
}

// The widest range among the components: x from 0 to 10 and y from 0 to 3 give 10.
float Extent(const kvSamplerData& d)
{
    float extent = 0;
    for (int c = 0; c < d.components; ++c) {
        float lo = KeyValue(d, 0).v[c], hi = lo;
        for (size_t k = 0; k < d.times.size(); ++k) {
            lo = std::min(lo, KeyValue(d, k).v[c]);
            hi = std::max(hi, KeyValue(d, k).v[c]);
        }
        extent = std::max(extent, hi - lo);
    }
    return extent;
}

double Distance(const kvValue& a, const kvValue& b, bool rotation)
{
    if (rotation) {
        // Hermite and Lerp results are not of unit length, which RotationAngle needs.
        kvValue x = a, y = b;
        Normalise(x);
        Normalise(y);
        return RotationAngle(x, y);
    }
    double sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += double(a.v[c] - b.v[c]) * (a.v[c] - b.v[c]);
    return std::sqrt(sum);
}

// How many pieces segment k of a CUBICSPLINE needs so that the linear blend of its samples
// stays within the tolerance.
int CurvePieces(const kvSamplerData& d, size_t k, double tolerance, bool rotation)
{
    // Tries 1, 2, 4 and so on up to 32 pieces, comparing the curve with the chord at the middle of
    // each piece.
    for (int n = 1; n < kvMaxSubdivisions; n *= 2) {
        double worst = 0;
        for (int j = 0; j < n; ++j) {
            const float u0 = float(j) / float(n), u1 = float(j + 1) / float(n);
            const kvValue mid = Hermite(d, k, (u0 + u1) / 2);
            worst = std::max(worst, Distance(mid, Lerp(Hermite(d, k, u0), Hermite(d, k, u1), 0.5f), rotation));
        }
        if (worst <= tolerance)
            return n;
    }
    return kvMaxSubdivisions;
}

// Times (seconds) and values as the engine should blend them linearly.
void LinearKeys(const kvSamplerData& d, bool rotation, std::vector<float>& times, std::vector<kvValue>& values)
{
    const size_t count = d.times.size();
    // The floor keeps a constant track, whose extent is 0, from asking for an exact match. An
    // extent of 10 allows an error of 0.01.
    const double tolerance = rotation ? kvRotationTolerance : std::max(1e-5f, Extent(d) * kvCurveTolerance);
    for (size_t k = 0; k < count; ++k) {
        times.push_back(d.times[k]);
        values.push_back(KeyValue(d, k));
        if (k + 1 == count)
            break;
        if (d.step) {
            // Repeats the old value just before the next key, so the jump happens within the gap:
            // keys at 1 s and 2 s become 1, 1.999 and 2.
            times.push_back(d.times[k + 1] - StepGap(d.times[k + 1]));
            values.push_back(KeyValue(d, k));
        } else if (d.cubic) {
            const int pieces = CurvePieces(d, k, tolerance, rotation);
            for (int j = 1; j < pieces; ++j) {
                const float u = float(j) / float(pieces);
                times.push_back(d.times[k] + (d.times[k + 1] - d.times[k]) * u);
                values.push_back(Hermite(d, k, u));
            }
        }
    }
}

// Unit quaternions on one side of the sphere, with keys added where blending two of them
// component by component would leave their arc by more than the tolerance.
void ShapeRotations(std::vector<float>& times, std::vector<kvValue>& values, bool step)
{
    std::vector<float> t;
    std::vector<kvValue> q;
    for (size_t i = 0; i < values.size(); ++i) {
        kvValue v = values[i];
        Normalise(v);
        // Blending towards the opposite sign would pass close to zero and turn the long way round,
        // so each key is brought to the side of the one before it.
        if (!q.empty() && Dot(q.back(), v) < 0)
            for (float& c : v.v)
                c = -c;
        // The jump of a STEP gets no keys in between, which would turn it into a visible motion.
        // The factor 1.5 leaves room for rounding in the subtracted times.
        if (!q.empty() && !(step && times[i] - t.back() <= StepGap(times[i]) * 1.5f)) {
            const kvValue from = q.back();
            const float t0 = t.back();
            int pieces = 1;
            // Slerp turns at a constant rate, so the first piece stands for all of them. Across 90
            // degrees the blend strays by about 0.9 degrees, which is too much; two pieces of 45
            // degrees stray by about 0.11, so one key is added halfway.
            while (pieces < kvMaxSubdivisions && BlendError(from, Slerp(from, v, 1.0f / float(pieces))) > kvRotationTolerance)
                pieces *= 2;
            for (int j = 1; j < pieces; ++j) {
                const float u = float(j) / float(pieces);
                t.push_back(t0 + (times[i] - t0) * u);
                q.push_back(Slerp(from, v, u));
            }
        }
        t.push_back(times[i]);
        q.push_back(v);
    }
    times.swap(t);
    values.swap(q);
}

} // namespace

bool kvSamplePointKeys(const cgltf_animation_sampler& sampler, float fps, std::vector<kvKeyPoint3f>& keys)
{
    kvSamplerData data;
    if (!ReadSampler(sampler, 3, data))
        return false;
    std::vector<float> times;
    std::vector<kvValue> values;
    LinearKeys(data, false, times, values);
    keys.clear();
    for (size_t i = 0; i < times.size(); ++i)
        keys.push_back({times[i] * fps, {values[i].v[0], values[i].v[1], values[i].v[2]}});
    return true;
}

bool kvSampleQuatKeys(const cgltf_animation_sampler& sampler, float fps, std::vector<kvKeyQuat>& keys)
{
    kvSamplerData data;
    if (!ReadSampler(sampler, 4, data))
        return false;
    std::vector<float> times;
    std::vector<kvValue> values;
    LinearKeys(data, true, times, values);
    // Must follow LinearKeys, because the samples taken from a cubic curve also need unit length
    // and matching signs.
    ShapeRotations(times, values, data.step);
    keys.clear();
    for (size_t i = 0; i < times.size(); ++i)
        keys.push_back({times[i] * fps, {values[i].v[0], values[i].v[1], values[i].v[2], values[i].v[3]}});
    return true;
}

// An empty track stays empty. With end 10, keys at 2 and 5 become 0, 2, 5 and 11. Of several keys
// at or before 0 just the latest stays, at its own time, so the blend across 0 is unchanged: -4,
// -1 and 3 leave -1 and 3.
template <class Key>
static void Hold(std::vector<Key>& keys, float end)
{
    if (keys.empty())
        return;
    if (keys.front().time > 0) {
        Key first = keys.front();
        first.time = 0;
        keys.insert(keys.begin(), first);
    }
    // Keys before 0 are cut at 0 by the clock, which never goes below its start.
    while (keys.size() > 1 && keys[1].time <= 0)
        keys.erase(keys.begin());
    keys.front().time = std::min(keys.front().time, 0.0f);
    while (keys.size() > 1 && keys.back().time > end + 1)
        keys.pop_back();
    Key last = keys.back();
    if (last.time < end + 1) {
        last.time = end + 1;
        keys.push_back(last);
    }
}

void kvHoldPointKeys(std::vector<kvKeyPoint3f>& keys, float end)
{
    Hold(keys, end);
}

void kvHoldQuatKeys(std::vector<kvKeyQuat>& keys, float end)
{
    Hold(keys, end);
}

// Takes the last key as the latest, as glTF times rise. A time that is unreadable, negative or not
// finite counts as 0.
float kvSamplerSeconds(const cgltf_animation_sampler& sampler)
{
    float last = 0;
    if (sampler.input->count > 0 && !cgltf_accessor_read_float(sampler.input, sampler.input->count - 1, &last, 1))
        return 0;
    return std::isfinite(last) ? std::max(last, 0.0f) : 0;
}
