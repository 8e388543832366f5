/*
 * Checks the platform geometry routines two ways: hand-worked tables pin the answer codes and edge
 * cases, and random inputs are compared with a second way of computing the same result.
 * Coordinates are plain integers or 16.16 Fixed values. The random generators have constant seeds,
 * so a failing case comes back on the next run. Polygon and point tests pass their data through
 * DynArray lists, which the test that holds them must Destroy. Where rounding is involved the
 * comparison has a tolerance, elsewhere it is exact.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/DynArray.h"

namespace {

// Fixed holds 16 fraction bits, so a whole number times kOne fits 32 bits only while it stays
// within about 32767 either way.
constexpr Fixed kOne = kFixedOne;

// One point, one directed line from (x1, y1) to (x2, y2), and the codes wanted from the two side
// tests. The codes are 0 and 1 for the two sides and 2 or 3 for points on the line, and the line
// and segment versions differ only in some of the collinear cases.
struct SideCase {
    int32_t px, py, x1, y1, x2, y2;
    int line, segment;
};

// The side follows the sign of (x2-x1)*(py-y1) - (y2-y1)*(px-x1). For the first row that is 10*5 -
// 0*5 = 50, positive, so the code is 0; the second row gives -50 and code 1. In the last row both
// differences are 2^32-1 in size, so their product does not fit a signed 64-bit integer.
const SideCase kSideCases[] = {
    {5, 5, 0, 0, 10, 0, 0, 0}, // one side
    {5, -5, 0, 0, 10, 0, 1, 1}, // the other
    {20, 0, 0, 0, 10, 0, 2, 3}, // collinear, ahead of the start
    {-5, 0, 0, 0, 10, 0, 2, 2}, // collinear, behind
    {0, 0, 0, 0, 10, 0, 3, 3}, // on the start
    {4, 4, 7, 7, 7, 7, 3, 3}, // no line
    {0, -20, 0, 0, 0, -10, 2, 3}, // ahead along negative y
    {3, 0, 0, 0, 0, 10, 1, 1},
    {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 1,
        1}, // products beyond 64 bits stay exact
};

TEST(Geometry, SideTests)
{
    // Each row goes through the integer line and segment tests, and rows with small coordinates
    // also go through the Fixed line test, which must give the same code as the integer one.
    for (const SideCase& c : kSideCases) {
        SCOPED_TRACE(testing::Message()
            << c.px << "," << c.py << " vs " << c.x1 << "," << c.y1 << "->" << c.x2 << "," << c.y2);
        EXPECT_EQ(PointSideOfLine(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.line);
        EXPECT_EQ(PointSideOfSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.segment);
        // Scaling by kOne would overflow for the INT32 extremes, so that row skips the Fixed test.
        // Looking at px and x1 is enough for this table, but a new row with a large value in
        // another column would slip through. Widening to 64 bits first keeps abs defined for
        // INT32_MIN.
        if (std::abs(int64_t{c.px}) < 10000 && std::abs(int64_t{c.x1}) < 10000) {
            EXPECT_EQ(PointSideOfLineFixed(c.px * kOne, c.py * kOne, c.x1 * kOne, c.y1 * kOne,
                          c.x2 * kOne, c.y2 * kOne),
                c.line);
        }
    }
}

// The Fixed side test agrees with the integer one on scaled points, including differences of
// exactly 1.0 (the multiply's shortcut) and products beyond the Fixed range.
TEST(Geometry, FixedSideAgreesWithIntegerSide)
{
    std::mt19937 rng(3);
    // The small ranges make coincident points, collinear points and differences of exactly one
    // frequent. With range 1000 a difference can reach 2000 and a product 4000000, far above the
    // Fixed limit of 32768.
    for (int range : {1, 2, 150, 1000}) {
        std::uniform_int_distribution<int32_t> d(-range, range);
        for (int i = 0; i < 5000; ++i) {
            int32_t v[6];
            for (int32_t& x : v)
                x = d(rng);
            // ASSERT rather than EXPECT ends the test at the first mismatch, so a broken routine
            // does not print thousands of failures. The six values are printed unscaled.
            ASSERT_EQ(PointSideOfLineFixed(v[0] * kOne, v[1] * kOne, v[2] * kOne, v[3] * kOne,
                          v[4] * kOne, v[5] * kOne),
                PointSideOfLine(v[0], v[1], v[2], v[3], v[4], v[5]))
                << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << " " << v[5];
        }
    }
}

// Products -2.0 and -2.5 share the integer part -2; the whole values decide (A > B).
TEST(Geometry, FixedSideOrdersNegativeProductsWithEqualIntegerParts)
{
    // The integer form of the next case with all coordinates doubled: 2*-5 = -10 against -2*4 =
    // -8, so the difference is -2 and the code 1.
    EXPECT_EQ(PointSideOfLine(4, -5, 0, 0, 2, -2), 1);
    EXPECT_EQ(PointSideOfLineFixed(2 * kOne, -0x28000, 0, 0, kOne, -kOne), 1);
    // Here the products have changed places, -2.0 against -2.5, so the answer flips to 0.
    // Comparing only integer parts would call both cases collinear.
    EXPECT_EQ(PointSideOfLineFixed(0x28000, -2 * kOne, 0, 0, kOne, -kOne), 0);
    // Equal products of fractions are collinear.
    EXPECT_EQ(PointSideOfLineFixed(0x8000, 0x8000, 0, 0, 0x4000, 0x4000), 2);
}

// The answer comes from four side tests that have to agree, not from a true containment test. The
// table therefore holds a point outside the square that is accepted and points in or on it that
// are refused; callers have to expect both.
TEST(Geometry, PointInQuadFollowsItsFourTests)
{
    IntPoint q1{0, 0}, q2{10, 0}, q3{10, 10}, q4{0, 10};
    struct {
        int32_t x, y;
        int want;
    } cases[] = {
        {5, 2, 1}, // left of the diagonal q1->q3 and of the edge q1->q4, corners agree
        {2, 5, 0}, // right of the diagonal but left of q1->q4
        {5, 5, 1}, // on the diagonal: judged by the other tests
        {0, 0, 0}, // on q1: the first two tests both answer 3
        {20, 20, 1}, // on the diagonal ahead of q3: the second test decides
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointInQuad(c.x, c.y, q1, q2, q3, q4), c.want) << c.x << "," << c.y;
}

// The function answers 1 only when its groups of side tests agree, and a code of 3 in a group
// makes it fail. The six points are passed in the order A to F.
TEST(Geometry, NineSideTests)
{
    // Six different points on one line keep the row free of coincident points, so the 3 in the
    // next check comes solely from passing row[1] twice.
    IntPoint row[6] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EXPECT_EQ(NineSideTests(row[0], row[1], row[2], row[3], row[4], row[5]), 1); // all collinear
    EXPECT_EQ(
        NineSideTests(row[0], row[1], row[2], row[1], row[4], row[5]), 0); // D on B: a 3 fails
    // The first group agrees (all 1); F lies on both sides in the second group.
    IntPoint a{-10, 0}, b{0, 0}, c{20, 20}, d{0, 5}, e{10, 0}, f{5, -5};
    // These two checks establish the precondition of the last one: F is on side 1 of A->B but on
    // side 0 of E->B. If the points are changed, both codes must still differ or the final 0 would
    // prove nothing.
    EXPECT_EQ(PointSideOfLine(f.x, f.y, a.x, a.y, b.x, b.y), 1);
    EXPECT_EQ(PointSideOfLine(f.x, f.y, e.x, e.y, b.x, b.y), 0);
    EXPECT_EQ(NineSideTests(a, b, c, d, e, f), 0);
}

// Builds a list of Fixed points from a literal. The caller owns the result and must Destroy it.
DynArray* FixedList(std::initializer_list<FixedPoint2> pts)
{
    DynArray* list = DynArray::Create(0, sizeof(FixedPoint2), 8);
    for (const FixedPoint2& p : pts)
        list->Append(&p);
    return list;
}

// The wanted codes are 0 for counter-clockwise with y pointing up, 1 for clockwise, and -1 when no
// sense can be given: a null list, fewer than three points, or points without any area.
TEST(Geometry, PolygonWindingCases)
{
    struct {
        const char* name;
        std::vector<FixedPoint2> pts;
        int want;
    } cases[] = {
        {"square counter-clockwise", {{0, 0}, {kOne, 0}, {kOne, kOne}, {0, kOne}}, 0},
        {"square clockwise", {{0, 0}, {0, kOne}, {kOne, kOne}, {kOne, 0}}, 1},
        {"triangle", {{0, 0}, {kOne, 0}, {0, kOne}}, 0},
        {"extremes shared: first vertex dropped",
            {{0, 0}, {2 * kOne, kOne}, {3 * kOne, 3 * kOne}, {kOne, 2 * kOne}}, 0},
        {"two points", {{0, 0}, {kOne, 0}}, -1},
        {"vertical line", {{0, 0}, {0, kOne}, {0, 2 * kOne}, {0, 3 * kOne}}, -1},
    };
    for (const auto& c : cases) {
        DynArray* list = DynArray::Create(0, sizeof(FixedPoint2), 8);
        for (const FixedPoint2& p : c.pts)
            list->Append(&p);
        EXPECT_EQ(PolygonWinding(list), c.want) << c.name;
        // The routine drops vertices while it works, as in the case with shared extremes, so an
        // unchanged count shows that the caller's list was left alone.
        EXPECT_EQ(list->GetCount(), static_cast<int32_t>(c.pts.size())) << "works on a copy";
        list->Destroy();
    }
    EXPECT_EQ(PolygonWinding(nullptr), -1);
}

// Random convex polygons from any starting vertex: the sense matches the sign of the area.
TEST(Geometry, PolygonWindingMatchesSignedArea)
{
    std::mt19937 rng(8);
    // The upper bound is two pi, a full turn, so the vertices can fall anywhere on the circle.
    std::uniform_real_distribution<double> ang(0, 6.283185307179586);
    for (int i = 0; i < 500; ++i) {
        int n = 3 + static_cast<int>(rng() % 10);
        std::vector<double> a(n);
        for (double& v : a)
            v = ang(rng);
        // Points on a circle taken in order of angle form a convex polygon that runs
        // counter-clockwise. Without the sort the edges could cross and the winding would have no
        // clear meaning.
        std::sort(a.begin(), a.end());
        std::vector<FixedPoint2> pts;
        for (double v : a)
            pts.push_back({DoubleToFixed(50 * std::cos(v)), DoubleToFixed(50 * std::sin(v))});
        // About half of the polygons are reversed, which makes them clockwise and the area below
        // negative.
        if (rng() & 1)
            std::reverse(pts.begin(), pts.end());
        // Starting the list at an arbitrary vertex checks that the answer does not depend on which
        // one comes first.
        std::rotate(pts.begin(), pts.begin() + rng() % n, pts.end());
        // The shoelace sum gives twice the signed area, positive for counter-clockwise. It is
        // computed from the rounded Fixed points, the same data the routine receives.
        double area = 0;
        for (int k = 0; k < n; ++k) {
            const FixedPoint2 &p = pts[k], &q = pts[(k + 1) % n];
            area += FixedToDouble(p.x) * FixedToDouble(q.y)
                - FixedToDouble(q.x) * FixedToDouble(p.y);
        }
        // Slivers with almost no area are skipped, because rounding to Fixed could decide their
        // sense.
        if (std::fabs(area) < 1.0)
            continue;
        DynArray* list = DynArray::Create(0, sizeof(FixedPoint2), 8);
        for (const FixedPoint2& p : pts)
            list->Append(&p);
        EXPECT_EQ(PolygonWinding(list), area > 0 ? 0 : 1) << "n=" << n;
        list->Destroy();
    }
}

// A point must first lie in the segment's bounding box grown by 3, then near enough to the line
// itself. For the diagonal to (10, 10), the point (5, 11) is inside the grown box, which reaches
// 13, so the distance has to reject it: the line is at y = 5 there, 6 away. At (5, 8) the gap is 3
// and the point counts as near.
TEST(Geometry, PointNearSegment)
{
    struct {
        int32_t px, py, x1, y1, x2, y2;
        int want;
    } cases[] = {
        {5, 3, 0, 0, 10, 0, 1},
        {5, 4, 0, 0, 10, 0, 0}, // the box grown by 3 rejects before the distance of 5
        {13, 0, 0, 0, 10, 0, 0}, // beyond the end of a horizontal segment: no xAt
        {2, 5, 0, 0, 0, 10, 1}, // beside a vertical segment
        {4, 5, 0, 0, 0, 10, 0},
        {0, 12, 0, 0, 0, 10, 0}, // beyond the end of a vertical segment: no yAt, outside y
        {5, 8, 0, 0, 10, 10, 1},
        {5, 11, 0, 0, 10, 10, 0},
        {0, 0, 0, 0, 0, 0, 0}, // a segment without length divides by nothing
        {1, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointNearSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.want)
            << c.px << "," << c.py << " near " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
}

TEST(Geometry, PerpendicularFeet)
{
    EXPECT_EQ(PerpendicularFoot(10, 0, 0, 0, 10, 10), (IntPoint{5, 5}));
    EXPECT_EQ(PerpendicularFoot(7, 3, 2, -5, 2, 9), (IntPoint{2, 3})); // vertical
    EXPECT_EQ(PerpendicularFoot(7, 3, -4, 6, 9, 6), (IntPoint{7, 6})); // horizontal
    // The offset is the foot minus the point, not the foot itself: the foot is (5, 5) and the
    // point (10, 0), which gives (-5, 5).
    EXPECT_EQ(PerpendicularOffsetFixed(10 * kOne, 0, 0, 0, 10 * kOne, 10 * kOne),
        (FixedPoint2{-5 * kOne, 5 * kOne}));
    // The point's y is the raw value 3, a tiny fraction. On a vertical line the y offset must
    // still be exactly 0.
    EXPECT_EQ(PerpendicularOffsetFixed(7 * kOne, 3, 2 * kOne, 0, 2 * kOne, kOne),
        (FixedPoint2{-5 * kOne, 0}));
    EXPECT_EQ(
        PerpendicularOffsetFixed(7, 3 * kOne, 0, kOne, kOne, kOne), (FixedPoint2{0, -2 * kOne}));
    // Random lines: the foot lies on the line and the offset is perpendicular to it.
    std::mt19937 rng(4);
    std::uniform_int_distribution<int32_t> d(-1000, 1000);
    for (int i = 0; i < 1000; ++i) {
        int32_t px = d(rng), py = d(rng), x1 = d(rng), y1 = d(rng), x2 = d(rng), y2 = d(rng);
        // Axis-parallel lines are checked exactly above. Leaving them out also excludes lines of
        // zero length, for which t would divide by zero.
        if (x1 == x2 || y1 == y2)
            continue;
        IntPoint f = PerpendicularFoot(px, py, x1, y1, x2, y2);
        double ux = x2 - x1, uy = y2 - y1, len = std::hypot(ux, uy);
        // t is the position of the foot along the line, 0 at the first point and 1 at the second.
        // It may lie outside that span, since the foot belongs to the whole line and not to the
        // segment.
        double t = ((px - x1) * ux + (py - y1) * uy) / (len * len);
        // The foot is returned in whole units, so each coordinate may differ by up to one from the
        // exact projection.
        EXPECT_NEAR(f.x, x1 + t * ux, 1.0);
        EXPECT_NEAR(f.y, y1 + t * uy, 1.0);
    }
}

TEST(Geometry, Planes)
{
    Fixed a, b, c, d;
    // The order of the points sets the direction of the normal: (p2-p1) x (p3-p2) = (-1,0,0) x
    // (0,1,0) = (0,0,-1). Swapping two points would flip the signs.
    PlaneFromPoints({kOne, 0, 0}, {0, 0, 0}, {0, kOne, 0}, &a, &b, &c, &d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -kOne);
    EXPECT_EQ(d, 0);
    // d too large: everything shrinks so that d is 32767.
    double da, db, dc, dd;
    // The unscaled normal is (0, 0, -200*200) = (0, 0, -40000), and d is 40000*300 = 12000000. All
    // four values are multiplied by 32767/12000000, so the plane stays the same while d fits a
    // Fixed.
    PlaneFromPointsDouble({200 * kOne, 0, 300 * kOne}, {0, 0, 300 * kOne},
        {0, 200 * kOne, 300 * kOne}, &da, &db, &dc, &dd);
    EXPECT_DOUBLE_EQ(dd, 32767.0);
    EXPECT_NEAR(dc, -40000.0 * 32767.0 / 12000000.0, 1e-9);
    PlaneFromPoints({200 * kOne, 0, 300 * kOne}, {0, 0, 300 * kOne}, {0, 200 * kOne, 300 * kOne},
        &a, &b, &c, &d);
    // 0x7FFF0000 is 32767.0 in 16.16, the limit the double version scales to.
    EXPECT_EQ(d, 0x7FFF0000);
    EXPECT_EQ(c, DoubleToFixed(-40000.0 * 32767.0 / 12000000.0));
    // d is 0 but a too large.
    PlaneFromPointsDouble({0, 200 * kOne, 0}, {0, 0, 0}, {0, 0, 200 * kOne}, &da, &db, &dc, &dd);
    // The normal's x is -40000, which the scaling brings to -32767 although d gives no reason to
    // shrink. The limit applies to the coefficients as well as to d.
    EXPECT_DOUBLE_EQ(da, -32767.0);
    EXPECT_DOUBLE_EQ(dd, 0.0);

    // A zero normal defines no plane, and the answer is the large value 32767.0 instead of a
    // division by zero.
    EXPECT_EQ(PointPlaneDistance(kOne, kOne, kOne, 0, 0, 0, 5), 0x7FFF0000);
    // The result is divided by the normal's length: 2*3 / 2 = 3. The next line gives -10 / 5 = -2
    // for the normal (3, 4, 0), so the distance carries a sign.
    EXPECT_EQ(PointPlaneDistance(9 * kOne, -4 * kOne, 3 * kOne, 0, 0, 2 * kOne, 0), 3 * kOne);
    EXPECT_EQ(PointPlaneDistance(0, 0, 0, 3 * kOne, 4 * kOne, 0, -10 * kOne), -2 * kOne);
}

// The angle is half a turn away from the plain difference of directions: equal vectors give pi and
// opposite ones 0. It is not reduced to one turn's usual range either, since u to v gives -3/2 pi.
TEST(Geometry, RotationBetweenVectors)
{
    // Pi in 16.16, rounded down. The 0x1921F below is half of it, also rounded down, and these
    // comparisons are exact to the last bit.
    constexpr Fixed kPi = 0x3243F;
    FixedPoint3 u{kOne, 0, 0}, v{0, kOne, 0};
    EXPECT_EQ(RotationBetweenVectors(u, u, 3), (FixedPoint3{0, 0, kPi}));
    EXPECT_EQ(RotationBetweenVectors(u, {-kOne, 0, 0}, 3), (FixedPoint3{0, 0, 0}));
    EXPECT_EQ(RotationBetweenVectors(u, v, 3), (FixedPoint3{0, 0, -0x1921F - kPi}));
    EXPECT_EQ(RotationBetweenVectors(v, u, 3), (FixedPoint3{0, 0, 0x1921F - kPi}));
    // Plane (y, z) for code 1, the angle in r2; plane (z, x) for code 2, in r1.
    EXPECT_EQ(
        RotationBetweenVectors({0, kOne, 0}, {0, 0, kOne}, 1), (FixedPoint3{0, -0x1921F - kPi, 0}));
    EXPECT_EQ(
        RotationBetweenVectors({0, 0, kOne}, {kOne, 0, 0}, 2), (FixedPoint3{-0x1921F - kPi, 0, 0}));
    // A zero vector has direction 0.
    EXPECT_EQ(RotationBetweenVectors({0, 0, 0}, v, 3), (FixedPoint3{0, 0, -0x1921F - kPi}));
}

TEST(Geometry, ProjectPolygonToPlane)
{
    DynArray* points = DynArray::Create(0, sizeof(FixedPoint3), 4);
    for (FixedPoint3 p : {FixedPoint3{1, 2, 3}, FixedPoint3{4, 5, 6}, FixedPoint3{7, 8, 9}})
        points->Append(&p);
    // The order 2, 0, 1 makes the first output point come from (7, 8, 9), so a routine that
    // ignored the index list would fail.
    DynArray* indices = DynArray::Create(0, sizeof(int16_t), 4);
    for (int16_t i : {2, 0, 1})
        indices->Append(&i);
    // The axis of the largest absolute normal component is dropped and the other two are kept in
    // cyclic order: axis 1 keeps (y, z), axis 2 keeps (z, x) and axis 3 keeps (x, y). Hence (9, 7)
    // and not (7, 9) in the second row.
    struct {
        int16_t normal[3];
        int32_t axis;
        FixedPoint2 first;
    } cases[] = {
        {{-9, 3, 9}, 1, {8, 9}}, // ties go to the earlier axis
        {{1, -9, 9}, 2, {9, 7}},
        {{1, 2, -3}, 3, {7, 8}},
    };
    for (const auto& c : cases) {
        DynArray* out = DynArray::Create(0, sizeof(FixedPoint2), 4);
        // Zero asks the routine to choose the axis and store it here.
        int32_t axis = 0;
        EXPECT_EQ(ProjectPolygonToPlane(c.normal, indices, points, out, &axis), 0);
        EXPECT_EQ(axis, c.axis);
        ASSERT_EQ(out->GetCount(), 3);
        EXPECT_EQ(*static_cast<FixedPoint2*>(out->ItemPtr(0)), c.first);
        out->Destroy();
    }
    // A chosen axis is reused; an index outside the points is passed over and reported.
    int16_t bad = 7;
    indices->Append(&bad);
    DynArray* out = DynArray::Create(0, sizeof(FixedPoint2), 4);
    // The normal points along x, so a fresh choice would be axis 1. Getting 3 back proves the
    // preset axis was kept.
    int32_t axis = 3;
    const int16_t normal[3] = {100, 0, 0};
    EXPECT_EQ(ProjectPolygonToPlane(normal, indices, points, out, &axis), kArrayBadIndex);
    EXPECT_EQ(axis, 3);
    // The three good indices still produced their points, so an error result does not mean an
    // empty list.
    EXPECT_EQ(out->GetCount(), 3);
    out->Destroy();
    indices->Destroy();
    points->Destroy();
}

TEST(Geometry, DegreeSineTable)
{
    // These entries do not all follow the truncated formula: at 90 degrees it would give 128, but
    // the table holds 127, and 210 has -63 while 330 has -64.
    const struct {
        int d, v;
    } exact[] = {{0, 0}, {30, 64}, {90, 127}, {150, 64}, {180, 0}, {210, -63}, {270, -127},
        {330, -64}, {360, 0}};
    for (auto e : exact)
        EXPECT_EQ(DegreeSineTable[e.d], e.v) << e.d;
    for (int d = 0; d < 361; ++d) {
        // At 30 degrees the product is 64 only up to floating-point rounding, and the cast could
        // turn it into 63. Multiples of 30 are therefore left out of the formula check.
        if (d % 30 == 0)
            continue;
        // The cast truncates toward zero, so positive and negative halves are symmetric here.
        EXPECT_EQ(DegreeSineTable[d],
            static_cast<int>(128.0 * std::sin(d * 3.14159265358979323846 / 180.0)))
            << d;
    }
    for (int d = 361; d < 370; ++d)
        EXPECT_EQ(DegreeSineTable[d], DegreeSineTable[d - 360]) << d;
}

// The cosine is read from the sine table 90 degrees further on, wrapped at 360: for 300 degrees
// that is 390 - 360 = 30. Negative angles are raised first, so -450 acts as 270.
TEST(Geometry, SinCosDegrees)
{
    struct {
        int32_t deg, s, c;
    } cases[] = {
        {90, 127, 0},
        {0, 0, 127},
        {-90, -127, 0},
        {270, -127, 0},
        {400, DegreeSineTable[40], DegreeSineTable[130]},
        {760, DegreeSineTable[40], DegreeSineTable[130]}, // reduced modulo 360, not once
        {-450, -127, 0},
        {300, DegreeSineTable[300], DegreeSineTable[30]},
    };
    for (const auto& c : cases) {
        // No row wants 99, so an output that was not written shows up as a failure.
        int32_t s = 99, co = 99;
        SinCosDegrees(c.deg, &s, &co);
        EXPECT_EQ(s, c.s) << c.deg;
        EXPECT_EQ(co, c.c) << c.deg;
    }
}

// Angles run counter-clockwise as seen with y pointing down, so (0, -1) is 90 and (1, 1) is 315.
// The zero vector shares the answer 270 with (0, 1), and callers cannot tell them apart.
TEST(Geometry, VectorAngleDegrees)
{
    struct {
        int32_t a, b, want;
    } cases[] = {{0, 0, 270}, {1, 0, 0}, {0, 1, 270}, {0, -1, 90}, {-1, 0, 180}, {1, 1, 315}};
    for (const auto& c : cases)
        EXPECT_EQ(VectorAngleDegrees(c.a, c.b), c.want) << c.a << "," << c.b;
}

TEST(Geometry, CirclePoints)
{
    DynArray* list = MakeCirclePoints(4, 100, 100, 128, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetElementSize(), 8);
    EXPECT_EQ(list->GetGrowthStep(), 4);
    // The table's peak is 127 on a scale of 128, so a radius of 128 reaches 100 + 127 = 227 and
    // not 228. The second point has the smaller y because the sine is subtracted.
    const IntPoint want[4] = {{227, 100}, {100, -27}, {-27, 100}, {100, 227}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*static_cast<IntPoint*>(list->ItemPtr(i)), want[i]) << i;
    list->Destroy();
    list = MakeCirclePoints(4, 100, 100, 128, -270); // raised to 90
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*static_cast<IntPoint*>(list->ItemPtr(0)), (IntPoint{100, -27}));
    list->Destroy();
    // With no points there is no list to release; callers must check for null.
    EXPECT_EQ(MakeCirclePoints(0, 0, 0, 10, 0), nullptr);
}

TEST(Geometry, RegularPolygon)
{
    DynArray* list = FixedList({{5, 5}, {6, 6}});
    // The two points already in the list are replaced, not extended: the count afterwards is 4,
    // not 6.
    EXPECT_EQ(MakeRegularPolygon(list, 0, 0, kOne, 0, 4), 0);
    ASSERT_EQ(list->GetCount(), 4);
    const FixedPoint2 want[4] = {{kOne, 0}, {0, -kOne}, {-kOne, 0}, {0, kOne}};
    for (int i = 0; i < 4; ++i) {
        FixedPoint2 p = *static_cast<FixedPoint2*>(list->ItemPtr(i));
        // One raw unit is 1/65536, which leaves room for the rounding of sine and cosine.
        EXPECT_LE(std::abs(p.x - want[i].x), 1) << i;
        EXPECT_LE(std::abs(p.y - want[i].y), 1) << i;
    }
    // The vector (0, 3) supplies both the radius 3 and the starting angle, a quarter turn, which
    // is the return value.
    Fixed first = MakeRegularPolygon(list, 10 * kOne, 20 * kOne, 0, 3 * kOne, 6);
    EXPECT_EQ(first, DoubleToFixed(1.5707963267948966));
    ASSERT_EQ(list->GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        FixedPoint2 p = *static_cast<FixedPoint2*>(list->ItemPtr(i));
        EXPECT_NEAR(std::hypot(FixedToDouble(p.x) - 10, FixedToDouble(p.y) - 20), 3.0, 1e-4);
    }
    list->Destroy();
}

TEST(Geometry, RotatedShapeUnturned)
{
    IntPoint out[4];
    // The far corner is P + E = (33, 44). The others combine its coordinates with those of A:
    // out[1] has A's x and out[3] has A's y.
    MakeRotatedShapePoints(out, {30, 40}, {10, 10}, {3, 4}, 0, 0);
    EXPECT_EQ(out[0], (IntPoint{10, 10}));
    EXPECT_EQ(out[1], (IntPoint{10, 44}));
    EXPECT_EQ(out[2], (IntPoint{33, 44}));
    EXPECT_EQ(out[3], (IntPoint{33, 10}));
    MakeRotatedShapePoints(out, {30, 40}, {10, 10}, {3, 4}, 0, 2); // x part of E ignored
    EXPECT_EQ(out[2], (IntPoint{30, 44}));
    MakeRotatedShapePoints(out, {30, 40}, {10, 10}, {3, 4}, 0, 4); // y part ignored
    EXPECT_EQ(out[2], (IntPoint{33, 40}));
}

// In a turned view the corners still form a rectangle whose far corner is the dragged point.
TEST(Geometry, RotatedShapeTurned)
{
    std::mt19937 rng(6);
    std::uniform_int_distribution<int32_t> d(-300, 300);
    std::uniform_real_distribution<double> ang(-3.0, 3.0);
    for (int i = 0; i < 300; ++i) {
        IntPoint p{d(rng), d(rng)}, a{d(rng), d(rng)};
        Fixed u = DoubleToFixed(ang(rng));
        // An angle of zero is the unturned case tested above, where the corners come out exact.
        if (u == 0)
            continue;
        IntPoint out[4];
        MakeRotatedShapePoints(out, p, a, {0, 0}, u, 0);
        EXPECT_EQ(out[0], a);
        // The far corner is built from the two neighbours, so this holds exactly even after
        // rounding. Its distance from P has a tolerance because each rounded neighbour adds its
        // own error.
        EXPECT_EQ(out[2].x, out[1].x + out[3].x - a.x);
        EXPECT_EQ(out[2].y, out[1].y + out[3].y - a.y);
        EXPECT_NEAR(out[2].x, p.x, 3.0);
        EXPECT_NEAR(out[2].y, p.y, 3.0);
        double sx = out[1].x - a.x, sy = out[1].y - a.y, tx = out[3].x - a.x, ty = out[3].y - a.y;
        // The dot product of perpendicular sides is 0. Moving a corner by a unit changes it in
        // proportion to the side lengths, so the tolerance grows with them.
        EXPECT_NEAR(sx * tx + sy * ty, 0.0, 2.0 * (std::hypot(sx, sy) + std::hypot(tx, ty)) + 2.0);
        // Mode 8 leaves the corners unrotated; mode 1 puts the third corner at P + E.
        MakeRotatedShapePoints(out, p, a, {0, 0}, u, 8);
        // In mode 8, out[1] shares A's y and out[3] its x, the reverse of the unturned case above.
        EXPECT_EQ(out[1].y, a.y);
        EXPECT_EQ(out[3].x, a.x);
        MakeRotatedShapePoints(out, p, a, {5, -7}, u, 1);
        EXPECT_EQ(out[2], (IntPoint{p.x + 5, p.y - 7}));
    }
}

TEST(Geometry, RectanglesAndGrey)
{
    IntRect r{0, 0, 100, 100};
    // The result reaches 8 units to each side of the point and stays within the old rectangle: 50
    // - 8 = 42, 50 + 8 = 58, 5 + 8 = 13, while 5 - 8 = -3 is cut to 0.
    ClipRectAroundPoint(&r, 50, 5);
    EXPECT_EQ(r, (IntRect{42, 0, 58, 13}));
    // The corners arrive in mixed order, and each pair is sorted so that left <= right and top <=
    // bottom.
    NormalizeRect(&r, 30, -4, -6, 12);
    EXPECT_EQ(r, (IntRect{-6, -4, 30, 12}));
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF}, black[3] = {0, 0, 0};
    // Only three words are read; the fourth term is the constant 0x8000. Black thus gives 0x8000
    // >> 2 = 0x2000 and not 0.
    EXPECT_EQ(AverageFourWords(white), (3 * 0xFFFF + 0x8000) >> 2);
    EXPECT_EQ(AverageFourWords(black), 0x2000);
    // White gives 0xDFFF, which would turn negative if the result passed through a signed 16-bit
    // type.
    EXPECT_GT(AverageFourWords(white), 0x7FFF);
}

} // namespace
