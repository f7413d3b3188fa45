/*
 * Builds and combines the rotations, as quaternions, that place and aim things in the show.
 */
#include "kvShowMath.h"

// The axes must be orthonormal and right-handed. Each branch divides by four times the component
// it takes from the diagonal, choosing a large one to keep the divisor away from zero: a half turn
// about x has trace -1 and gives s = 4, x = 1.
kvQuat QuatFromAxes(kvVec3 x, kvVec3 y, kvVec3 z)
{
    float m[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4};
    }
    if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
        return {s / 4, (m[0][1] + m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s};
    }
    if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
        return {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    float s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    return {(m[2][0] + m[0][2]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[0][1] - m[1][0]) / s};
}

// The view direction must not be parallel to the rolled up vector, or their cross product gives no
// right axis.
kvQuat LookAt(kvVec3 eye, kvVec3 target, float roll)
{
    kvVec3 back = Normalised(eye - target);
    kvVec3 up = {std::sin(roll), std::cos(roll), 0};
    kvVec3 right = Normalised(Cross(up, back));
    return QuatFromAxes(right, Cross(back, right), back);
}

// The axis must have unit length; the angle is in radians.
kvQuat Turn(kvVec3 axis, float angle)
{
    float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

kvQuat Then(kvQuat a, kvQuat b)
{
    // The row-vector matrix of q applies the usual rotation of q, so "a, then b" is the
    // Hamilton product b * a.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}
