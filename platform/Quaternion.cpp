/*
 * Builds rotation quaternions and applies them to vectors. FromVectors works out an axis and an
 * angle and passes them to FromAxisAngle; RotateVector wraps a vector as a quaternion and
 * multiplies it between the rotation and its inverse. Angles are in radians.
 */
#include "platform/Quaternion.h"

#include <cmath>

#include "platform/FixedVector.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

float Length(const Vec3f& v)
{
    return static_cast<float>(std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z));
}

Vec3f Times(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

Vec3f Cross(const Vec3f& a, const Vec3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// The axis needs no unit length, as the result is divided by it; a near-zero axis answers the
// identity.
Quaternion Quaternion::FromAxisAngle(const Vec3f& axis, float angle)
{
    float len = Length(axis);
    Quaternion q;
    if (NearZero(len))
        return q;
    float h = angle / 2.0f;
    float s = std::sin(h);
    q.x = s * axis.x / len;
    q.y = s * axis.y / len;
    q.z = s * axis.z / len;
    q.w = std::cos(h);
    return q;
}

// Both vectors need a nonzero length, since each is divided by it.
Quaternion Quaternion::FromVectors(const Vec3f& u, const Vec3f& v)
{
    Vec3f un = Times(u, 1.0f / Length(u));
    Vec3f vn = Times(v, 1.0f / Length(v));
    Vec3f axis = Cross(un, vn);
    float s = Length(axis);
    // Rounding can push the sine just over 1, where asin has no answer.
    if (s > 1.0f)
        s = 1.0f;
    double theta = std::asin(double{s});
    // asin reaches only 90 degrees: for vectors 120 degrees apart it gives 60, and the negative
    // dot product turns that into 180 - 60 = 120.
    if (Dot(un, vn) < 0.0f)
        theta = kPi - theta;
    if (NearZero(static_cast<float>(theta)))
        return Quaternion();
    if (NearZero(static_cast<float>(kPi - theta))) {
        // Opposite directions: any axis across u will do.
        if (NearZero(un.y * un.y + un.z * un.z))
            axis = {0.0f, 0.0f, 1.0f};
        else
            axis = {0.0f, un.z, -un.y};
    }
    float len = Length(axis);
    if (len != 0.0f)
        axis = Times(axis, 1.0f / len);
    Quaternion q = FromAxisAngle(axis, static_cast<float>(theta));
    float qlen = static_cast<float>(
        std::sqrt(double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z + double{q.w} * q.w));
    q.x /= qlen;
    q.y /= qlen;
    q.z /= qlen;
    q.w /= qlen;
    return q;
}

Quaternion Quaternion::FromVector(const Vec3f& v)
{
    Quaternion q;
    q.x = v.x;
    q.y = v.y;
    q.z = v.z;
    q.w = 0.0f;
    return q;
}

// As rotations, the product applies b first, then a.
Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b)
{
    Vec3f av{a.x, a.y, a.z}, bv{b.x, b.y, b.z};
    Vec3f c = Cross(av, bv);
    Quaternion q;
    q.x = c.x + a.w * bv.x + b.w * av.x;
    q.y = c.y + a.w * bv.y + b.w * av.y;
    q.z = c.z + a.w * bv.z + b.w * av.z;
    q.w = a.w * b.w - Dot(av, bv);
    return q;
}

Vec3f Quaternion::RotateVector(const Vec3f& v) const
{
    // The inverse rather than the plain conjugate, so a quaternion off unit length does not scale.
    float n = x * x + y * y + z * z + w * w;
    Quaternion inv;
    inv.x = -x / n;
    inv.y = -y / n;
    inv.z = -z / n;
    inv.w = w / n;
    // Example: 90 degrees about z turns (1, 0, 0) into (0, 1, 0).
    Quaternion r = Multiply(Multiply(*this, FromVector(v)), inv);
    return {r.x, r.y, r.z};
}
