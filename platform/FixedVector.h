// Small vector helpers on Fixed, 16-bit and double triples.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"

// Meant for components below 181.0: the squares are formed with FixMul.
Fixed FixedVec3Length(const FixedPoint3& v);
Fixed FixedVec3Dot(const FixedPoint3& v, const FixedPoint3& w);
void FixedVec3AddScaled(FixedPoint3& v, const FixedPoint3& w, Fixed s);
void FixedVec3Divide(FixedPoint3& v, Fixed s);

FixedPoint3 FixedVec3Add(const FixedPoint3& a, const FixedPoint3& b);
FixedPoint3 FixedVec3Sub(const FixedPoint3& a, const FixedPoint3& b);
FixedPoint2 FixedVec2Add(const FixedPoint2& a, const FixedPoint2& b);
FixedPoint2 FixedVec2Sub(const FixedPoint2& a, const FixedPoint2& b);

double ShortVec3Length(const int16_t v[3]);
double Vec3Length(const double v[3]);

extern const double NearZeroEpsilon;
int NearZero(float f);
