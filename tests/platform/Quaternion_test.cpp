/*
 * Checks quaternion construction, multiplication and vector rotation, first on cases with known
 * answers and then on random input. ExpectVec and ExpectQuat compare by component; a tolerance of
 * 0 asks for the exact value.
 */
#include "platform/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

void ExpectVec(const Vec3f& got, const Vec3f& want, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

void ExpectQuat(const Quaternion& q, float x, float y, float z, float w, float tol = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

float Len(const Vec3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(Quaternion, TinyAxisGivesIdentity)
{
    // An axis this short has no usable direction, so the angle of 1 is ignored and the exact
    // identity comes back.
    Quaternion q = Quaternion::FromAxisAngle({0, 0, 0.00005f}, 1.0f);
    ExpectQuat(q, 0, 0, 0, 1, 0);
}

TEST(Quaternion, FromVectorsEdgeCases)
{
    ExpectQuat(Quaternion::FromVectors({1, 0, 0}, {1, 0, 0}), 0, 0, 0, 1, 0);
    // Opposite vectors leave the axis open, since any perpendicular one gives a half turn. These
    // two lines pin the choice: +z for x and -z for y.
    ExpectQuat(Quaternion::FromVectors({1, 0, 0}, {-1, 0, 0}), 0, 0, 1, 0);
    ExpectQuat(Quaternion::FromVectors({0, 1, 0}, {0, -1, 0}), 0, 0, -1, 0);
}

TEST(Quaternion, NonUnitQuaternionRotatesWithoutScaling)
{
    // 0.78539816 is pi / 4, half of a quarter turn. The factor 2 makes the quaternion's length 2,
    // which would scale the result by 4 if rotation did not allow for it.
    float s = 2.0f * std::sin(0.78539816f), c = 2.0f * std::cos(0.78539816f);
    Quaternion q;
    q.x = 0;
    q.y = 0;
    q.z = s;
    q.w = c;
    ExpectVec(q.RotateVector({1, 0, 0}), {0, 1, 0});
}

TEST(Quaternion, HamiltonProduct)
{
    Quaternion i = Quaternion::FromVector({1, 0, 0});
    Quaternion j = Quaternion::FromVector({0, 1, 0});
    ExpectQuat(Quaternion::Multiply(i, j), 0, 0, 1, 0, 0); // ij = k
    ExpectQuat(Quaternion::Multiply(j, i), 0, 0, -1, 0, 0);
    ExpectQuat(Quaternion::Multiply(i, i), 0, 0, 0, -1, 0);
}

// Identities over random directions: FromVectors turns u onto v, rotation keeps lengths,
// composing two axis turns about one axis adds their angles.
TEST(Quaternion, RandomIdentities)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        Vec3f u{d(rng), d(rng), d(rng)}, v{d(rng), d(rng), d(rng)}, p{d(rng), d(rng), d(rng)};
        if (Len(u) < 0.1f || Len(v) < 0.1f)
            continue;
        Quaternion q = Quaternion::FromVectors(u, v);
        Vec3f r = q.RotateVector(u);
        float lu = Len(u), lv = Len(v);
        // Rotation keeps the length of u, so the expected vector is v scaled by lu / lv.
        ExpectVec(r, {v.x * lu / lv, v.y * lu / lv, v.z * lu / lv}, 2e-3f);
        EXPECT_NEAR(Len(q.RotateVector(p)), Len(p), 1e-4f);
        float a = d(rng) * 3.0f, b = d(rng) * 3.0f;
        Quaternion qa = Quaternion::FromAxisAngle(u, a), qb = Quaternion::FromAxisAngle(u, b);
        Quaternion qab = Quaternion::FromAxisAngle(u, a + b);
        Vec3f twice = qa.RotateVector(qb.RotateVector(p));
        ExpectVec(twice, qab.RotateVector(p), 1e-4f);
        // The product must act like the nested rotations. Both turns share an axis and so commute,
        // which means this check does not tell the order of the factors.
        ExpectVec(Quaternion::Multiply(qa, qb).RotateVector(p), twice, 1e-4f);
    }
}

} // namespace
