#include "platform/FixedMatrix3.h"

#include <cmath>

#include "platform/FixedVector.h"

namespace {

// Products of cached sines and cosines land one unit beside the exact values; snapping
// keeps quarter turns exact when angles are taken back out of the matrix.
Fixed Snap(Fixed v)
{
    switch (v) {
    case 1:
    case -1:
        return 0;
    case 0xFFFF:
    case 0x10001:
        return kFixedOne;
    case -0xFFFF:
    case -0x10001:
        return -kFixedOne;
    default:
        return v;
    }
}

FixedPoint3 Row(const FixedMatrix3& mx, int i) { return {mx.m[i][0], mx.m[i][1], mx.m[i][2]}; }

void SetRow(FixedMatrix3& mx, int i, const FixedPoint3& v)
{
    mx.m[i][0] = v.x;
    mx.m[i][1] = v.y;
    mx.m[i][2] = v.z;
}

void SubtractScaled(FixedPoint3& v, const FixedPoint3& w, Fixed s)
{
    v.x = FixSub(v.x, FixMulHook(w.x, s));
    v.y = FixSub(v.y, FixMulHook(w.y, s));
    v.z = FixSub(v.z, FixMulHook(w.z, s));
}

// A row of length 0 (a zero scale factor) is left as zero instead of being divided by zero.
Fixed Normalise(FixedPoint3& v)
{
    Fixed len = FixedVec3Length(v);
    if (len != 0)
        FixedVec3Divide(v, len);
    else
        v = {0, 0, 0};
    return len;
}

Fixed DivideBy(Fixed v, Fixed len) { return len != 0 ? FixDivHook(v, len) : 0; }

FixedPoint3 Cross(const FixedPoint3& a, const FixedPoint3& b)
{
    return {FixSub(FixMulHook(a.y, b.z), FixMulHook(a.z, b.y)),
        FixSub(FixMulHook(a.z, b.x), FixMulHook(a.x, b.z)),
        FixSub(FixMulHook(a.x, b.y), FixMulHook(a.y, b.x))};
}

// A singular matrix leaves zero rows; they are replaced by unit rows that complete an
// orthonormal, right-handed basis, so the turns of the other rows still come out and the
// zero scale factor keeps the axis flat.
void CompleteBasis(FixedPoint3 r[3], const Fixed len[3])
{
    int zeros = (len[0] == 0) + (len[1] == 0) + (len[2] == 0);
    if (zeros == 0)
        return;
    if (zeros == 3) {
        r[0] = {kFixedOne, 0, 0};
        r[1] = {0, kFixedOne, 0};
        r[2] = {0, 0, kFixedOne};
        return;
    }
    if (zeros == 2) {
        // Fill the first zero row from the coordinate axis least aligned with the row there is.
        int kept = len[0] != 0 ? 0 : (len[1] != 0 ? 1 : 2);
        int fill = kept == 0 ? 1 : 0;
        const FixedPoint3& k = r[kept];
        FixedPoint3 axis{0, 0, 0};
        Fixed ax = k.x < 0 ? -k.x : k.x, ay = k.y < 0 ? -k.y : k.y, az = k.z < 0 ? -k.z : k.z;
        if (ax <= ay && ax <= az)
            axis.x = kFixedOne;
        else if (ay <= az)
            axis.y = kFixedOne;
        else
            axis.z = kFixedOne;
        SubtractScaled(axis, k, FixedVec3Dot(axis, k));
        Normalise(axis);
        r[fill] = axis;
    }
    // Exactly one row is zero now: the cross product of the other two, in cyclic order.
    for (int i = 0; i < 3; ++i) {
        if (r[i].x == 0 && r[i].y == 0 && r[i].z == 0)
            r[i] = Cross(r[(i + 1) % 3], r[(i + 2) % 3]);
    }
}

} // namespace

FixedMatrix3::FixedMatrix3()
    : m{}, scale{kFixedOne, kFixedOne, kFixedOne}, shear{}, rotation{}, scaleShearChanged(0),
      rotationChanged(0)
{
    SetIdentityMatrix();
}

void FixedMatrix3::SetIdentityMatrix()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? kFixedOne : 0;
}

void FixedMatrix3::CopyMatrix(const FixedMatrix3& other)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = other.m[i][j];
}

void FixedMatrix3::Multiply(const FixedMatrix3& other)
{
    Fixed product[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Fixed p0 = FixMulHook(m[i][0], other.m[0][j]);
            Fixed p1 = FixMulHook(m[i][1], other.m[1][j]);
            Fixed p2 = FixMulHook(m[i][2], other.m[2][j]);
            product[i][j] = Snap(FixAdd(p0, FixAdd(p1, p2)));
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = product[i][j];
}

void FixedMatrix3::Scale(Fixed a, Fixed b, Fixed c)
{
    if (a == kFixedOne && b == kFixedOne && c == kFixedOne)
        return;
    FixedMatrix3 f;
    f.m[0][0] = a;
    f.m[1][1] = b;
    f.m[2][2] = c;
    Multiply(f);
    scaleShearChanged = 1;
    rotationChanged = 1;
}

void FixedMatrix3::Shear(Fixed a, Fixed b, Fixed c)
{
    if (a == 0 && b == 0 && c == 0)
        return;
    FixedMatrix3 f;
    f.m[1][0] = a;
    f.m[2][0] = b;
    f.m[2][1] = c;
    Multiply(f);
    scaleShearChanged = 1;
    rotationChanged = 1;
}

void FixedMatrix3::RotateSinCos(Fixed s, Fixed c, int axis)
{
    if (s == 0 && c == kFixedOne)
        return;
    int d, e;
    switch (axis) {
    case kAxisX:
        d = 1;
        e = 2;
        break;
    case kAxisY:
        d = 2;
        e = 0;
        break;
    case kAxisZ:
        d = 0;
        e = 1;
        break;
    default:
        return;
    }
    FixedMatrix3 f;
    f.m[d][d] = c;
    f.m[d][e] = s;
    f.m[e][d] = FixNegate(s);
    f.m[e][e] = c;
    Multiply(f);
    rotationChanged = 1;
}

void FixedMatrix3::RotateAngle(Fixed angle, int axis)
{
    if (angle == 0)
        return;
    double a = FixedToDouble(angle);
    RotateSinCos(DoubleToFixed(std::sin(a)), DoubleToFixed(std::cos(a)), axis);
}

void FixedMatrix3::Decompose()
{
    if (scaleShearChanged) {
        // Gram-Schmidt on the rows: what is taken off each row is the scale and shear.
        FixedPoint3 r[3] = {Row(*this, 0), Row(*this, 1), Row(*this, 2)};
        Fixed len[3];
        len[0] = Normalise(r[0]);

        Fixed xy = FixedVec3Dot(r[0], r[1]);
        SubtractScaled(r[1], r[0], xy);
        len[1] = Normalise(r[1]);
        xy = DivideBy(xy, len[1]);

        Fixed xz = FixedVec3Dot(r[0], r[2]);
        SubtractScaled(r[2], r[0], xz);
        Fixed yz = FixedVec3Dot(r[1], r[2]);
        SubtractScaled(r[2], r[1], yz);
        len[2] = Normalise(r[2]);
        xz = DivideBy(xz, len[2]);
        yz = DivideBy(yz, len[2]);
        scale = {len[0], len[1], len[2]};
        shear = {xy, xz, yz};
        CompleteBasis(r, len);

        for (int i = 0; i < 3; ++i)
            SetRow(*this, i, r[i]);
        if (Determinant() < 0) {
            for (auto& row : m)
                for (Fixed& v : row)
                    v = FixNegate(v);
            scale = {FixNegate(scale.x), FixNegate(scale.y), FixNegate(scale.z)};
        }
    }
    if (rotationChanged) {
        auto d = [this](int i, int j) { return FixedToDouble(m[i][j]); };
        double s = -d(2, 1);
        if (s > 1.0)
            s = 1.0;
        if (s < -1.0)
            s = -1.0;
        double r2 = std::asin(s);
        double r1, r3;
        if (r2 > -1.5607963267948965 && r2 < 1.5607963267948965) {
            r3 = std::atan2(d(0, 1), d(1, 1));
            r1 = std::atan2(d(2, 0), d(2, 2));
        } else {
            // Near a quarter turn about x the turns about y and z share one axis.
            r1 = 0.0;
            r3 = r2 > 0 ? std::atan2(d(0, 2), d(0, 0)) : std::atan2(-d(0, 2), d(0, 0));
        }
        rotation = {DoubleToFixed(r1), DoubleToFixed(r2), DoubleToFixed(r3)};
    }
}

Fixed FixedMatrix3::Determinant() const
{
    Fixed c0 = FixSub(FixMulHook(m[1][1], m[2][2]), FixMulHook(m[2][1], m[1][2]));
    Fixed c1 = FixSub(FixMulHook(m[1][0], m[2][2]), FixMulHook(m[2][0], m[1][2]));
    Fixed c2 = FixSub(FixMulHook(m[1][0], m[2][1]), FixMulHook(m[2][0], m[1][1]));
    return FixAdd(
        FixSub(FixMulHook(m[0][0], c0), FixMulHook(m[0][1], c1)), FixMulHook(m[0][2], c2));
}
