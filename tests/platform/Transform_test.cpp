#include "platform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "tests/support/StreamBytes.h"

namespace {

constexpr Fixed kOne = kFixedOne;
constexpr Fixed kQuarter = 0x1921F;

struct D3 {
    double x, y, z;
};

double F(Fixed v) { return FixedToDouble(v); }
D3 ToD(const FixedPoint3& p) { return {F(p.x), F(p.y), F(p.z)}; }

// Reference mapping in doubles from the transform's stored values and caches.
D3 RefApply(const Transform& t, D3 p)
{
    FixedPoint3 s = t.GetScale(), h = t.GetShear(), sn = t.GetSine(), cs = t.GetCosine(),
                tr = t.GetTranslation();
    double x = p.x * F(s.x), y = p.y * F(s.y), z = p.z * F(s.z);
    x = x + (y * F(h.x) + z * F(h.y));
    y = y + z * F(h.z);
    double nx = x * F(cs.z) - y * F(sn.z), ny = x * F(sn.z) + y * F(cs.z);
    x = nx, y = ny;
    ny = y * F(cs.y) - z * F(sn.y);
    double nz = y * F(sn.y) + z * F(cs.y);
    y = ny, z = nz;
    nz = z * F(cs.x) - x * F(sn.x);
    nx = z * F(sn.x) + x * F(cs.x);
    return {nx + F(tr.x), y + F(tr.y), nz + F(tr.z)};
}

D3 RefApplyInverse(const Transform& t, D3 p)
{
    FixedPoint3 r = t.GetReciprocal(), h = t.GetShear(), sn = t.GetSine(), cs = t.GetCosine(),
                tr = t.GetTranslation();
    double x = p.x - F(tr.x), y = p.y - F(tr.y), z = p.z - F(tr.z);
    double nz = z * F(cs.x) + x * F(sn.x), nx = x * F(cs.x) - z * F(sn.x);
    x = nx, z = nz;
    double ny = y * F(cs.y) + z * F(sn.y);
    nz = z * F(cs.y) - y * F(sn.y);
    y = ny, z = nz;
    nx = x * F(cs.z) + y * F(sn.z);
    ny = y * F(cs.z) - x * F(sn.z);
    x = nx, y = ny;
    y = y - z * F(h.z);
    x = x - (y * F(h.x) + z * F(h.y));
    return {x * F(r.x), y * F(r.y), z * F(r.z)};
}

// Distance in units of the last place (2^-16).
double Ulps(const FixedPoint3& got, const D3& want)
{
    return 65536.0
        * std::max({std::fabs(F(got.x) - want.x), std::fabs(F(got.y) - want.y),
            std::fabs(F(got.z) - want.z)});
}

double Dist(const FixedPoint3& a, const FixedPoint3& b)
{
    return std::max(
        {std::fabs(F(a.x) - F(b.x)), std::fabs(F(a.y) - F(b.y)), std::fabs(F(a.z) - F(b.z))});
}

class Placements {
public:
    explicit Placements(unsigned seed) : rng_(seed) {}
    Fixed Coord() { return DoubleToFixed(U(-1000.0, 1000.0)); }
    FixedPoint3 Point() { return {Coord(), Coord(), Coord()}; }
    FixedPoint3 Angles()
    {
        return {
            DoubleToFixed(U(-3.1, 3.1)), DoubleToFixed(U(-1.5, 1.5)), DoubleToFixed(U(-3.1, 3.1))};
    }
    FixedPoint3 Shear()
    {
        return {DoubleToFixed(U(-1, 1)), DoubleToFixed(U(-1, 1)), DoubleToFixed(U(-1, 1))};
    }
    FixedPoint3 Scale()
    {
        auto f = [this] { return DoubleToFixed((rng_() & 1 ? 1 : -1) * U(0.25, 4.0)); };
        return {f(), f(), f()};
    }
    void Fill(Transform& t)
    {
        t.SetTranslation(Point());
        t.SetRotation(Angles());
        t.SetShear(Shear());
        t.SetScale(Scale());
    }
    // Placements as objects get them: moderate scale and shear, so the composed matrix stays
    // well conditioned in 16.16.
    void FillModerate(Transform& t)
    {
        t.SetTranslation({DoubleToFixed(U(-100, 100)), DoubleToFixed(U(-100, 100)),
            DoubleToFixed(U(-100, 100))});
        t.SetRotation(Angles());
        t.SetShear({DoubleToFixed(U(-0.5, 0.5)), DoubleToFixed(U(-0.5, 0.5)),
            DoubleToFixed(U(-0.5, 0.5))});
        auto f = [this] { return DoubleToFixed((rng_() & 1 ? 1 : -1) * U(0.5, 2.0)); };
        t.SetScale({f(), f(), f()});
    }
    double U(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};

// Every field and cached value of an identity placement.
void ExpectIdentity(const Transform& t, Fixed reciprocal = kOne)
{
    EXPECT_EQ(t.GetTranslation(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(t.GetRotation(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(t.GetShear(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(t.GetScale(), (FixedPoint3{kOne, kOne, kOne}));
    EXPECT_EQ(t.GetSine(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(t.GetCosine(), (FixedPoint3{kOne, kOne, kOne}));
    EXPECT_EQ(t.GetReciprocal(), (FixedPoint3{reciprocal, reciprocal, reciprocal}));
}

TEST(Transform, NewTransformIsIdentity)
{
    Transform t;
    ExpectIdentity(t);
    FixedPoint3 p{0x12345, -0x7654321, 0x7FFFFFFF};
    EXPECT_EQ(t.Apply(p), p);
    EXPECT_EQ(t.ApplyInverse(p), p);
}

// SetIdentity on a placement that was turned, sheared and scaled, after a divide by zero: every
// cached value is the identity's again and the status reads ok, as when it is worked out; with
// another divide installed that divide still gives the reciprocals.
TEST(Transform, SetIdentityRestoresEveryCacheAndStatus)
{
    Transform t;
    t.SetTranslation({kOne, 2 * kOne, 3 * kOne});
    t.SetRotation({kQuarter, 0x8000, -kQuarter});
    t.SetShear({0x4000, 0x2000, 0});
    t.SetScale({0x20000, 0x8000, 0});
    ASSERT_EQ(FixStatus, 2);
    t.SetIdentity();
    EXPECT_EQ(FixStatus, kFixOk);
    ExpectIdentity(t, kOne);
    FixedPoint3 p{0x12345, -0x7654321, 0x7FFFFFFF};
    EXPECT_EQ(t.Apply(p), p);

    const FixDivProc saved = FixDivHook;
    FixDivHook = [](Fixed, Fixed) -> Fixed { return 0x12345; };
    t.SetScale({0x20000, 0x20000, 0x20000});
    t.SetIdentity();
    FixDivHook = saved;
    ExpectIdentity(t, 0x12345);
}

TEST(Transform, QuarterTurns)
{
    struct {
        FixedPoint3 angles, in, out;
    } cases[] = {
        {{0, 0, kQuarter}, {kOne, 0, 0}, {0, 0xFFFF, 0}},
        {{kQuarter, 0, 0}, {kOne, 0, 0}, {0, 0, -0xFFFF}},
        {{0, kQuarter, 0}, {0, kOne, 0}, {0, 0, 0xFFFF}},
    };
    for (const auto& c : cases) {
        Transform t;
        t.SetRotation(c.angles);
        EXPECT_EQ(t.Apply(c.in), c.out);
    }
    Transform t;
    t.SetRotation({kQuarter, kQuarter, kQuarter});
    EXPECT_EQ(t.GetSine(), (FixedPoint3{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(t.GetCosine(), (FixedPoint3{0, 0, 0}));
}

TEST(Transform, ShearAndScaleCaches)
{
    Transform t;
    t.SetShear({0x8000, 0, 0});
    EXPECT_EQ(t.Apply({0, 0x20000, 0}), (FixedPoint3{kOne, 0x20000, 0}));
    EXPECT_EQ(t.ApplyInverse({kOne, 0x20000, 0}), (FixedPoint3{0, 0x20000, 0}));

    t.SetScale({0x20000, kOne, kOne});
    EXPECT_EQ(t.GetReciprocal(), (FixedPoint3{0x8000, kOne, kOne}));
    t.SetScale({0, kOne, kOne});
    EXPECT_EQ(t.GetReciprocal().x, 0x7FFFFFFF);
}

TEST(Transform, ScaleZeroLeavesDivideByZeroStatus)
{
    Transform t;
    t.SetScale({kOne, kOne, 0});
    EXPECT_EQ(FixStatus, 2);
    EXPECT_EQ(t.GetReciprocal().z, 0x7FFFFFFF);
}

TEST(Transform, RotateAboutSnapsQuarterTurn)
{
    Transform t;
    t.RotateAbout({0, 0, kQuarter}, {kOne, 0, 0});
    EXPECT_EQ(t.GetTranslation(), (FixedPoint3{kOne, -0xFFFF, 0}));
    EXPECT_EQ(t.GetRotation(), (FixedPoint3{0, 0, kQuarter}));
}

TEST(Transform, ConcatOfTranslationsAndUnconcat)
{
    Transform a, b;
    a.SetTranslation({kOne, 0, 0});
    b.SetTranslation({kOne, 0, 0});
    a.Concat(b);
    EXPECT_EQ(a.GetTranslation(), (FixedPoint3{0x20000, 0, 0}));
    a.Unconcat(b);
    EXPECT_EQ(a.GetTranslation(), (FixedPoint3{kOne, 0, 0}));
    EXPECT_EQ(a.GetRotation(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(a.GetScale(), (FixedPoint3{kOne, kOne, kOne}));
}

TEST(Transform, CopyToRecomputesCaches)
{
    Placements g(3);
    Transform a, b;
    g.Fill(a);
    a.CopyTo(b);
    EXPECT_EQ(b.GetTranslation(), a.GetTranslation());
    EXPECT_EQ(b.GetRotation(), a.GetRotation());
    EXPECT_EQ(b.GetShear(), a.GetShear());
    EXPECT_EQ(b.GetScale(), a.GetScale());
    EXPECT_EQ(b.GetSine(), a.GetSine());
    EXPECT_EQ(b.GetCosine(), a.GetCosine());
    EXPECT_EQ(b.GetReciprocal(), a.GetReciprocal());
}

// One stage at a time, every result lies within one unit in the last place of the
// double-precision value computed from the stored caches.
TEST(Transform, SingleStagesWithinOneUlp)
{
    Placements g(11);
    double worst = 0;
    for (int i = 0; i < 3000; ++i) {
        Transform t;
        switch (i % 6) {
        case 0:
            t.SetScale(g.Scale());
            break;
        case 1:
            t.SetShear(g.Shear());
            break;
        case 2:
            t.SetRotation({g.Angles().x, 0, 0});
            break;
        case 3:
            t.SetRotation({0, g.Angles().y, 0});
            break;
        case 4:
            t.SetRotation({0, 0, g.Angles().z});
            break;
        case 5:
            t.SetTranslation(g.Point());
            break;
        }
        FixedPoint3 p{DoubleToFixed(g.U(-200, 200)), DoubleToFixed(g.U(-200, 200)),
            DoubleToFixed(g.U(-200, 200))};
        double e = Ulps(t.Apply(p), RefApply(t, ToD(p)));
        worst = std::max(worst, e);
        ASSERT_LE(e, 1.0) << "stage " << i % 6;
        // The inverse shear feeds its first rounded product into the second: half a unit more.
        double ei = Ulps(t.ApplyInverse(p), RefApplyInverse(t, ToD(p)));
        ASSERT_LE(ei, i % 6 == 1 ? 1.5 : 1.0) << "inverse stage " << i % 6;
    }
    EXPECT_GT(worst, 0.0); // the reference is not the same arithmetic
}

// Whole placements: each of the up to six stages rounds; the bound is that count of
// roundings carried through the later stages.
TEST(Transform, PlacementsAgainstDoubleReference)
{
    Placements g(42);
    for (int i = 0; i < 2000; ++i) {
        Transform t;
        g.Fill(t);
        FixedPoint3 p{DoubleToFixed(g.U(-100, 100)), DoubleToFixed(g.U(-100, 100)),
            DoubleToFixed(g.U(-100, 100))};
        ASSERT_LE(Ulps(t.Apply(p), RefApply(t, ToD(p))), 8.0) << i;
        // The inverse ends with the reciprocals (up to 4): its last roundings are magnified.
        ASSERT_LE(Ulps(t.ApplyInverse(p), RefApplyInverse(t, ToD(p))), 32.0) << i;
        // A round trip comes back up to the truncation of the cached sines, cosines and
        // reciprocals, each a relative error of a few 2^-16, magnified by how far the placement
        // is from a turn (moderate placements here).
        Transform m;
        g.FillModerate(m);
        FixedPoint3 back = m.ApplyInverse(m.Apply(p));
        ASSERT_LE(
            Dist(back, p), 3e-4 * (1.0 + std::fabs(F(p.x)) + std::fabs(F(p.y)) + std::fabs(F(p.z))))
            << i;
    }
}

Fixed g_hookCalls = 0;
Fixed CountingMul(Fixed a, Fixed b)
{
    ++g_hookCalls;
    return FixMul(a, b);
}

// A random placement, every few without shear, scale or tilt, so the mappings' shortcuts for
// those are taken as well as their general paths.
void FillVaried(Placements& g, Transform& t, int i)
{
    g.Fill(t);
    if (i % 4 == 1)
        t.SetShear({0, 0, 0});
    if (i % 4 == 2)
        t.SetScale({kOne, kOne, kOne});
    if (i % 8 == 3)
        t.SetRotation({0, t.GetRotation().y, 0});
}

// The quiet mappings give Apply's and ApplyInverse's bits exactly, overflowing, wrapping and
// exact-one factors among them, and leave the fixed-point status alone; with another multiply
// installed they go through that multiply.
TEST(Transform, QuietMappingsMatchTheirExactOnes)
{
    struct Pair {
        const char* name;
        FixedPoint3 (Transform::*exact)(const FixedPoint3&) const;
        FixedPoint3 (Transform::*quiet)(const FixedPoint3&) const;
    };
    const Pair pairs[] = {
        {"inverse", &Transform::ApplyInverse, &Transform::ApplyInverseQuiet},
        {"forward", &Transform::Apply, &Transform::ApplyQuiet},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        Placements g(77);
        const Fixed extremes[] = {0, kOne, -kOne, INT32_MIN, INT32_MAX, 0x7FFF8000, -0x12345678, 1};
        for (int i = 0; i < 3000; ++i) {
            Transform t;
            FillVaried(g, t, i);
            if (i % 16 == 5)
                t.SetScale({extremes[i % 8], kOne, extremes[(i / 16) % 8]});
            FixedPoint3 p = g.Point();
            if (i % 3 == 0)
                p = {DoubleToFixed(g.U(-32000, 32000)), extremes[i % 8], extremes[(i / 8) % 8]};
            const FixedPoint3 want = (t.*pair.exact)(p);
            FixStatus = 12345;
            FixHighWord = -777;
            const FixedPoint3 got = (t.*pair.quiet)(p);
            ASSERT_EQ(got.x, want.x) << i;
            ASSERT_EQ(got.y, want.y) << i;
            ASSERT_EQ(got.z, want.z) << i;
            ASSERT_EQ(FixStatus, 12345) << i;
            ASSERT_EQ(FixHighWord, -777) << i;
        }
        Transform t;
        g.Fill(t);
        const FixedPoint3 p = g.Point();
        const FixedPoint3 want = (t.*pair.exact)(p);
        FixMulHook = CountingMul;
        g_hookCalls = 0;
        const FixedPoint3 got = (t.*pair.quiet)(p);
        FixMulHook = FixMul;
        EXPECT_GT(g_hookCalls, 0);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
    }
}

// Composition against the double-precision composition of the two mappings; the composed
// transform is decomposed into truncated angles and factors, so the bound is relative.
TEST(Transform, ConcatAndUnconcatOverRandomPlacements)
{
    Placements g(1234);
    for (int i = 0; i < 500; ++i) {
        Transform a, b;
        g.FillModerate(a);
        g.FillModerate(b);
        Transform c;
        a.CopyTo(c);
        c.Concat(b);
        for (int k = 0; k < 4; ++k) {
            FixedPoint3 p{DoubleToFixed(g.U(-10, 10)), DoubleToFixed(g.U(-10, 10)),
                DoubleToFixed(g.U(-10, 10))};
            D3 want = RefApply(b, RefApply(a, ToD(p)));
            D3 got = ToD(c.Apply(p));
            double scaleOfResult = 1.0 + std::fabs(want.x) + std::fabs(want.y) + std::fabs(want.z);
            ASSERT_NEAR(got.x, want.x, 5e-4 * scaleOfResult) << i;
            ASSERT_NEAR(got.y, want.y, 5e-4 * scaleOfResult) << i;
            ASSERT_NEAR(got.z, want.z, 5e-4 * scaleOfResult) << i;
        }
        c.Unconcat(b);
        for (int k = 0; k < 4; ++k) {
            FixedPoint3 p{DoubleToFixed(g.U(-10, 10)), DoubleToFixed(g.U(-10, 10)),
                DoubleToFixed(g.U(-10, 10))};
            D3 want = RefApply(a, ToD(p));
            D3 got = ToD(c.Apply(p));
            double scaleOfResult = 1.0 + std::fabs(want.x) + std::fabs(want.y) + std::fabs(want.z);
            ASSERT_NEAR(got.x, want.x, 4e-3 * scaleOfResult) << i;
            ASSERT_NEAR(got.y, want.y, 4e-3 * scaleOfResult) << i;
            ASSERT_NEAR(got.z, want.z, 4e-3 * scaleOfResult) << i;
        }
    }
}

// The composing operations about a centre: the centre stays where it is and the linear part
// is decomposed back into the same kind of values.
TEST(Transform, OperationsAboutACentre)
{
    FixedPoint3 centre{0x50000, -0x30000, 0x20000};
    Transform t;
    t.ScaleAbout({0x20000, 0x30000, 0x8000}, centre);
    EXPECT_EQ(t.Apply(centre), centre);
    EXPECT_EQ(t.GetScale(), (FixedPoint3{0x20000, 0x30000, 0x8000}));
    EXPECT_EQ(t.GetRotation(), (FixedPoint3{0, 0, 0}));
    Transform u;
    u.ShearAbout({0x8000, 0, 0x4000}, centre);
    EXPECT_EQ(u.Apply(centre), centre);
    EXPECT_EQ(u.GetShear(), (FixedPoint3{0x8000, 0, 0x4000}));
    Transform r;
    r.RotateAbout({0x8000, 0, 0}, centre);
    // The angle taken back out of the matrix may differ from the one given by a unit.
    EXPECT_LE(Dist(r.Apply(centre), centre), 16.0 / 65536);
    EXPECT_NEAR(F(r.GetRotation().x), 0.5, 2.0 / 65536);
    // Undo with the inverse operations about the origin.
    Transform s;
    s.ScaleAbout({0x20000, 0x20000, 0x20000}, {0, 0, 0});
    s.Translate({kOne, 0, 0});
    s.Untranslate({kOne, 0, 0});
    s.UnscaleAbout({0x20000, 0x20000, 0x20000});
    EXPECT_EQ(s.GetScale(), (FixedPoint3{kOne, kOne, kOne}));
}

TEST(Transform, TwoDimensionalView)
{
    Transform t;
    t.SetTranslation({kOne, 2 * kOne, 3 * kOne});
    t.Translate2D(kOne, kOne);
    EXPECT_EQ(t.GetTranslation(), (FixedPoint3{2 * kOne, 3 * kOne, 0}));
    t.Untranslate2D(kOne, kOne);
    EXPECT_EQ(t.GetTranslation2D(), (FixedPoint2{kOne, 2 * kOne}));

    Transform r;
    r.Rotate2DAbout(0x8000, 0, 0);
    r.Rotate2DAbout(0x8000, 0, 0);
    EXPECT_EQ(r.GetRotation2D(), kOne);
    EXPECT_EQ(r.GetRotation(), (FixedPoint3{0, 0, kOne}));

    Transform s;
    s.SetShear2D(0x8000);
    s.SetScale2D(0x20000, 0x8000);
    EXPECT_EQ(s.GetScale(), (FixedPoint3{0x20000, 0x8000, kOne}));
    EXPECT_EQ(s.GetShear2D(), 0x8000);
    FixedPoint2 q = s.Apply2D({kOne, 2 * kOne});
    EXPECT_EQ(q, (FixedPoint2{0x28000, kOne}));
    EXPECT_EQ(s.ApplyInverse2D(q), (FixedPoint2{kOne, 2 * kOne}));

    // Scaling about a centre keeps the centre and multiplies the factors.
    Transform c;
    c.SetTranslation2D(0x40000, 0);
    c.Scale2DAbout(0x20000, 0x30000, 0x10000, 0x10000);
    EXPECT_EQ(c.GetTranslation2D(), (FixedPoint2{0x70000, -0x20000}));
    EXPECT_EQ(c.GetScale2D(), (FixedPoint2{0x20000, 0x30000}));

    Placements g(5);
    for (int i = 0; i < 500; ++i) {
        Transform v;
        v.SetTranslation2D(g.Coord(), g.Coord());
        v.SetRotation2D(g.Angles().z);
        v.SetShear2D(g.Shear().x);
        v.SetScale2D(g.Scale().x, g.Scale().y);
        FixedPoint2 p{DoubleToFixed(g.U(-100, 100)), DoubleToFixed(g.U(-100, 100))};
        FixedPoint3 full = v.Apply({p.x, p.y, 0});
        EXPECT_EQ(v.Apply2D(p), (FixedPoint2{full.x, full.y}));
    }
}

using Bytes = std::vector<uint8_t>;

void Rewind(ChunkStream& s, int32_t mode)
{
    s.SetMode(mode);
    s.Seek(0);
}

TEST(TransformStream, WritesFourTriplesInOrder)
{
    Transform t;
    t.SetTranslation({kOne, -1, 0x7FFFFFFF});
    t.SetRotation({0x8000, 0, 0});
    t.SetShear({0, 0x20000, 0});
    t.SetScale({0x18000, kOne, kOne});
    ChunkStream s(1);
    EXPECT_EQ(t.Transfer(&s), 0);
    const Bytes want = {
        0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, // translation
        0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // rotation
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // shear
        0x00, 0x01, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, // scale
    };
    EXPECT_EQ(streambytes::Contents(s), want);

    ChunkStream two(1);
    EXPECT_EQ(t.Transfer2D(&two), 0);
    const Bytes want2 = {
        0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // translation x, y
        0x00, 0x00, 0x00, 0x00, // r3
        0x00, 0x00, 0x00, 0x00, // shear x
        0x00, 0x01, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, // scale x, y
    };
    EXPECT_EQ(streambytes::Contents(two), want2);
}

// Random placements written inside chunks and read back: every value and cache returns.
TEST(TransformStream, RoundTripsThroughChunks)
{
    Placements g(77);
    std::vector<Transform> written(20);
    ChunkStream s(1);
    for (Transform& t : written) {
        g.Fill(t);
        ASSERT_EQ(s.BeginChunk(MakeTag("XFRM")), 0);
        t.Transfer(&s);
        s.EndChunk();
    }
    Rewind(s, 0);
    size_t n = 0;
    while (int32_t tag = s.NextChunk()) {
        ASSERT_EQ(tag, MakeTag("XFRM"));
        ASSERT_LT(n, written.size());
        Transform r;
        r.SetTranslation({5, 5, 5}); // reading replaces everything
        EXPECT_EQ(r.Transfer(&s), 0);
        const Transform& w = written[n++];
        EXPECT_EQ(r.GetTranslation(), w.GetTranslation());
        EXPECT_EQ(r.GetRotation(), w.GetRotation());
        EXPECT_EQ(r.GetShear(), w.GetShear());
        EXPECT_EQ(r.GetScale(), w.GetScale());
        EXPECT_EQ(r.GetSine(), w.GetSine());
        EXPECT_EQ(r.GetCosine(), w.GetCosine());
        EXPECT_EQ(r.GetReciprocal(), w.GetReciprocal());
        FixedPoint3 p = g.Point();
        EXPECT_EQ(r.Apply(p), w.Apply(p));
        s.PopChunk();
    }
    EXPECT_EQ(n, written.size());
}

TEST(TransformStream, TwoDimensionalRoundTrip)
{
    Transform t;
    t.SetTranslation2D(0x123456, -0x654321);
    t.SetRotation2D(0x9000);
    t.SetShear2D(-0x4000);
    t.SetScale2D(0x30000, 0x8000);
    ChunkStream s(1);
    t.Transfer2D(&s);
    Rewind(s, 0);
    Transform r;
    r.SetTranslation({1, 2, 3});
    r.SetRotation({4, 5, 6});
    r.SetShear({7, 8, 9});
    EXPECT_EQ(r.Transfer2D(&s), 0);
    EXPECT_EQ(r.GetTranslation(), (FixedPoint3{0x123456, -0x654321, 0}));
    EXPECT_EQ(r.GetRotation(), (FixedPoint3{0, 0, 0x9000}));
    EXPECT_EQ(r.GetShear(), (FixedPoint3{-0x4000, 0, 0}));
    EXPECT_EQ(r.GetScale(), (FixedPoint3{0x30000, 0x8000, kOne}));
    EXPECT_EQ(r.GetSine(), t.GetSine());
    EXPECT_EQ(r.GetReciprocal(), t.GetReciprocal());
}

// A chunk that ends after the translation and one rotation value: the values it cannot
// supply read as the identity's, and the answer is still 0.
TEST(TransformStream, ShortChunkReadsDefaults)
{
    ChunkStream s(1);
    s.BeginChunk(MakeTag("XFRM"));
    FixedPoint3 t{kOne, 2 * kOne, 3 * kOne};
    Fixed r1 = 0x8000;
    for (Fixed v : {t.x, t.y, t.z, r1})
        s.TransferValue(&v, kValueInt32);
    s.EndChunk();
    Rewind(s, 0);
    ASSERT_EQ(s.NextChunk(), MakeTag("XFRM"));
    Transform r;
    r.SetShear({1, 1, 1});
    r.SetScale({2 * kOne, 2 * kOne, 2 * kOne});
    EXPECT_EQ(r.Transfer(&s), 0);
    EXPECT_EQ(r.GetTranslation(), t);
    EXPECT_EQ(r.GetRotation(), (FixedPoint3{0x8000, 0, 0}));
    EXPECT_EQ(r.GetShear(), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(r.GetScale(), (FixedPoint3{kOne, kOne, kOne}));
    EXPECT_EQ(r.GetReciprocal(), (FixedPoint3{kOne, kOne, kOne}));
}

} // namespace

// Mapping a run of points at once gives each point ApplyInverse's bits, whichever stages the
// placement has (the run's checks are made once for all of them), and leaves the fixed-point
// status alone; with another multiply installed every point goes through that multiply.
TEST(Transform, InverseOfARunMatchesEachPoint)
{
    Placements g(91);
    for (int i = 0; i < 600; ++i) {
        Transform t;
        FillVaried(g, t, i);
        if (i % 8 == 7)
            t.SetRotation({0, 0, 0});
        // Runs of none, one, and several points, extremes among them.
        std::vector<FixedPoint3> run(size_t(i % 7 == 0 ? 0 : 1 + i % 40));
        for (size_t k = 0; k < run.size(); k++)
            run[k] = k % 5 == 4 ? FixedPoint3{INT32_MAX, INT32_MIN, 0x7FFF8000} : g.Point();
        std::vector<FixedPoint3> want;
        for (const FixedPoint3& p : run)
            want.push_back(t.ApplyInverse(p));
        FixStatus = 12345;
        FixHighWord = -777;
        t.ApplyInverseQuietEach(run.data(), run.size());
        ASSERT_EQ(FixStatus, 12345) << i;
        ASSERT_EQ(FixHighWord, -777) << i;
        for (size_t k = 0; k < run.size(); k++) {
            ASSERT_EQ(run[k].x, want[k].x) << i << " point " << k;
            ASSERT_EQ(run[k].y, want[k].y) << i << " point " << k;
            ASSERT_EQ(run[k].z, want[k].z) << i << " point " << k;
        }
    }
    Transform t;
    g.Fill(t);
    FixedPoint3 run[3] = {g.Point(), g.Point(), g.Point()};
    FixedPoint3 want[3];
    FixMulHook = CountingMul;
    g_hookCalls = 0;
    for (int k = 0; k < 3; k++)
        want[k] = t.ApplyInverse(run[k]);
    const Fixed each = g_hookCalls;
    g_hookCalls = 0;
    t.ApplyInverseQuietEach(run, 3);
    const Fixed calls = g_hookCalls;
    FixMulHook = FixMul;
    EXPECT_GT(each, 0);
    EXPECT_EQ(calls, each);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(run[k].x, want[k].x);
        EXPECT_EQ(run[k].y, want[k].y);
        EXPECT_EQ(run[k].z, want[k].z);
    }
}
