/*
 * Builds, combines, inverts and applies row-vector transforms, and stores them as raw chunks of 16
 * floats. The affine helpers compute only the first three columns and set the fourth through
 * SetFourthColumn. MatrixPerspective is the exception: its fourth column is (0, 0, 1, 0), which
 * MatrixMultiplyAffine or MatrixCopyAffine would overwrite.
 */
#include "kvMatrix.h"

#include "kvcStorage.h"

#include <cmath>

const kvMatrix kvIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

static void SetFourthColumn(kvMatrix& r)
{
    r.m[3] = 0;
    r.m[7] = 0;
    r.m[11] = 0;
    r.m[15] = 1;
}

void MatrixMultiplyAffine(kvMatrix& r, const kvMatrix& a, const kvMatrix& b)
{
    for (int row = 0; row < 4; ++row) {
        const float* ar = a.m + 4 * row;
        for (int col = 0; col < 3; ++col) {
            float sum = ar[0] * b.m[col] + ar[1] * b.m[4 + col] + ar[2] * b.m[8 + col];
            // The fourth row is a point: it also picks up b's translation.
            r.m[4 * row + col] = row == 3 ? sum + b.m[12 + col] : sum;
        }
    }
    SetFourthColumn(r);
}

// Divides the 3 x 3 cofactors by the determinant. r is filled while m is still being read, so the
// two must be different matrices.
void MatrixInverseAffine(kvMatrix& r, const kvMatrix& m)
{
    const float* s = m.m;
    // Minors of the first column: they give the determinant and, scaled and signed, the first row
    // of the inverse.
    float c00 = s[5] * s[10] - s[6] * s[9];
    float c10 = s[1] * s[10] - s[2] * s[9];
    float c20 = s[1] * s[6] - s[2] * s[5];
    float det = s[0] * c00 - s[4] * c10 + s[8] * c20;
    if (det == 0) {
        r = kvIdentityMatrix;
        return;
    }
    float k = 1 / det;
    r.m[0] = c00 * k;
    r.m[1] = -c10 * k;
    r.m[2] = c20 * k;
    r.m[4] = -(s[4] * s[10] - s[6] * s[8]) * k;
    r.m[5] = (s[0] * s[10] - s[2] * s[8]) * k;
    r.m[6] = -(s[0] * s[6] - s[2] * s[4]) * k;
    r.m[8] = (s[4] * s[9] - s[5] * s[8]) * k;
    r.m[9] = -(s[0] * s[9] - s[1] * s[8]) * k;
    r.m[10] = (s[0] * s[5] - s[1] * s[4]) * k;
    // The inverse translation is the negated old one carried by the inverted 3 x 3 part, so that
    // part must be complete first. Scale 2 with x translation 6 gives 0.5 and -3.
    for (int col = 0; col < 3; ++col)
        r.m[12 + col] = -(s[12] * r.m[col] + s[13] * r.m[4 + col] + s[14] * r.m[8 + col]);
    SetFourthColumn(r);
}

void MatrixCopyAffine(kvMatrix& r, const kvMatrix& m)
{
    r = m;
    SetFourthColumn(r);
}

void MatrixFromQuat(kvMatrix& r, const kvQuat& q)
{
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Scaling by 2 / n cancels the quaternion's length. For (0, 0, 2, 2), n is 8 and s is 0.25, so
    // m[0] is 0 and m[1] is 1: x turns onto y.
    float s = n == 0 ? 0 : 2 / n;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0] = 1 - s * (yy + zz);
    r.m[1] = s * (xy + wz);
    r.m[2] = s * (xz - wy);
    r.m[4] = s * (xy - wz);
    r.m[5] = 1 - s * (xx + zz);
    r.m[6] = s * (yz + wx);
    r.m[8] = s * (xz + wy);
    r.m[9] = s * (yz - wx);
    r.m[10] = 1 - s * (xx + yy);
}

void MatrixPerspective(kvMatrix& r, float fov, float nearZ, float farZ, float ratio)
{
    float c = float(1 / std::tan(double(fov) / 2));
    r = kvMatrix{};
    r.m[0] = c;
    r.m[5] = c * ratio;
    // Depth after the divide by w (the incoming z) runs from 0 at nearZ to 1 at farZ, which must
    // differ. With 1 and 101, z = 101 gives 102.01 - 1.01 = 101, over w = 101.
    r.m[10] = farZ / (farZ - nearZ);
    r.m[14] = -nearZ * farZ / (farZ - nearZ);
    r.m[11] = 1;
}

kvPlane PlaneFromCameraDirection(const kvMatrix& c, const kvVec3& d)
{
    kvPlane p;
    p.a = d.x * c.m[0] + d.y * c.m[4] + d.z * c.m[8];
    p.b = d.x * c.m[1] + d.y * c.m[5] + d.z * c.m[9];
    p.c = d.x * c.m[2] + d.y * c.m[6] + d.z * c.m[10];
    // Chosen so that the camera position itself evaluates to 0. The normal keeps the length it was
    // given.
    p.d = -(p.a * c.m[12] + p.b * c.m[13] + p.c * c.m[14]);
    return p;
}

static float Larger(float a, float b)
{
    return a > b ? a : b;
}

float MatrixRadiusScale(const kvMatrix& m)
{
    const float* a = m.m;
    const float* b = m.m + 4;
    const float* c = m.m + 8;
    float la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    float lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    float lc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    float s = Larger(la, Larger(lb, lc));
    const float sqrt2 = 1.4142135f;
    // Works on squared lengths until the final root. No added term is negative, so the result
    // cannot fall below the longest row.
    for (int j = 0; j < 3; ++j) {
        float aj = std::fabs(a[j]);
        float bj = std::fabs(b[j]);
        s = s + aj * bj + sqrt2 * bj * Larger(aj, bj);
    }
    return std::sqrt(s);
}

kvVec3 TransformPoint(const kvVec3& p, const kvMatrix& m)
{
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
            p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

int ReadMatrixChunk(kvcStorage* storage, kvMatrix& m)
{
    kvMatrix read;
    int result = storage->Read(read.m, sizeof read.m);
    if (result == 0)
        m = read;
    return result;
}

void WriteMatrixChunk(kvcStorage* storage, const kvMatrix& m, uint32_t tag)
{
    storage->WriteChunk(m.m, sizeof m.m, tag);
}
