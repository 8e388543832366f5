#include "platform/FixedMatrix3.h"

#include <cmath>

#include "platform/FixedVector.h"

namespace {

// Products of cached sines and cosines land one unit beside the exact values; snapping
// keeps quarter turns exact when angles are taken back out of the matrix.
Fixed Snap(Fixed v) {
  switch (v) {
    case 1:
    case -1: return 0;
    case 0xFFFF:
    case 0x10001: return kFixedOne;
    case -0xFFFF:
    case -0x10001: return -kFixedOne;
    default: return v;
  }
}

FixedPoint3 Row(const FixedMatrix3& mx, int i) { return {mx.m[i][0], mx.m[i][1], mx.m[i][2]}; }

void SetRow(FixedMatrix3& mx, int i, const FixedPoint3& v) {
  mx.m[i][0] = v.x;
  mx.m[i][1] = v.y;
  mx.m[i][2] = v.z;
}

void SubtractScaled(FixedPoint3& v, const FixedPoint3& w, Fixed s) {
  v.x = FixSub(v.x, FixMulHook(w.x, s));
  v.y = FixSub(v.y, FixMulHook(w.y, s));
  v.z = FixSub(v.z, FixMulHook(w.z, s));
}

}  // namespace

FixedMatrix3::FixedMatrix3()
    : m{}, scale{kFixedOne, kFixedOne, kFixedOne}, shear{}, rotation{}, scaleShearChanged(0), rotationChanged(0) {
  SetIdentityMatrix();
}

void FixedMatrix3::SetIdentityMatrix() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? kFixedOne : 0;
}

void FixedMatrix3::CopyMatrix(const FixedMatrix3& other) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = other.m[i][j];
}

void FixedMatrix3::Multiply(const FixedMatrix3& other) {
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
    for (int j = 0; j < 3; ++j) m[i][j] = product[i][j];
}

void FixedMatrix3::Scale(Fixed a, Fixed b, Fixed c) {
  if (a == kFixedOne && b == kFixedOne && c == kFixedOne) return;
  FixedMatrix3 f;
  f.m[0][0] = a;
  f.m[1][1] = b;
  f.m[2][2] = c;
  Multiply(f);
  scaleShearChanged = 1;
  rotationChanged = 1;
}

void FixedMatrix3::Shear(Fixed a, Fixed b, Fixed c) {
  if (a == 0 && b == 0 && c == 0) return;
  FixedMatrix3 f;
  f.m[1][0] = a;
  f.m[2][0] = b;
  f.m[2][1] = c;
  Multiply(f);
  scaleShearChanged = 1;
  rotationChanged = 1;
}

void FixedMatrix3::RotateSinCos(Fixed s, Fixed c, int axis) {
  if (s == 0 && c == kFixedOne) return;
  int d, e;
  switch (axis) {
    case kAxisX: d = 1; e = 2; break;
    case kAxisY: d = 2; e = 0; break;
    case kAxisZ: d = 0; e = 1; break;
    default: return;
  }
  FixedMatrix3 f;
  f.m[d][d] = c;
  f.m[d][e] = s;
  f.m[e][d] = FixNegate(s);
  f.m[e][e] = c;
  Multiply(f);
  rotationChanged = 1;
}

void FixedMatrix3::RotateAngle(Fixed angle, int axis) {
  if (angle == 0) return;
  double a = FixedToDouble(angle);
  RotateSinCos(DoubleToFixed(std::sin(a)), DoubleToFixed(std::cos(a)), axis);
}

void FixedMatrix3::Decompose() {
  if (scaleShearChanged) {
    // Gram-Schmidt on the rows: what is taken off each row is the scale and shear.
    FixedPoint3 r0 = Row(*this, 0), r1 = Row(*this, 1), r2 = Row(*this, 2);
    scale.x = FixedVec3Length(r0);
    FixedVec3Divide(r0, scale.x);

    Fixed xy = FixedVec3Dot(r0, r1);
    SubtractScaled(r1, r0, xy);
    scale.y = FixedVec3Length(r1);
    FixedVec3Divide(r1, scale.y);
    xy = FixDivHook(xy, scale.y);

    Fixed xz = FixedVec3Dot(r0, r2);
    SubtractScaled(r2, r0, xz);
    Fixed yz = FixedVec3Dot(r1, r2);
    SubtractScaled(r2, r1, yz);
    scale.z = FixedVec3Length(r2);
    FixedVec3Divide(r2, scale.z);
    xz = FixDivHook(xz, scale.z);
    yz = FixDivHook(yz, scale.z);
    shear = {xy, xz, yz};

    SetRow(*this, 0, r0);
    SetRow(*this, 1, r1);
    SetRow(*this, 2, r2);
    if (Determinant() < 0) {
      for (auto& row : m)
        for (Fixed& v : row) v = FixNegate(v);
      scale = {FixNegate(scale.x), FixNegate(scale.y), FixNegate(scale.z)};
    }
  }
  if (rotationChanged) {
    auto d = [this](int i, int j) { return FixedToDouble(m[i][j]); };
    double s = -d(2, 1);
    if (s > 1.0) s = 1.0;
    if (s < -1.0) s = -1.0;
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

Fixed FixedMatrix3::Determinant() const {
  Fixed c0 = FixSub(FixMulHook(m[1][1], m[2][2]), FixMulHook(m[2][1], m[1][2]));
  Fixed c1 = FixSub(FixMulHook(m[1][0], m[2][2]), FixMulHook(m[2][0], m[1][2]));
  Fixed c2 = FixSub(FixMulHook(m[1][0], m[2][1]), FixMulHook(m[2][0], m[1][1]));
  return FixAdd(FixSub(FixMulHook(m[0][0], c0), FixMulHook(m[0][1], c1)), FixMulHook(m[0][2], c2));
}
