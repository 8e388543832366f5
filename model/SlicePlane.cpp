/*
 * Holds the four coefficients of a cutting plane, streams them in the order a, b, c, d, and scales
 * the plane and tests points against it in fixed point.
 */
#include "model/SlicePlane.h"

#include "platform/ChunkStream.h"
#include "platform/Stream.h"

#include <initializer_list>

int SlicePlane::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return 0;
    for (Fixed* v : {&a, &b, &c, &d})
        Stream::TransferByCode(stream, v, kRecordFixed);
    return 0;
}

void SlicePlane::SetPlane(Fixed na, Fixed nb, Fixed nc, Fixed nd)
{
    a = na;
    b = nb;
    c = nc;
    d = nd;
}

void SlicePlane::GetPlane(Fixed* oa, Fixed* ob, Fixed* oc, Fixed* od) const
{
    *oa = a;
    *ob = b;
    *oc = c;
    *od = d;
}

FixedPoint3 SlicePlane::GetNormal() const { return {FixNegate(a), FixNegate(b), FixNegate(c)}; }

void SlicePlane::Scale(Fixed s)
{
    auto magnitude = [](Fixed v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); };
    // The plane is homogeneous: one common shift keeps it and keeps d × s within 32 bits.
    int32_t n = BitLength(magnitude(d)) + BitLength(magnitude(s)) - 47;
    // A d of 31 bits and an s of 19 give n = 3: d loses 3 bits, and the product has at most 47, or
    // 31 once FixMul drops 16.
    if (n > 0) {
        a = FixShift(a, -n);
        b = FixShift(b, -n);
        c = FixShift(c, -n);
        d = FixShift(d, -n);
    }
    d = FixMul(d, s);
}

int64_t SlicePlane::Evaluate(const FixedPoint3& p) const
{
    // d goes up 16 bits to match the products of two 16.16 values.
    return int64_t(a) * p.x + int64_t(b) * p.y + int64_t(c) * p.z + (int64_t(d) << 16);
}
