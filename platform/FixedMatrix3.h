// 3x3 Fixed matrix acting on row vectors: composes scale, shear and turns and splits them again.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"

// Axis codes of the elementary turns.
constexpr int kAxisX = 1;
constexpr int kAxisY = 2;
constexpr int kAxisZ = 3;

class FixedMatrix3 {
public:
    FixedMatrix3();

    void SetIdentityMatrix();
    void CopyMatrix(const FixedMatrix3& other);
    void Multiply(const FixedMatrix3& other);
    void Scale(Fixed a, Fixed b, Fixed c);
    void Shear(Fixed a, Fixed b, Fixed c);
    void RotateSinCos(Fixed s, Fixed c, int axis);
    void RotateAngle(Fixed angle, int axis);
    void Decompose();
    FixedPoint3 GetScale() const { return scale; }
    FixedPoint3 GetShear() const { return shear; }
    FixedPoint3 GetRotation() const { return rotation; }
    Fixed Determinant() const;

    Fixed m[3][3];
    FixedPoint3 scale;
    FixedPoint3 shear; // xy, xz, yz
    FixedPoint3 rotation; // r1 about y, r2 about x, r3 about z
    uint8_t scaleShearChanged;
    uint8_t rotationChanged;
};
