/*
 * Maps points through a scale, a shear, three turns and a translation in 16.16 fixed point, and
 * back by undoing those steps in reverse. Beside these parts it keeps the sine and cosine of each
 * angle and the reciprocal of each scale factor, which the mapping reads, so rotation and scale
 * must change through their setters to keep the cached values in step. Adding a 3D turn, shear or
 * scale first moves the translation through a temporary transform, then applies the change to a
 * matrix of the linear parts and decomposes that into parts again. The 2D functions work on x and
 * y with the first shear and the z angle.
 */
#include "platform/Transform.h"

#include <cmath>

#include "platform/ChunkStream.h"
#include "platform/FixedMatrix3.h"
#include "platform/Stream.h"

namespace {

constexpr FixedPoint3 kOrigin{0, 0, 0};

Fixed Mul(Fixed a, Fixed b) { return FixMulCall(a, b); }

void CacheSinCos(Fixed angle, Fixed& s, Fixed& c)
{
    // Angles are in radians. Zero gets exactly 0 and one without passing through floating point.
    if (angle == 0) {
        s = 0;
        c = kFixedOne;
        return;
    }
    double a = FixedToDouble(angle);
    s = DoubleToFixed(std::sin(a));
    c = DoubleToFixed(std::cos(a));
}

bool AllOne(const FixedPoint3& s)
{
    return s.x == kFixedOne && s.y == kFixedOne && s.z == kFixedOne;
}
bool AllZero(const FixedPoint3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// The checked arithmetic: products through the installed multiply, which may record status.
struct CheckedArith {
    static Fixed Mul(Fixed a, Fixed b) { return FixMulCall(a, b); }
    static Fixed Add(Fixed a, Fixed b) { return FixAdd(a, b); }
    static Fixed Sub(Fixed a, Fixed b) { return FixSub(a, b); }
};

// FixMulInline's product and the wrapping sum and difference, with no status written: the
// magnitudes' product rounded half up at 2^-16, cut to 32 bits, then signed.
struct QuietArith {
    static Fixed Mul(Fixed a, Fixed b)
    {
        // Negating in unsigned arithmetic gives the right magnitude even for the most negative
        // value. For 1.5 times -0.5, 0x18000 * 0x8000 rounds to 0xC000 and is then negated to
        // -0.75.
        const uint64_t ma = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
        const uint64_t mb = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
        const auto r = static_cast<uint32_t>((ma * mb + 0x8000) >> 16);
        return static_cast<Fixed>((a < 0) != (b < 0) ? 0u - r : r);
    }
    static Fixed Add(Fixed a, Fixed b)
    {
        // Added as unsigned because signed overflow is undefined in C++, while this sum is meant
        // to wrap.
        return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    static Fixed Sub(Fixed a, Fixed b)
    {
        return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }
};

// The turn of (d, e) by sine s, cosine c: (d c - e s, d s + e c).
template <class A>
inline void Turn(Fixed& d, Fixed& e, Fixed s, Fixed c)
{
    // Both results are worked out before either is stored, since each needs the old d and e.
    const Fixed nd = A::Sub(A::Mul(d, c), A::Mul(e, s));
    const Fixed ne = A::Add(A::Mul(d, s), A::Mul(e, c));
    d = nd;
    e = ne;
}

// The turn by the negated angle: (d c + e s, e c - d s).
template <class A>
inline void TurnBack(Fixed& d, Fixed& e, Fixed s, Fixed c)
{
    const Fixed nd = A::Add(A::Mul(d, c), A::Mul(e, s));
    const Fixed ne = A::Sub(A::Mul(e, c), A::Mul(d, s));
    d = nd;
    e = ne;
}

} // namespace

Transform::Transform() { SetIdentity(); }

void Transform::SetIdentity()
{
    // Every surface starts from here, some 80,000 of them in a large document: the identity's
    // cached values are written directly rather than worked out. The system's own divide of one
    // by one answers one and leaves FixStatus ok; another installed divide is asked as before.
    constexpr FixedPoint3 kOnes{kFixedOne, kFixedOne, kFixedOne};
    translation = kOrigin;
    shear = kOrigin;
    rotation = kOrigin;
    sine = kOrigin;
    cosine = kOnes;
    if (FixDivHook == FixDiv) {
        scale = kOnes;
        reciprocal = kOnes;
        FixStatus = kFixOk;
    } else {
        SetScale(kOnes);
    }
}

void Transform::SetRotation(const FixedPoint3& r)
{
    rotation = r;
    CacheSinCos(r.x, sine.x, cosine.x);
    CacheSinCos(r.y, sine.y, cosine.y);
    CacheSinCos(r.z, sine.z, cosine.z);
}

void Transform::SetScale(const FixedPoint3& s)
{
    scale = s;
    // The inverse multiplies by these rounded values, so a round trip can be slightly off: for a
    // factor of 3 the reciprocal is 21845/65536, and 1 comes back as 65535/65536.
    reciprocal.x = FixDivHook(kFixedOne, s.x);
    reciprocal.y = FixDivHook(kFixedOne, s.y);
    reciprocal.z = FixDivHook(kFixedOne, s.z);
}

int Transform::Transfer(ChunkStream* stream)
{
    bool writing = stream->IsWriting() != 0;
    // When reading, the locals start as the identity, so a value the stream cannot supply keeps
    // the identity's. The order of the four records is the stored format: twelve values of 4
    // bytes, 48 in all.
    FixedPoint3 t = writing ? translation : kOrigin;
    FixedPoint3 r = writing ? rotation : kOrigin;
    FixedPoint3 h = writing ? shear : kOrigin;
    FixedPoint3 s = writing ? scale : FixedPoint3{kFixedOne, kFixedOne, kFixedOne};
    // Each record is attempted whatever the one before answered; the answers are not reported.
    Stream::TransferByCode(stream, &t, kRecordFixedPoint3);
    Stream::TransferByCode(stream, &r, kRecordRotation);
    Stream::TransferByCode(stream, &h, kRecordShearScale);
    Stream::TransferByCode(stream, &s, kRecordFixedPoint3);
    if (!writing) {
        // Sines, cosines and reciprocals are not stored; the setters work them out again from what
        // was read.
        SetTranslation(t);
        SetRotation(r);
        SetShear(h);
        SetScale(s);
    }
    return 0;
}

int Transform::Transfer2D(ChunkStream* stream)
{
    bool writing = stream->IsWriting() != 0;
    // The 2D form stores six values, 24 bytes, so it must be read by the same function that wrote
    // it.
    FixedPoint2 t = writing ? GetTranslation2D() : FixedPoint2{0, 0};
    Fixed r = writing ? rotation.z : 0;
    Fixed h = writing ? shear.x : 0;
    FixedPoint2 s = writing ? GetScale2D() : FixedPoint2{kFixedOne, kFixedOne};
    Stream::TransferByCode(stream, &t, kRecordFixedPoint2);
    Stream::TransferByCode(stream, &r, kRecordFixed);
    Stream::TransferByCode(stream, &h, kRecordFixed);
    Stream::TransferByCode(stream, &s, kRecordFixedPoint2);
    if (!writing) {
        SetTranslation2D(t.x, t.y);
        SetRotation2D(r);
        SetShear2D(h);
        SetScale2D(s.x, s.y);
    }
    return 0;
}

void Transform::CopyTo(Transform& other) const
{
    other.SetTranslation(translation);
    other.SetRotation(rotation);
    other.SetShear(shear);
    other.SetScale(scale);
}

Transform::Steps Transform::StepsTaken() const
{
    // Lets the mapping leave out steps that would change nothing, along with their multiplications
    // and rounding.
    return {!ScaleIsOne(), !ShearIsZero(), rotation.x != 0, rotation.y != 0, rotation.z != 0};
}

template <class A>
FixedPoint3 Transform::Forward(const FixedPoint3& p, Steps steps) const
{
    Fixed x = p.x, y = p.y, z = p.z;
    if (steps.scaled) {
        x = A::Mul(x, scale.x);
        y = A::Mul(y, scale.y);
        z = A::Mul(z, scale.z);
    }
    if (steps.sheared) {
        // x takes its share of y before y itself is sheared: with shear (2, 3, 4) the point (1, 1,
        // 1) becomes (6, 5, 1).
        x = A::Add(x, A::Add(A::Mul(y, shear.x), A::Mul(z, shear.y)));
        y = A::Add(y, A::Mul(z, shear.z));
    }
    // Each angle turns one pair of coordinates: z turns x towards y, y turns y towards z, x turns
    // z towards x. A quarter turn in z takes (1, 0, 0) to (0, 1, 0), and one in y then takes that
    // to (0, 0, 1).
    if (steps.turnZ)
        Turn<A>(x, y, sine.z, cosine.z);
    if (steps.turnY)
        Turn<A>(y, z, sine.y, cosine.y);
    if (steps.turnX)
        Turn<A>(z, x, sine.x, cosine.x);
    return {A::Add(x, translation.x), A::Add(y, translation.y), A::Add(z, translation.z)};
}

template <class A>
FixedPoint3 Transform::Backward(const FixedPoint3& p, Steps steps) const
{
    // Undoes Forward from its last step to its first; the two must be changed together.
    Fixed x = A::Sub(p.x, translation.x), y = A::Sub(p.y, translation.y),
          z = A::Sub(p.z, translation.z);
    if (steps.turnX)
        TurnBack<A>(z, x, sine.x, cosine.x);
    if (steps.turnY)
        TurnBack<A>(y, z, sine.y, cosine.y);
    if (steps.turnZ)
        TurnBack<A>(x, y, sine.z, cosine.z);
    if (steps.sheared) {
        // y has to be restored first, because x was sheared with the unsheared y. From (6, 5, 1)
        // with shear (2, 3, 4), y returns to 1 and x to 6 - (2 + 3) = 1; using the sheared y would
        // give -7.
        y = A::Sub(y, A::Mul(z, shear.z));
        x = A::Sub(x, A::Add(A::Mul(y, shear.x), A::Mul(z, shear.y)));
    }
    if (steps.scaled) {
        x = A::Mul(x, reciprocal.x);
        y = A::Mul(y, reciprocal.y);
        z = A::Mul(z, reciprocal.z);
    }
    return {x, y, z};
}

FixedPoint3 Transform::Apply(const FixedPoint3& p) const
{
    return Forward<CheckedArith>(p, StepsTaken());
}

FixedPoint3 Transform::ApplyInverse(const FixedPoint3& p) const
{
    return Backward<CheckedArith>(p, StepsTaken());
}

FixedPoint3 Transform::ApplyQuiet(const FixedPoint3& p) const
{
    // The quiet arithmetic stands in for FixMul alone. When another multiply is installed, the
    // checked path is taken so that it is still called, and status may then be written.
    if (FixMulHook != &FixMul)
        return Apply(p);
    return Forward<QuietArith>(p, StepsTaken());
}

FixedPoint3 Transform::ApplyInverseQuiet(const FixedPoint3& p) const
{
    if (FixMulHook != &FixMul)
        return ApplyInverse(p);
    return Backward<QuietArith>(p, StepsTaken());
}

void Transform::ApplyInverseQuietEach(FixedPoint3* points, size_t n) const
{
    // The steps and the installed multiply are looked at once for the whole array, which is
    // rewritten in place.
    const Steps steps = StepsTaken();
    if (FixMulHook != &FixMul) {
        for (size_t i = 0; i < n; i++)
            points[i] = Backward<CheckedArith>(points[i], steps);
        return;
    }
    for (size_t i = 0; i < n; i++)
        points[i] = Backward<QuietArith>(points[i], steps);
}

void Transform::Translate(const FixedPoint3& d)
{
    translation
        = {FixAdd(translation.x, d.x), FixAdd(translation.y, d.y), FixAdd(translation.z, d.z)};
}

void Transform::Untranslate(const FixedPoint3& d)
{
    translation
        = {FixSub(translation.x, d.x), FixSub(translation.y, d.y), FixSub(translation.z, d.z)};
}

void Transform::RotationMatrix(FixedMatrix3& m) const
{
    // Same order as in Forward. The y angle turns the y-z plane and so goes with the x axis, and
    // the x angle turns the z-x plane and goes with the y axis.
    m.RotateSinCos(sine.z, cosine.z, kAxisZ);
    m.RotateSinCos(sine.y, cosine.y, kAxisX);
    m.RotateSinCos(sine.x, cosine.x, kAxisY);
}

void Transform::LinearMatrix(FixedMatrix3& m) const
{
    // Follows Forward's order of scale, shear and turns, so the matrix stands for the same mapping
    // without the translation.
    m.Scale(scale.x, scale.y, scale.z);
    m.Shear(shear.x, shear.y, shear.z);
    RotationMatrix(m);
}

void Transform::SetLinearFrom(const FixedMatrix3& m)
{
    SetRotation(m.GetRotation());
    SetShear(m.GetShear());
    SetScale(m.GetScale());
}

namespace {

// Maps p about the centre by a transform that has only the given centre as translation.
FixedPoint3 AboutCentre(const Transform& t, const FixedPoint3& p, const FixedPoint3& centre)
{
    // Apply adds the centre back as its translation: with a scale of 2 about 10, the coordinate 13
    // becomes (13 - 10) * 2 + 10 = 16.
    return t.Apply({FixSub(p.x, centre.x), FixSub(p.y, centre.y), FixSub(p.z, centre.z)});
}

} // namespace

void Transform::RotateAbout(const FixedPoint3& a, const FixedPoint3& centre)
{
    if (AllZero(a))
        return;
    Transform t;
    t.SetTranslation(centre);
    t.SetRotation(a);
    translation = AboutCentre(t, translation, centre);
    FixedMatrix3 m;
    // Turns come after scale and shear, so a further turn combines with the present rotation only
    // and those two parts stay as they are.
    RotationMatrix(m);
    m.RotateAngle(a.z, kAxisZ);
    m.RotateAngle(a.y, kAxisX);
    m.RotateAngle(a.x, kAxisY);
    m.Decompose();
    SetRotation(m.GetRotation());
}

void Transform::ChangeLinear(Transform& step, const FixedPoint3* centre,
    void (FixedMatrix3::*change)(Fixed, Fixed, Fixed), const FixedPoint3& by)
{
    if (centre != nullptr) {
        step.SetTranslation(*centre);
        translation = AboutCentre(step, translation, *centre);
    } else {
        // Without a centre the change is being undone about the origin: the step holds the forward
        // change and is applied inversely, while the matrix receives values the caller has already
        // inverted.
        translation = step.ApplyInverse(translation);
    }
    // A scale or shear added behind a turn cannot simply be merged into the stored parts:
    // stretching x after a turn of 45 degrees also produces shear. The whole linear matrix is
    // therefore changed and split up again.
    FixedMatrix3 m;
    LinearMatrix(m);
    (m.*change)(by.x, by.y, by.z);
    m.Decompose();
    SetLinearFrom(m);
}

void Transform::ShearAbout(const FixedPoint3& h, const FixedPoint3& centre)
{
    if (AllZero(h))
        return;
    Transform t;
    t.SetShear(h);
    ChangeLinear(t, &centre, &FixedMatrix3::Shear, h);
}

void Transform::ScaleAbout(const FixedPoint3& s, const FixedPoint3& centre)
{
    if (AllOne(s))
        return;
    Transform t;
    t.SetScale(s);
    ChangeLinear(t, &centre, &FixedMatrix3::Scale, s);
}

void Transform::UnrotateAbout(const FixedPoint3& a)
{
    if (AllZero(a))
        return;
    Transform t;
    t.SetRotation(a);
    // The temporary transform has no translation, so the position is turned back about the origin.
    translation = t.ApplyInverse(translation);
    FixedMatrix3 m;
    RotationMatrix(m);
    // Negated angles in the opposite order, x, y, z, because the last turn made must be the first
    // undone.
    m.RotateAngle(FixNegate(a.x), kAxisY);
    m.RotateAngle(FixNegate(a.y), kAxisX);
    m.RotateAngle(FixNegate(a.z), kAxisZ);
    m.Decompose();
    SetRotation(m.GetRotation());
}

void Transform::UnshearAbout(const FixedPoint3& h)
{
    if (AllZero(h))
        return;
    Transform t;
    t.SetShear(h);
    // The inverse of a shear is not just its negation; the middle term makes up for y being
    // sheared too. For (2, 3, 4) it is (-2, 2 * 4 - 3, -4) = (-2, 5, -4), which takes (6, 5, 1)
    // back to (1, 1, 1).
    ChangeLinear(t, nullptr, &FixedMatrix3::Shear,
        {FixNegate(h.x), FixSub(Mul(h.x, h.z), h.y), FixNegate(h.z)});
}

void Transform::UnscaleAbout(const FixedPoint3& s)
{
    if (AllOne(s))
        return;
    Transform t;
    t.SetScale(s);
    ChangeLinear(t, nullptr, &FixedMatrix3::Scale,
        {FixDivHook(kFixedOne, s.x), FixDivHook(kFixedOne, s.y), FixDivHook(kFixedOne, s.z)});
}

void Transform::Concat(const Transform& other)
{
    // The result maps a point through this transform first and the other one second, so the
    // other's parts are added in the order Forward applies them. With a scale of 2 and a
    // translation of 3 in the other, a point this one sends to 5 ends at 13.
    ScaleAbout(other.scale, kOrigin);
    ShearAbout(other.shear, kOrigin);
    RotateAbout(other.rotation, kOrigin);
    Translate(other.translation);
}

void Transform::Unconcat(const Transform& other)
{
    // Takes Concat's steps off in reverse, so 13 becomes (13 - 3) / 2 = 5. Rounding in the
    // matrices can leave small differences from the parts before the Concat.
    Untranslate(other.translation);
    UnrotateAbout(other.rotation);
    UnshearAbout(other.shear);
    UnscaleAbout(other.scale);
}

void Transform::Translate2D(Fixed dx, Fixed dy)
{
    SetTranslation2D(FixAdd(translation.x, dx), FixAdd(translation.y, dy));
}

void Transform::Untranslate2D(Fixed dx, Fixed dy)
{
    SetTranslation2D(FixSub(translation.x, dx), FixSub(translation.y, dy));
}

void Transform::Rotate2DAbout(Fixed a, Fixed cx, Fixed cy)
{
    if (a == 0)
        return;
    Transform t;
    t.SetTranslation2D(cx, cy);
    t.SetRotation2D(a);
    // The centre is subtracted here and added back by Apply2D as the temporary's translation.
    FixedPoint2 p = t.Apply2D({FixSub(translation.x, cx), FixSub(translation.y, cy)});
    SetTranslation2D(p.x, p.y);
    // Angles simply add: no matrix, so repeated small turns stay exact.
    SetRotation2D(FixAdd(rotation.z, a));
}

void Transform::Scale2DAbout(Fixed sx, Fixed sy, Fixed cx, Fixed cy)
{
    if (sx == kFixedOne && sy == kFixedOne)
        return;
    Transform t;
    t.SetTranslation2D(cx, cy);
    t.SetScale2D(sx, sy);
    FixedPoint2 p = t.Apply2D({FixSub(translation.x, cx), FixSub(translation.y, cy)});
    SetTranslation2D(p.x, p.y);
    FixedMatrix3 m;
    // Only the parts that act in the plane enter the matrix, and SetLinearFrom then replaces the
    // whole rotation, shear and scale, so a z scale or a turn out of the plane does not survive
    // this call.
    m.Scale(scale.x, scale.y, kFixedOne);
    m.Shear(shear.x, 0, 0);
    m.RotateSinCos(sine.z, cosine.z, kAxisZ);
    m.Scale(sx, sy, kFixedOne);
    m.Decompose();
    SetLinearFrom(m);
}

FixedPoint2 Transform::Apply2D(const FixedPoint2& p) const
{
    Fixed x = p.x, y = p.y;
    // Same order as Forward, reduced to the plane: scale, shear, turn, translation.
    if (!(scale.x == kFixedOne && scale.y == kFixedOne)) {
        x = Mul(x, scale.x);
        y = Mul(y, scale.y);
    }
    if (shear.x != 0)
        x = FixAdd(x, Mul(y, shear.x));
    if (rotation.z != 0)
        Turn<CheckedArith>(x, y, sine.z, cosine.z);
    return {FixAdd(x, translation.x), FixAdd(y, translation.y)};
}

FixedPoint2 Transform::ApplyInverse2D(const FixedPoint2& p) const
{
    Fixed x = FixSub(p.x, translation.x), y = FixSub(p.y, translation.y);
    if (rotation.z != 0)
        TurnBack<CheckedArith>(x, y, sine.z, cosine.z);
    // y is unchanged by the 2D shear, so it can be used directly to take the shear out of x, but
    // only after the turn is undone.
    if (shear.x != 0)
        x = FixSub(x, Mul(y, shear.x));
    if (!(scale.x == kFixedOne && scale.y == kFixedOne)) {
        x = Mul(x, reciprocal.x);
        y = Mul(y, reciprocal.y);
    }
    return {x, y};
}
