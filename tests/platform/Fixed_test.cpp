#include "platform/Fixed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

enum class Op {
    Mul,
    MulToInt,
    MulShift,
    Add,
    Sub,
    Shift,
    Negate,
    Div
};

constexpr int32_t kUnchanged = 0x5A5A5A5A; // sentinel: the operation must not touch the word

struct Case {
    const char* name;
    Op op;
    int32_t a;
    int32_t b;
    int32_t n;
    int32_t result;
    int32_t status; // kUnchanged when the operation leaves FixStatus alone
    int32_t high; // kUnchanged when the operation leaves FixHighWord alone
};

int32_t RunCase(const Case& c)
{
    switch (c.op) {
    case Op::Mul:
        return FixMul(c.a, c.b);
    case Op::MulToInt:
        return FixMulToInt(c.a, c.b);
    case Op::MulShift:
        return FixMulShift(c.a, static_cast<int16_t>(c.b), static_cast<int16_t>(c.n));
    case Op::Add:
        return FixAdd(c.a, c.b);
    case Op::Sub:
        return FixSub(c.a, c.b);
    case Op::Shift:
        return FixShift(c.a, c.n);
    case Op::Negate:
        return FixNegate(c.a);
    case Op::Div:
        return FixDiv(c.a, c.b);
    }
    return 0;
}

const Case kCases[] = {
    // Multiply: rounding half away from zero, shortcuts, overflow judged on the magnitude.
    {"mul 1.5*1.5", Op::Mul, 0x18000, 0x18000, 0, 0x24000, 0, 2},
    {"mul half ulp rounds up", Op::Mul, 1, 0x8000, 0, 1, 0, 0},
    {"mul half ulp away from zero", Op::Mul, -1, 0x8000, 0, -1, 0, 0},
    {"mul just under half ulp", Op::Mul, 1, 0x7FFF, 0, 0, 0, 0},
    {"mul one shortcut", Op::Mul, 0x10000, 0x50000, 0, 0x50000, 0, 5},
    {"mul one shortcut negative", Op::Mul, 0x10000, -0x18000, 0, -0x18000, 0, -1},
    {"mul one on the right", Op::Mul, -0x28000, 0x10000, 0, -0x28000, 0, -2},
    {"mul minus one has no shortcut", Op::Mul, -0x10000, 0x30000, 0, -0x30000, 0, -3},
    {"mul zero", Op::Mul, 0, 0x7FFFFFFF, 0, 0, 0, 0},
    {"mul overflow wraps", Op::Mul, 0x1000000, 0x1000000, 0, 0, 1, 65536},
    {"mul -32768.0 is overflow", Op::Mul, -0x800000, 0x1000000, 0, INT32_MIN, 1, -32768},
    {"mul largest fitting", Op::Mul, 0x7FFF0000, 0x10001, 0, 0x7FFF7FFF, 0, 32767},
    {"mul fractions", Op::Mul, 0x8000, 0x8000, 0, 0x4000, 0, 0},
    {"mul mixed sign", Op::Mul, 0x30000, -0x8000, 0, -0x18000, 0, -1},
    // Multiply to a whole number.
    {"mulint 1.5", Op::MulToInt, 0x18000, 0x10000, 0, 2, 0, 2},
    {"mulint -1.5", Op::MulToInt, -0x18000, 0x10000, 0, -2, 0, -2},
    {"mulint 1.49998", Op::MulToInt, 0x17FFF, 0x10000, 0, 1, 0, 1},
    {"mulint overflow", Op::MulToInt, 0x1000000, 0x1000000, 0, 65536, 1, 65536},
    {"mulint 65535 fits", Op::MulToInt, 0x7FFF8000, 0x20000, 0, 65535, 0, 65535},
    // Multiply by a short and shift: truncated toward zero.
    {"mulshift 2.5*3>>1", Op::MulShift, 0x28000, 3, 1, 0x3C000, 0, kUnchanged},
    {"mulshift to integer", Op::MulShift, 0x28000, 3, 16, 7, 0, kUnchanged},
    {"mulshift truncates negative", Op::MulShift, -0x28000, 3, 16, -7, 0, kUnchanged},
    {"mulshift negative short", Op::MulShift, 0x10000, -5, 0, -0x50000, 0, kUnchanged},
    // Add and subtract: the high word ignores the fraction carry; overflow is reported.
    {"add 1.5+1.5", Op::Add, 0x18000, 0x18000, 0, 0x30000, 0, 2},
    {"add negative", Op::Add, -0x8000, 0x8000, 0, 0, 0, -1},
    {"add overflow", Op::Add, 0x7FFF0000, 0x10000, 0, INT32_MIN, 1, 32768},
    {"add underflow", Op::Add, INT32_MIN, -1, 0, INT32_MAX, 1, -32769},
    {"add to the edge", Op::Add, 0x7FFF0000, 0xFFFF, 0, 0x7FFFFFFF, 0, 32767},
    {"sub", Op::Sub, 0x30000, 0x18000, 0, 0x18000, 0, 2},
    {"sub overflow", Op::Sub, INT32_MIN, 1, 0, INT32_MAX, 1, -32768},
    {"sub positive overflow", Op::Sub, 0x7FFF0000, -0x10000, 0, INT32_MIN, 1, 32768},
    // Shifts.
    {"shift overflow", Op::Shift, 0x20000, 0, 15, 0, 1, 65536},
    {"shift negative overflow", Op::Shift, -0x20000, 0, 14, INT32_MIN, 1, -32768},
    {"shift fits", Op::Shift, 0x20000, 0, 13, 0x40000000, 0, 16384},
    {"shift right", Op::Shift, 0x10000, 0, -1, 0x8000, 0, kUnchanged},
    {"shift right floors", Op::Shift, -1, 0, -4, -1, 0, kUnchanged},
    {"negate", Op::Negate, 0x18000, 0, 0, -0x18000, kUnchanged, kUnchanged},
    // Divide: truncation toward zero, division by zero.
    {"div 1/3 truncates", Op::Div, 0x10000, 0x30000, 0, 0x5555, 0, kUnchanged},
    {"div -1/3 truncates", Op::Div, -0x10000, 0x30000, 0, -0x5555, 0, kUnchanged},
    {"div 7/2", Op::Div, 0x70000, 0x20000, 0, 0x38000, 0, kUnchanged},
    {"div by fraction", Op::Div, 0x10000, 0x8000, 0, 0x20000, 0, kUnchanged},
    {"div 5/0", Op::Div, 5, 0, 0, 0x7FFFFFFF, 2, kUnchanged},
    {"div -5/0 stays positive", Op::Div, -5, 0, 0, 0x7FFFFFFF, 2, kUnchanged},
    {"div 0/0", Op::Div, 0, 0, 0, 0, 0, kUnchanged},
    {"div by one", Op::Div, -0x12345, 0x10000, 0, -0x12345, 0, kUnchanged},
    {"div minus one has no shortcut", Op::Div, 0x12345, -0x10000, 0, -0x12345, 0, kUnchanged},
};

TEST(Fixed, OperationTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FixStatus = 77; // a stale value that must be cleared or left as the table says
        FixHighWord = kUnchanged;
        int32_t r = RunCase(c);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(FixStatus, c.status == kUnchanged ? 77 : c.status);
        EXPECT_EQ(FixHighWord, c.high);
    }
}

TEST(Fixed, HooksStartAtTheOperations)
{
    EXPECT_EQ(FixMulHook, &FixMul);
    EXPECT_EQ(FixDivHook, &FixDiv);
    EXPECT_EQ(FixMulHook(0x18000, 0x20000), 0x30000);
    EXPECT_EQ(FixDivHook(0x30000, 0x20000), 0x18000);
}

// Random operands against a 64-bit reference: the multiply is exact up to rounding half away
// from zero; the divide is never above the truncated quotient and at most two units below it.
TEST(Fixed, AgreesWithWideReference)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int32_t> any(-0x7FFFFFFF, 0x7FFFFFFF);
    for (int i = 0; i < 200000; ++i) {
        int32_t a = any(rng) >> (rng() % 24);
        int32_t b = any(rng) >> (rng() % 24);
        int64_t p = static_cast<int64_t>(a) * b;
        int64_t mag = (p < 0 ? -p : p);
        int64_t rounded = (mag + 0x8000) >> 16;
        int64_t expect = p < 0 ? -rounded : rounded;
        Fixed m = FixMul(a, b);
        if (rounded <= INT32_MAX && (rounded >> 16) <= 32767) {
            ASSERT_EQ(m, expect) << a << " * " << b;
            ASSERT_EQ(FixStatus, 0);
            ASSERT_EQ(FixHighWord, static_cast<int32_t>(expect / 65536));
        } else {
            ASSERT_EQ(FixStatus, 1) << a << " * " << b;
        }
        if (b == 0)
            continue;
        int64_t q = (static_cast<int64_t>(a) * 65536) / b; // truncated toward zero
        if (q > INT32_MAX || q < -INT32_MAX)
            continue;
        Fixed d = FixDiv(a, b);
        int64_t qmag = q < 0 ? -q : q;
        int64_t dmag = d < 0 ? -static_cast<int64_t>(d) : d;
        ASSERT_LE(dmag, qmag) << a << " / " << b;
        ASSERT_GE(dmag, qmag - 2) << a << " / " << b;
        if (d != 0 && q != 0) {
            ASSERT_EQ(d < 0, q < 0);
        }
        ASSERT_EQ(FixStatus, 0);
    }
}

TEST(Fixed, Conversions)
{
    EXPECT_EQ(DoubleToFixed(1.99999), 0x1FFFF);
    EXPECT_EQ(DoubleToFixed(-0.00001), 0);
    EXPECT_EQ(DoubleToFixed(-1.5), -0x18000);
    EXPECT_EQ(DoubleToFixed(32767.99998), 0x7FFFFFFE);
    EXPECT_DOUBLE_EQ(FixedToDouble(0x18000), 1.5);
    EXPECT_DOUBLE_EQ(FixedToDouble(-1), -1.0 / 65536.0);
    EXPECT_DOUBLE_EQ(FixedToDouble(INT32_MIN), -32768.0);
    // Outside the range the value is unspecified but the conversion stays defined.
    EXPECT_EQ(DoubleToFixed(1e12), INT32_MAX);
    EXPECT_EQ(DoubleToFixed(-1e12), INT32_MIN);
}

// The whole root of every square, of its neighbours either side and of values spread over the
// whole range: r * r never passes the value and (r + 1) squared always does.
TEST(Fixed, IntSqrtIsTheFloorOfTheRoot)
{
    const auto check = [](int32_t a) {
        const int64_t r = IntSqrt(a);
        EXPECT_TRUE(r * r <= a && (r + 1) * (r + 1) > a) << a << " gave " << r;
    };
    for (int64_t k = 2; k <= 46340; k++)
        for (int64_t a : {k * k - 1, k * k, k * k + 1})
            check(int32_t(a));
    for (uint32_t a = 2; a < 0x7FFF0000u; a += 0x10001u)
        check(int32_t(a));
    check(INT32_MAX);
}

TEST(Fixed, Helpers)
{
    struct {
        int32_t in, out;
    } roots[] = {{0, 0}, {1, 1}, {4, 2}, {8, 2}, {9, 3}, {32767 * 32767, 32767},
        {2147483647, 46340}, {-7, -7}};
    for (auto r : roots)
        EXPECT_EQ(IntSqrt(r.in), r.out) << r.in;
    EXPECT_EQ(BitLength(0), 0);
    EXPECT_EQ(BitLength(1), 1);
    EXPECT_EQ(BitLength(0x10000), 17);
    EXPECT_EQ(BitLength(0x80000000u), 32);
    EXPECT_DOUBLE_EQ(SafeSqrt(-4.0), 1.0);
    EXPECT_DOUBLE_EQ(SafeSqrt(6.25), 2.5);
    EXPECT_EQ(CompareLong(3, -5), 1);
    EXPECT_EQ(CompareLong(-5, 3), -1);
    EXPECT_EQ(CompareLong(INT32_MIN, INT32_MIN), 0);
}

} // namespace
