/*
 * Checks a 16.16 fixed-point 3x3 matrix: how scale, shear and turns build up its entries, and how
 * Decompose takes those parts back out. The decomposition cases start from a fresh matrix, apply
 * some of scale, shear and turns in that order, call Decompose, then read the stored triples and
 * the entries left behind. The change flags link the two halves, because with both at zero
 * Decompose leaves the triples as they are. A last case covers the free vector helpers.
 */
#include "platform/FixedMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/FixedVector.h"

namespace {

constexpr Fixed kQuarter = 0x1921F; // pi/2 truncated
constexpr Fixed kHalf = 0x3243F; // pi truncated

// Compares exactly, without a tolerance, so it suits only cases whose entries are known to the
// last bit. Taking the array by const reference lets callers pass a braced 3x3 list directly.
void ExpectEntries(const FixedMatrix3& mx, const Fixed (&want)[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(mx.m[i][j], want[i][j]) << "entry " << i << "," << j;
}

TEST(FixedMatrix3, StartsAsIdentity)
{
    FixedMatrix3 mx;
    ExpectEntries(mx, {{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {0, 0, kFixedOne}});
    EXPECT_EQ(mx.GetScale(), (FixedPoint3{kFixedOne, kFixedOne, kFixedOne}));
    EXPECT_EQ(mx.GetShear(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(mx.GetRotation(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(mx.scaleShearChanged, 0);
    EXPECT_EQ(mx.rotationChanged, 0);
}

TEST(FixedMatrix3, ProductSnapsQuarterTurnToUnit)
{
    // Cached sine 0xFFFF and cosine 0 of a quarter turn about z.
    FixedMatrix3 mx;
    mx.RotateSinCos(0xFFFF, 0, kAxisZ);
    // The plain product of one and 0xFFFF would leave 0xFFFF here, one unit short; the expected
    // entries are exactly plus and minus 0x10000.
    ExpectEntries(mx, {{0, kFixedOne, 0}, {-kFixedOne, 0, 0}, {0, 0, kFixedOne}});
    EXPECT_EQ(mx.rotationChanged, 1);
    EXPECT_EQ(mx.scaleShearChanged, 0);
}

TEST(FixedMatrix3, IdentityScaleSetsNoFlags)
{
    FixedMatrix3 mx;
    // Each of these four calls is neutral: factors of one, zero shears, sine 0 with cosine one,
    // and angle 0. A neutral call must not raise a flag, or the next Decompose would do needless
    // work and overwrite the triples.
    mx.Scale(kFixedOne, kFixedOne, kFixedOne);
    mx.Shear(0, 0, 0);
    mx.RotateSinCos(0, kFixedOne, kAxisX);
    mx.RotateAngle(0, kAxisY);
    EXPECT_EQ(mx.scaleShearChanged, 0);
    EXPECT_EQ(mx.rotationChanged, 0);
    mx.rotation = {5, 6, 7}; // Decompose without flags must leave the triples alone
    mx.Decompose();
    EXPECT_EQ(mx.GetRotation(), (FixedPoint3{5, 6, 7}));
    EXPECT_EQ(mx.GetScale(), (FixedPoint3{kFixedOne, kFixedOne, kFixedOne}));
}

TEST(FixedMatrix3, DecomposesPlainScale)
{
    FixedMatrix3 mx;
    mx.Scale(0x20000, 0x30000, 0x40000);
    mx.Decompose();
    EXPECT_EQ(mx.GetScale(), (FixedPoint3{0x20000, 0x30000, 0x40000}));
    EXPECT_EQ(mx.GetShear(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(mx.GetRotation(), (FixedPoint3{0, 0, 0}));
}

// A mirror has determinant -1, which no rotation can have, so the sign moves into the scale. All
// three factors turn negative, not just x, and the rows left over are the original ones negated:
// (-1,0,0) becomes (1,0,0) and (0,1,0) becomes (0,-1,0). What remains is a half turn about x,
// reported as half turns in the first and third angles.
TEST(FixedMatrix3, MirrorBecomesNegativeScaleAndHalfTurns)
{
    FixedMatrix3 mx;
    mx.Scale(-kFixedOne, kFixedOne, kFixedOne);
    mx.Decompose();
    EXPECT_EQ(mx.GetScale(), (FixedPoint3{-kFixedOne, -kFixedOne, -kFixedOne}));
    ExpectEntries(mx, {{kFixedOne, 0, 0}, {0, -kFixedOne, 0}, {0, 0, -kFixedOne}});
    EXPECT_EQ(mx.GetRotation(), (FixedPoint3{kHalf, 0, kHalf}));
}

TEST(FixedMatrix3, QuarterTurnAboutXFallsBeyondTheMargin)
{
    FixedMatrix3 mx;
    mx.RotateAngle(kQuarter, kAxisX);
    mx.Decompose();
    // The turn about x is stored in the middle slot, rotation.y. At a quarter turn the other two
    // angles act about the same line and cannot be told apart, so both are expected to be zero.
    EXPECT_EQ(mx.GetRotation(), (FixedPoint3{0, kQuarter, 0}));
}

TEST(FixedMatrix3, ShearMatrixAndDeterminant)
{
    FixedMatrix3 mx;
    mx.Shear(0x8000, 0x4000, 0x2000);
    // The shears land below the diagonal in the order [1][0], [2][0], [2][1]. With ones on the
    // diagonal and zeros above it, the determinant stays exactly one.
    ExpectEntries(mx, {{kFixedOne, 0, 0}, {0x8000, kFixedOne, 0}, {0x4000, 0x2000, kFixedOne}});
    EXPECT_EQ(mx.Determinant(), kFixedOne);
    mx.Scale(0x20000, 0x30000, 0x10000);
    // Scaling multiplies the determinant by the product of the factors: 2 * 3 * 1 = 6, which is
    // 0x60000.
    EXPECT_EQ(mx.Determinant(), 0x60000);
    FixedMatrix3 copy;
    copy.CopyMatrix(mx);
    EXPECT_EQ(copy.m[2][1], mx.m[2][1]);
    EXPECT_EQ(copy.scaleShearChanged, 0); // only the entries are copied
    copy.SetIdentityMatrix();
    EXPECT_EQ(copy.m[2][1], 0);
}

// Compose scale, shear and the three turns from random values and take them apart again;
// compare with the values in doubles.
TEST(FixedMatrix3, DecomposeInvertsComposition)
{
    std::mt19937 rng(7);
    // The ranges keep the answer unique. Angles stay inside half a turn so they cannot wrap, the
    // tilt stays below pi/2 (about 1.571) where the other two angles merge, and positive scales
    // avoid the mirror case. The lower bound of 0.25 limits how far dividing by a scale magnifies
    // rounding errors.
    std::uniform_real_distribution<double> angle(-3.1, 3.1), tilt(-1.4, 1.4), sc(0.25, 4.0),
        sh(-1.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        FixedPoint3 s{DoubleToFixed(sc(rng)), DoubleToFixed(sc(rng)), DoubleToFixed(sc(rng))};
        FixedPoint3 h{DoubleToFixed(sh(rng)), DoubleToFixed(sh(rng)), DoubleToFixed(sh(rng))};
        FixedPoint3 r{
            DoubleToFixed(angle(rng)), DoubleToFixed(tilt(rng)), DoubleToFixed(angle(rng))};
        FixedMatrix3 mx;
        mx.Scale(s.x, s.y, s.z);
        mx.Shear(h.x, h.y, h.z);
        // Decompose assumes this order: scale, shear, then the turns about z, x and y. The triple
        // is not indexed by axis: r.x is the turn about y and r.y the turn about x. Swapping any
        // of these calls would yield different angles.
        mx.RotateAngle(r.z, kAxisZ);
        mx.RotateAngle(r.y, kAxisX);
        mx.RotateAngle(r.x, kAxisY);
        mx.Decompose();
        const double tol = 0.004; // a handful of 16.16 roundings per entry, amplified by division
        EXPECT_NEAR(FixedToDouble(mx.scale.x), FixedToDouble(s.x), tol);
        EXPECT_NEAR(FixedToDouble(mx.scale.y), FixedToDouble(s.y), tol);
        EXPECT_NEAR(FixedToDouble(mx.scale.z), FixedToDouble(s.z), tol);
        EXPECT_NEAR(FixedToDouble(mx.shear.x), FixedToDouble(h.x), tol);
        EXPECT_NEAR(FixedToDouble(mx.shear.y), FixedToDouble(h.y), tol);
        EXPECT_NEAR(FixedToDouble(mx.shear.z), FixedToDouble(h.z), tol);
        EXPECT_NEAR(FixedToDouble(mx.rotation.x), FixedToDouble(r.x), tol);
        EXPECT_NEAR(FixedToDouble(mx.rotation.y), FixedToDouble(r.y), tol);
        EXPECT_NEAR(FixedToDouble(mx.rotation.z), FixedToDouble(r.z), tol);
        EXPECT_NEAR(FixedToDouble(mx.Determinant()), 1.0, tol); // rows are orthonormal now
    }
}

// A zero scale factor leaves a zero row; the turns of the other rows still come out.
TEST(FixedMatrix3, SingularMatrixKeepsTurnsAndZeroScale)
{
    // Stored in the layout of the rotation triple: the turn about y, then x, then z.
    const Fixed turn[3] = {DoubleToFixed(0.4), DoubleToFixed(-0.3), DoubleToFixed(1.2)};
    const FixedPoint3 flats[] = {{0, kFixedOne, kFixedOne}, {kFixedOne, 0, kFixedOne},
        {kFixedOne, kFixedOne, 0}, {0, 0, kFixedOne}, {0, kFixedOne, 0}};
    for (const FixedPoint3& s : flats) {
        FixedMatrix3 mx;
        mx.Scale(s.x, s.y, s.z);
        mx.RotateAngle(turn[2], kAxisZ);
        mx.RotateAngle(turn[1], kAxisX);
        mx.RotateAngle(turn[0], kAxisY);
        mx.Decompose();
        // Lengths of rows built from truncated sines come out a unit or two short.
        EXPECT_NEAR(mx.scale.x, s.x, 4);
        EXPECT_NEAR(mx.scale.y, s.y, 4);
        EXPECT_NEAR(mx.scale.z, s.z, 4);
        // Reads as "if the factor was zero, the result is exactly zero". The tolerance of 4 above
        // would also accept a tiny nonzero length.
        EXPECT_TRUE(s.x != 0 || mx.scale.x == 0);
        EXPECT_TRUE(s.y != 0 || mx.scale.y == 0);
        EXPECT_TRUE(s.z != 0 || mx.scale.z == 0);
        EXPECT_NEAR(mx.shear.x, 0, 4);
        EXPECT_NEAR(mx.shear.y, 0, 4);
        EXPECT_NEAR(mx.shear.z, 0, 4);
        // The matrix was singular before the call, so a determinant of one shows that the zero
        // rows were replaced by unit rows that complete a rotation.
        EXPECT_NEAR(FixedToDouble(mx.Determinant()), 1.0, 0.001);
        // The sum is two for the first three entries of flats only. With two flat axes a single
        // row survives, and any spin about it fits equally well, so the angles are not compared.
        if (s.x + s.y + s.z == 2 * kFixedOne) { // one flat axis: the turns are fully determined
            EXPECT_NEAR(FixedToDouble(mx.rotation.x), FixedToDouble(turn[0]), 0.002);
            EXPECT_NEAR(FixedToDouble(mx.rotation.y), FixedToDouble(turn[1]), 0.002);
            EXPECT_NEAR(FixedToDouble(mx.rotation.z), FixedToDouble(turn[2]), 0.002);
        }
    }
    FixedMatrix3 zero;
    zero.Scale(0, 0, 0);
    zero.Decompose();
    EXPECT_EQ(zero.scale, (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(zero.rotation, (FixedPoint3{0, 0, 0}));
}

TEST(FixedVector, Helpers)
{
    FixedPoint3 v{0x30000, 0x40000, 0};
    EXPECT_EQ(FixedVec3Length(v), 0x50000);
    // 3 * 1 + 4 * 0.5 + 0 * 7 = 5.
    EXPECT_EQ(FixedVec3Dot(v, {0x10000, 0x8000, 0x70000}), 0x50000);
    // Adds half of the second vector in place: 3 + 0.5, 4 - 0.5 and 0 + 1 give 3.5, 3.5 and 1. The
    // division below then halves that result.
    FixedVec3AddScaled(v, {0x10000, -0x10000, 0x20000}, 0x8000);
    EXPECT_EQ(v, (FixedPoint3{0x38000, 0x38000, 0x10000}));
    FixedVec3Divide(v, 0x20000);
    EXPECT_EQ(v, (FixedPoint3{0x1C000, 0x1C000, 0x8000}));
    EXPECT_EQ(FixedVec3Add({1, 2, 3}, {10, 20, 30}), (FixedPoint3{11, 22, 33}));
    EXPECT_EQ(FixedVec3Sub({1, 2, 3}, {10, 20, 30}), (FixedPoint3{-9, -18, -27}));
    EXPECT_EQ(FixedVec2Add({1, 2}, {3, 4}), (FixedPoint2{4, 6}));
    EXPECT_EQ(FixedVec2Sub({1, 2}, {3, 4}), (FixedPoint2{-2, -2}));
    const int16_t sv[3] = {-32768, -32768, -32768};
    // The squares add up to 3 * 2^30, which is more than a signed 32-bit sum can hold.
    EXPECT_DOUBLE_EQ(ShortVec3Length(sv), 32768.0 * std::sqrt(3.0));
    const double dv[3] = {2.0, 3.0, 6.0};
    EXPECT_DOUBLE_EQ(Vec3Length(dv), 7.0);
    EXPECT_EQ(NearZero(0.0001f), 1);
    EXPECT_EQ(NearZero(-0.00005f), 1);
    EXPECT_EQ(NearZero(0.0002f), 0);
}

} // namespace
