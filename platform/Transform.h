// Placement of an object in space: translation, three turns, shear and scale in Fixed, with
// the sines, cosines and scale reciprocals cached so mapping points never runs trigonometry.
#pragma once
#include "platform/Fixed.h"
#include "platform/Persistent.h"

#include <cstddef>

class ChunkStream;
class FixedMatrix3;

class Transform : public Persistent {
public:
    Transform();

    // Reads or writes translation, rotation, shear and scale as typed records, by the stream's
    // direction; values the stream cannot supply read as the identity's. Answers 0.
    int Transfer(ChunkStream* stream) override;
    // Translation x, y; r3; shear x; scale x, y.
    int Transfer2D(ChunkStream* stream);

    void SetIdentity();
    void SetTranslation(const FixedPoint3& t) { translation = t; }
    void SetRotation(const FixedPoint3& r); // r1 about y, r2 about x, r3 about z (radians)
    void SetShear(const FixedPoint3& h) { shear = h; }
    // SetRotation(r) for a caller that keeps the sines and cosines SetRotation gave for r.
    void SetRotationCached(const FixedPoint3& r, const FixedPoint3& s, const FixedPoint3& c)
    {
        rotation = r;
        sine = s;
        cosine = c;
    }
    void SetScale(const FixedPoint3& s);
    FixedPoint3 GetTranslation() const { return translation; }
    FixedPoint3 GetRotation() const { return rotation; }
    FixedPoint3 GetShear() const { return shear; }
    FixedPoint3 GetScale() const { return scale; }

    // The names the rest of the system calls.
    void SetTranslation3D(const FixedPoint3& t) { SetTranslation(t); }
    void SetRotation3D(const FixedPoint3& r) { SetRotation(r); }
    void SetShear3D(const FixedPoint3& h) { SetShear(h); }
    void SetScale3D(const FixedPoint3& s) { SetScale(s); }
    FixedPoint3 GetTranslation3D() const { return translation; }
    FixedPoint3 GetRotation3D() const { return rotation; }
    FixedPoint3 GetShear3D() const { return shear; }
    FixedPoint3 GetScale3D() const { return scale; }

    // Cached values belonging to the current angles and factors.
    FixedPoint3 GetSine() const { return sine; }
    FixedPoint3 GetCosine() const { return cosine; }
    FixedPoint3 GetReciprocal() const { return reciprocal; }

    void CopyTo(Transform& other) const;

    FixedPoint3 Apply(const FixedPoint3& p) const;
    FixedPoint3 ApplyInverse(const FixedPoint3& p) const;
    // The point ApplyInverse gives, for callers mapping many points in a row: while the multiply
    // is the system's own it leaves FixStatus and FixHighWord alone and calls nothing; with
    // another multiply installed it is ApplyInverse.
    FixedPoint3 ApplyInverseQuiet(const FixedPoint3& p) const;
    // ApplyInverseQuiet of each of n points, in place: the transform's own checks made once.
    void ApplyInverseQuietEach(FixedPoint3* points, size_t n) const;
    // Apply's point, in the same way.
    FixedPoint3 ApplyQuiet(const FixedPoint3& p) const;

    void Translate(const FixedPoint3& d);
    void Untranslate(const FixedPoint3& d);
    void RotateAbout(const FixedPoint3& angles, const FixedPoint3& centre);
    void ShearAbout(const FixedPoint3& h, const FixedPoint3& centre);
    void ScaleAbout(const FixedPoint3& s, const FixedPoint3& centre);
    void UnrotateAbout(const FixedPoint3& angles);
    void UnshearAbout(const FixedPoint3& h);
    void UnscaleAbout(const FixedPoint3& s);
    // Afterwards this maps a point as before, followed by other.
    void Concat(const Transform& other);
    void Unconcat(const Transform& other);

    // Two-dimensional view: x and y only.
    void SetTranslation2D(Fixed x, Fixed y) { translation = {x, y, 0}; }
    void SetRotation2D(Fixed a) { SetRotation({0, 0, a}); }
    void SetShear2D(Fixed h) { shear = {h, 0, 0}; }
    void SetScale2D(Fixed x, Fixed y) { SetScale({x, y, kFixedOne}); }
    FixedPoint2 GetTranslation2D() const { return {translation.x, translation.y}; }
    Fixed GetRotation2D() const { return rotation.z; }
    Fixed GetShear2D() const { return shear.x; }
    FixedPoint2 GetScale2D() const { return {scale.x, scale.y}; }
    void Translate2D(Fixed dx, Fixed dy);
    void Untranslate2D(Fixed dx, Fixed dy);
    void Rotate2DAbout(Fixed a, Fixed cx, Fixed cy);
    void Scale2DAbout(Fixed sx, Fixed sy, Fixed cx, Fixed cy);
    FixedPoint2 Apply2D(const FixedPoint2& p) const;
    FixedPoint2 ApplyInverse2D(const FixedPoint2& p) const;

private:
    void RotationMatrix(FixedMatrix3& m) const;
    void LinearMatrix(FixedMatrix3& m) const;
    void SetLinearFrom(const FixedMatrix3& m);
    // A shear or scale step: the translation moves by `step` about the centre (or back, with
    // no centre), and the linear matrix takes `change` by `by`.
    void ChangeLinear(Transform& step, const FixedPoint3* centre,
        void (FixedMatrix3::*change)(Fixed, Fixed, Fixed), const FixedPoint3& by);
    bool ScaleIsOne() const
    {
        return scale.x == kFixedOne && scale.y == kFixedOne && scale.z == kFixedOne;
    }
    bool ShearIsZero() const { return shear.x == 0 && shear.y == 0 && shear.z == 0; }
    // Which of the mapping's steps this transform takes, found once for a run of points.
    struct Steps {
        bool scaled, sheared, turnX, turnY, turnZ;
    };
    Steps StepsTaken() const;
    // The mapping and its inverse over an arithmetic: checked, or quiet.
    template <class Arith>
    FixedPoint3 Forward(const FixedPoint3& p, Steps steps) const;
    template <class Arith>
    FixedPoint3 Backward(const FixedPoint3& p, Steps steps) const;

    FixedPoint3 translation;
    FixedPoint3 rotation;
    FixedPoint3 shear;
    FixedPoint3 scale;
    FixedPoint3 sine;
    FixedPoint3 cosine;
    FixedPoint3 reciprocal;
};
