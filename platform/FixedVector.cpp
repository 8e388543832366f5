/*
 * Component-wise arithmetic on two- and three-part Fixed vectors, with lengths for Fixed, 16-bit
 * and double triples. The Fixed results pass through the FixAdd, FixSub and hook primitives; the
 * square roots are taken in double.
 */
#include "platform/FixedVector.h"

#include <cmath>

const double NearZeroEpsilon = 1e-4;

namespace {
const double* nearZeroLimit = &NearZeroEpsilon;
}

Fixed FixedVec3Length(const FixedPoint3& v)
{
    // The sum has to fit in Fixed as well as the squares: three components of 105.0 already give
    // 33075, beyond the 16.16 ceiling just under 32768.
    Fixed sum = FixAdd(FixAdd(FixMulHook(v.x, v.x), FixMulHook(v.y, v.y)), FixMulHook(v.z, v.z));
    return DoubleToFixed(SafeSqrt(FixedToDouble(sum)));
}

Fixed FixedVec3Dot(const FixedPoint3& v, const FixedPoint3& w)
{
    return FixAdd(FixMulHook(v.x, w.x), FixAdd(FixMulHook(v.y, w.y), FixMulHook(v.z, w.z)));
}

// A component reads just its own counterpart, so v and w may be the same vector.
void FixedVec3AddScaled(FixedPoint3& v, const FixedPoint3& w, Fixed s)
{
    v.x = FixAdd(v.x, FixMulHook(w.x, s));
    v.y = FixAdd(v.y, FixMulHook(w.y, s));
    v.z = FixAdd(v.z, FixMulHook(w.z, s));
}

void FixedVec3Divide(FixedPoint3& v, Fixed s)
{
    v.x = FixDivHook(v.x, s);
    v.y = FixDivHook(v.y, s);
    v.z = FixDivHook(v.z, s);
}

FixedPoint3 FixedVec3Add(const FixedPoint3& a, const FixedPoint3& b)
{
    return {FixAdd(a.x, b.x), FixAdd(a.y, b.y), FixAdd(a.z, b.z)};
}

FixedPoint3 FixedVec3Sub(const FixedPoint3& a, const FixedPoint3& b)
{
    return {FixSub(a.x, b.x), FixSub(a.y, b.y), FixSub(a.z, b.z)};
}

FixedPoint2 FixedVec2Add(const FixedPoint2& a, const FixedPoint2& b)
{
    return {FixAdd(a.x, b.x), FixAdd(a.y, b.y)};
}

FixedPoint2 FixedVec2Sub(const FixedPoint2& a, const FixedPoint2& b)
{
    return {FixSub(a.x, b.x), FixSub(a.y, b.y)};
}

double ShortVec3Length(const int16_t v[3])
{
    // Three squares of 16-bit values can exceed 31 bits.
    int64_t sum = int64_t{v[0]} * v[0] + int64_t{v[1]} * v[1] + int64_t{v[2]} * v[2];
    return std::sqrt(static_cast<double>(sum));
}

double Vec3Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The limit itself counts as near zero; a NaN fails the comparison and gives 0.
int NearZero(float f) { return std::fabs(f) <= *nearZeroLimit ? 1 : 0; }
