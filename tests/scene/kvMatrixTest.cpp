/*
 * Checks the affine matrix functions against results worked out by hand or by composing simple
 * matrices. The convention throughout is that points are row vectors: the translation sits in
 * m[12] to m[14], and the left factor of a product acts first. The tests share no state, and
 * results that involve rounding are compared within a tolerance.
 */
#include "kvSceneTestUtil.h"

#include <cmath>

TEST(kvMatrix, MultiplyAppliesLeftFirstAndKeepsAffineColumn)
{
    kvMatrix a = kvScaling(2);
    a.m[3] = 7; // ignored on reading
    kvMatrix b = kvTranslation(1, 2, 3);
    kvMatrix r;
    MatrixMultiplyAffine(r, a, b);
    // Scaling comes first, so the translation stays (1, 2, 3); the reverse order would give (2, 4,
    // 6).
    kvMatrix expected = kvScaling(2);
    expected.m[12] = 1;
    expected.m[13] = 2;
    expected.m[14] = 3;
    kvExpectMatrixNear(r, expected);

    // Translate, then turn: the translation turns too.
    MatrixMultiplyAffine(r, kvTranslation(1, 0, 0), kvQuarterTurnZ());
    EXPECT_NEAR(r.m[12], 0, 1e-6);
    EXPECT_NEAR(r.m[13], 1, 1e-6);
}

TEST(kvMatrix, InverseUndoesAndSingularGivesIdentity)
{
    kvMatrix m;
    MatrixMultiplyAffine(m, kvQuarterTurnZ(), kvTranslation(5, -2, 3));
    // Doubling the first row makes the matrix more than a rotation, so transposing its 3 x 3 part
    // would not invert it.
    m.m[0] *= 2;
    m.m[1] *= 2;
    kvMatrix inverse, product;
    MatrixInverseAffine(inverse, m);
    MatrixMultiplyAffine(product, m, inverse);
    kvExpectMatrixNear(product, kvIdentityMatrix);

    kvMatrix zeroRow = kvTranslation(1, 2, 3);
    zeroRow.m[4] = zeroRow.m[5] = zeroRow.m[6] = 0;
    // A zero row has no inverse. The whole result becomes the identity, so the translation (1, 2,
    // 3) is dropped too.
    MatrixInverseAffine(inverse, zeroRow);
    kvExpectMatrixNear(inverse, kvIdentityMatrix, 0);
}

TEST(kvMatrix, FromQuat)
{
    // A quaternion and its negative mean the same turn, length does not matter, and the zero
    // quaternion, which cannot be normalised, gives no turn.
    struct Case {
        kvQuat q;
        kvMatrix expected;
    } cases[] = {
        {{0, 0, 0, -1}, kvIdentityMatrix},
        {{0, 0, 0, 2}, kvIdentityMatrix},
        {{0, 0, 0, 0}, kvIdentityMatrix},
        {{0, 0, 0.7071068f, 0.7071068f}, kvQuarterTurnZ()},
        {{0, 0, 0.5f, 0.5f}, kvQuarterTurnZ()}, // not unit: still a pure rotation
    };
    for (const Case& c : cases) {
        kvMatrix r = kvIdentityMatrix;
        r.m[12] = 9; // only the 3 x 3 part is written
        MatrixFromQuat(r, c.q);
        kvMatrix expected = c.expected;
        expected.m[12] = 9;
        kvExpectMatrixNear(r, expected);
    }
}

TEST(kvMatrix, Perspective)
{
    kvMatrix p;
    MatrixPerspective(p, 3.14159265f / 4, 1, 100, 4.0f / 3);
    // The angle spans the width: 1 / tan(pi / 8) = 2.4142, and the height gets 4/3 of that. Depth
    // 1 maps to 1.0101 - 1.0101 = 0, and depth 100 to (101.01 - 1.01) / 100 = 1.
    EXPECT_NEAR(p.m[0], 2.4142, 1e-4);
    EXPECT_NEAR(p.m[5], 3.2189, 1e-4);
    EXPECT_NEAR(p.m[10], 1.0101, 1e-4);
    EXPECT_NEAR(p.m[14], -1.0101, 1e-4);
    EXPECT_EQ(p.m[11], 1);
    EXPECT_EQ(p.m[15], 0);
    EXPECT_EQ(p.m[1], 0);
}

TEST(kvMatrix, RadiusScale)
{
    EXPECT_NEAR(MatrixRadiusScale(kvIdentityMatrix), 1.5538, 1e-4);
    EXPECT_NEAR(MatrixRadiusScale(kvScaling(2)), 2 * 1.5538, 2e-4);
    // Translation does not enter; the factor is never below the longest row.
    EXPECT_FLOAT_EQ(MatrixRadiusScale(kvTranslation(100, 0, 0)), MatrixRadiusScale(kvIdentityMatrix));
    kvMatrix stretched = kvIdentityMatrix;
    stretched.m[8] = 10; // third row (10, 0, 1)
    // The unit z vector maps to (10, 0, 1), about 10.05 long; a smaller factor would let a scaled
    // sphere miss that point.
    EXPECT_GE(MatrixRadiusScale(stretched), std::sqrt(101.0f));
}

TEST(kvMatrix, PlaneFromCameraDirection)
{
    kvPlane p = PlaneFromCameraDirection(kvTranslation(5, 0, 0), {1, 0, 0});
    EXPECT_FLOAT_EQ(p.a, 1);
    // The plane passes through the camera's position: 1 * 5 - 5 = 0.
    EXPECT_FLOAT_EQ(p.d, -5);
    p = PlaneFromCameraDirection(kvQuarterTurnZ(), {1, 0, 0});
    EXPECT_NEAR(p.b, 1, 1e-6);
}
