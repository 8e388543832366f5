// Single-precision rotation quaternion for turning one direction onto another.
#pragma once

struct Vec3f {
    float x;
    float y;
    float z;
};

class Quaternion {
public:
    float x = 0.0f; // vector part first
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static Quaternion FromAxisAngle(const Vec3f& axis, float angle);
    // The rotation that turns direction u onto direction v.
    static Quaternion FromVectors(const Vec3f& u, const Vec3f& v);
    static Quaternion FromVector(const Vec3f& v);
    // Hamilton product a b.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    Vec3f RotateVector(const Vec3f& v) const;
};
