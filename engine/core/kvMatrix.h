// Matrices, vectors, quaternions and planes of the scene graph, and their helpers.
//
// A kvMatrix is 16 floats, row-major (element 4 x row + column). Vectors are rows
// multiplied on the left (p' = p x M), so A x B applies A first; the translation is the
// fourth row. Every transform is affine: helpers that build a matrix keep the fourth
// column at (0, 0, 0, 1), helpers that read one ignore it. This is the layout Direct3D 9
// fixed-function transforms take unchanged.
#pragma once

#include <cstdint>

class kvcStorage;

struct kvVec3 {
    float x, y, z;
};

// x, y, z, w; need not be unit length (MatrixFromQuat divides by the squared length).
struct kvQuat {
    float x, y, z, w;
};

// a, b, c, d: a point p is on the outer side when a px + b py + c pz + d > 0.
struct kvPlane {
    float a, b, c, d;
};

struct kvMatrix {
    float m[16];
};

extern const kvMatrix kvIdentityMatrix;

// result = a x b for affine matrices. result may not alias a or b.
void MatrixMultiplyAffine(kvMatrix& result, const kvMatrix& a, const kvMatrix& b);
// The inverse of an affine matrix; the identity when its 3 x 3 part is singular.
void MatrixInverseAffine(kvMatrix& result, const kvMatrix& m);
// The first three columns of m, fourth column (0, 0, 0, 1).
void MatrixCopyAffine(kvMatrix& result, const kvMatrix& m);
// Writes only the 3 x 3 part: the row-vector rotation of q (the identity for q = 0).
void MatrixFromQuat(kvMatrix& result, const kvQuat& q);
// Left-handed perspective; fov is horizontal in radians, ratio is width / height.
void MatrixPerspective(kvMatrix& result, float fov, float nearZ, float farZ, float ratio);
// The plane through the camera position whose normal is the camera-space direction d
// carried by the camera matrix's 3 x 3 part.
kvPlane PlaneFromCameraDirection(const kvMatrix& camera, const kvVec3& d);
// The factor a bounding radius is multiplied by when its sphere is carried by m; never
// smaller than the longest of the first three rows.
float MatrixRadiusScale(const kvMatrix& m);
// p x m as a point (translation included).
kvVec3 TransformPoint(const kvVec3& p, const kvMatrix& m);

// Reads a 64-byte matrix chunk into m; m is untouched when the chunk is short. 0 or 2.
int ReadMatrixChunk(kvcStorage* storage, kvMatrix& m);
void WriteMatrixChunk(kvcStorage* storage, const kvMatrix& m, uint32_t tag);
