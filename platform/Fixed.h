// Signed 16.16 fixed-point arithmetic with a process-wide status and high word.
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

inline bool operator==(const FixedPoint2& a, const FixedPoint2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const FixedPoint3& a, const FixedPoint3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

constexpr Fixed kFixedZero = 0;
constexpr Fixed kFixedOne = 0x10000;
constexpr Fixed kFixedDivByZero = 0x7FFFFFFF;

// Values of FixStatus.
constexpr int32_t kFixOk = 0;
constexpr int32_t kFixOverflow = 1;
constexpr int32_t kFixDivideByZero = 2;

// Set by the operations that say so; valid only until the next fixed-point operation.
extern int32_t FixStatus;
// Integer part of the last multiply, add, subtract or left shift, not limited to 16 bits.
extern int32_t FixHighWord;

typedef Fixed (*FixMulProc)(Fixed a, Fixed b);
typedef Fixed (*FixDivProc)(Fixed a, Fixed b);
// Every Fixed multiply and divide of the system goes through these.
extern FixMulProc FixMulHook;
extern FixDivProc FixDivHook;

Fixed FixMul(Fixed a, Fixed b);
int32_t FixMulToInt(Fixed a, Fixed b);
int32_t FixMulShift(Fixed a, int16_t b, int16_t n);
Fixed FixAdd(Fixed a, Fixed b);
Fixed FixSub(Fixed a, Fixed b);
Fixed FixShift(Fixed a, int32_t n);
Fixed FixNegate(Fixed a);
Fixed FixDiv(Fixed a, Fixed b);

Fixed DoubleToFixed(double x);
double FixedToDouble(Fixed a);

int32_t CompareLong(int32_t a, int32_t b);
int32_t IntSqrt(int32_t a);
int32_t BitLength(uint32_t u);
double SafeSqrt(double x);
