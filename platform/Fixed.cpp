#include "platform/Fixed.h"
#include "platform/FixedDivide.h"

#include <cmath>
#include <limits>

thread_local constinit int32_t FixStatus = 0;
thread_local constinit int32_t FixHighWord = 0;
FixMulProc FixMulHook = FixMul;
FixDivProc FixDivHook = FixDiv;

namespace {

uint32_t Magnitude(int32_t v)
{
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

int32_t WrapNeg(uint32_t v) { return static_cast<int32_t>(0u - v); }

// Shifts that stay defined for any count: bits shifted past the word are gone.
uint32_t ShiftLeft(uint32_t v, int n)
{
    if (n < 0)
        return n <= -32 ? 0 : v >> -n;
    return n >= 32 ? 0 : v << n;
}

uint32_t ShiftRight(uint32_t v, int n) { return ShiftLeft(v, -n); }

// The 16x16 partial products of two magnitudes; mid carries the rounding bit at 2^-16.
struct Product {
    uint32_t hh;
    uint32_t mid;
};

Product PartialProducts(uint32_t a, uint32_t b)
{
    uint32_t ha = a >> 16, la = a & 0xFFFF;
    uint32_t hb = b >> 16, lb = b & 0xFFFF;
    uint32_t ll = la * lb;
    Product p;
    p.hh = ha * hb;
    p.mid = ha * lb + la * hb + (ll >> 16) + ((ll >> 15) & 1);
    return p;
}

} // namespace

Fixed FixMul(Fixed a, Fixed b) { return FixMulInline(a, b); }

int32_t FixMulToInt(Fixed a, Fixed b)
{
    FixStatus = kFixOk;
    bool negative = (a < 0) != (b < 0);
    Product p = PartialProducts(Magnitude(a), Magnitude(b));
    uint32_t whole = p.hh + (p.mid >> 16) + ((p.mid >> 15) & 1);
    FixStatus = whole > 0xFFFF ? kFixOverflow : kFixOk;
    int32_t r = negative ? WrapNeg(whole) : Wrap(whole);
    FixHighWord = r;
    return r;
}

int32_t FixMulShift(Fixed a, int16_t b, int16_t n)
{
    FixStatus = kFixOk;
    bool negative = (a < 0) != (b < 0);
    uint32_t ma = Magnitude(a);
    uint32_t mb = Magnitude(b);
    uint32_t hi = (ma >> 16) * mb;
    uint32_t lo = (ma & 0xFFFF) * mb;
    uint32_t r = ShiftLeft(hi, 16 - n) + (n > 0 ? ShiftRight(lo, n) : ShiftLeft(lo, -n));
    return negative ? WrapNeg(r) : Wrap(r);
}

Fixed FixShift(Fixed a, int32_t n)
{
    FixStatus = kFixOk;
    if (n < 0) {
        return n <= -31 ? (a < 0 ? -1 : 0) : a >> -n;
    }
    int64_t whole = static_cast<int64_t>(a >> 16) * (static_cast<int64_t>(1) << (n > 47 ? 47 : n));
    FixStatus = (whole > 32767 || whole < -32767) ? kFixOverflow : kFixOk;
    FixHighWord = Wrap(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
    return Wrap(ShiftLeft(static_cast<uint32_t>(a), n));
}

Fixed FixNegate(Fixed a) { return WrapNeg(static_cast<uint32_t>(a)); }

Fixed FixDiv(Fixed a, Fixed b) { return FixDivInline(a, b); }

Fixed DoubleToFixed(double x)
{
    double scaled = x * 65536.0;
    // Outside the range the value is unspecified; keep the conversion itself defined.
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<Fixed>(scaled);
}

double FixedToDouble(Fixed a) { return a / 65536.0; }

int32_t CompareLong(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

int32_t IntSqrt(int32_t a)
{
    if (a <= 1)
        return a;
    // Every polygon's normal takes a root: the machine's square root, cut to a whole number,
    // is the exact floor for any 31-bit value (the root of k * k - 1 lies far more than a
    // rounding step below k), in a fraction of the instructions of a bit-by-bit root.
    return static_cast<int32_t>(std::sqrt(static_cast<double>(a)));
}

int32_t BitLength(uint32_t u) { return u == 0 ? 0 : 32 - __builtin_clz(u); }

double SafeSqrt(double x) { return x < 0.0 ? 1.0 : std::sqrt(x); }
