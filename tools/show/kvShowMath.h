// Vector and rotation helpers of the show generator (build time, single-threaded).
#pragma once

#include "kvMatrix.h"

#include <cmath>

constexpr float kvPi = 3.14159265f;

inline kvVec3 operator+(kvVec3 a, kvVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline kvVec3 operator-(kvVec3 a, kvVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline kvVec3 operator*(kvVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(kvVec3 a, kvVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline kvVec3 Cross(kvVec3 a, kvVec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline kvVec3 Normalised(kvVec3 v)
{
    float length = std::sqrt(Dot(v, v));
    return length > 0 ? v * (1 / length) : v;
}
inline kvVec3 Lerp(kvVec3 a, kvVec3 b, float u) { return a + (b - a) * u; }
inline float Smooth(float u)
{
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    return u * u * (3 - 2 * u);
}

// The rotation whose rows are the axes x, y, z (the row-vector convention of MatrixFromQuat).
kvQuat QuatFromAxes(kvVec3 x, kvVec3 y, kvVec3 z);
// The rotation of a camera or light at eye that looks at target (along its -z), up roughly y.
kvQuat LookAt(kvVec3 eye, kvVec3 target, float roll = 0);
kvQuat Turn(kvVec3 axis, float angle);
// a then b, in the row-vector convention (a point turns by a first).
kvQuat Then(kvQuat a, kvQuat b);
