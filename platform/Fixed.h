// Signed 16.16 fixed-point arithmetic with a status and high word kept for each thread.
#pragma once
#include <cstdint>

typedef int32_t Fixed;

struct FixedPoint2 {
    Fixed x;
    Fixed y;
};

struct FixedPoint3 {
    Fixed x;
    Fixed y;
    Fixed z;
};

inline bool operator==(const FixedPoint2& a, const FixedPoint2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const FixedPoint3& a, const FixedPoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

constexpr Fixed kFixedZero = 0;
constexpr Fixed kFixedOne = 0x10000;
constexpr Fixed kFixedDivByZero = 0x7FFFFFFF;

// Values of FixStatus.
constexpr int32_t kFixOk = 0;
constexpr int32_t kFixOverflow = 1;
constexpr int32_t kFixDivideByZero = 2;

// Set by the operations that say so; valid only until the next fixed-point operation on the
// same thread (each thread has its own, as each has its own errno).
extern thread_local constinit int32_t FixStatus;
// Integer part of the last multiply, add, subtract or left shift, not limited to 16 bits.
extern thread_local constinit int32_t FixHighWord;

typedef Fixed (*FixMulProc)(Fixed a, Fixed b);
typedef Fixed (*FixDivProc)(Fixed a, Fixed b);
// Every Fixed multiply and divide of the system goes through these.
extern FixMulProc FixMulHook;
extern FixDivProc FixDivHook;

Fixed FixMul(Fixed a, Fixed b);
int32_t FixMulToInt(Fixed a, Fixed b);
int32_t FixMulShift(Fixed a, int16_t b, int16_t n);
inline Fixed FixAdd(Fixed a, Fixed b);
inline Fixed FixSub(Fixed a, Fixed b);
Fixed FixShift(Fixed a, int32_t n);
Fixed FixNegate(Fixed a);
Fixed FixDiv(Fixed a, Fixed b);

Fixed DoubleToFixed(double x);
double FixedToDouble(Fixed a);

int32_t CompareLong(int32_t a, int32_t b);
int32_t IntSqrt(int32_t a);
int32_t BitLength(uint32_t u);
double SafeSqrt(double x);

// The multiply itself, for callers on hot paths; FixMulCall is what they call: it takes the
// inline body while FixMulHook is still FixMul (nothing changes it) and the hook otherwise.
inline Fixed FixMulInline(Fixed a, Fixed b)
{
    FixStatus = kFixOk;
    FixHighWord = 0;
    if (a == 0 || b == 0)
        return 0;
    if (a == kFixedOne || b == kFixedOne) {
        Fixed r = a == kFixedOne ? b : a;
        FixHighWord = r / kFixedOne; // truncated toward zero
        return r;
    }
    bool negative = (a < 0) != (b < 0);
    uint32_t ma = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    uint32_t mb = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    // Four 16x16 partial products; bit 15 of the low one rounds half up at 2^-16.
    uint32_t ha = ma >> 16, la = ma & 0xFFFF, hb = mb >> 16, lb = mb & 0xFFFF;
    uint32_t ll = la * lb;
    uint32_t hh = ha * hb;
    uint32_t mid = ha * lb + la * hb + (ll >> 16) + ((ll >> 15) & 1);
    uint32_t result = (hh << 16) + mid;
    uint32_t high = hh + (mid >> 16);
    // Judged on the magnitude, so exactly -32768.0 also counts as overflow.
    FixStatus = high > 32767 ? kFixOverflow : kFixOk;
    if (negative) {
        high = 0u - high;
        result = 0u - result;
    }
    FixHighWord = static_cast<int32_t>(high);
    return static_cast<int32_t>(result);
}

inline Fixed FixMulCall(Fixed a, Fixed b)
{
    return FixMulHook == &FixMul ? FixMulInline(a, b) : FixMulHook(a, b);
}

// Add and subtract wrap modulo 2^32; FixStatus reports a sum outside the Fixed range and
// FixHighWord is the sum of the integer parts, without the carry out of the fractions.
inline Fixed FixAdd(Fixed a, Fixed b)
{
    int64_t exact = static_cast<int64_t>(a) + b;
    FixStatus = (exact > INT32_MAX || exact < INT32_MIN) ? kFixOverflow : kFixOk;
    FixHighWord = (a >> 16) + (b >> 16);
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline Fixed FixSub(Fixed a, Fixed b)
{
    int64_t exact = static_cast<int64_t>(a) - b;
    FixStatus = (exact > INT32_MAX || exact < INT32_MIN) ? kFixOverflow : kFixOk;
    FixHighWord = (a >> 16) - (b >> 16);
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
