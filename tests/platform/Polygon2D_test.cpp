#include "platform/Polygon2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct P {
    double x, y;
};

// Keeps the part of a counter-clockwise (y up) polygon left of each edge of another, in doubles.
std::vector<P> HalfPlaneClip(std::vector<P> subject, const std::vector<P>& clip)
{
    for (size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        const P a = clip[e], b = clip[(e + 1) % clip.size()];
        auto side = [&](P q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
        std::vector<P> out;
        for (size_t i = 0; i < subject.size(); ++i) {
            const P p = subject[i], q = subject[(i + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        subject = out;
    }
    return subject;
}

double DistanceToOutline(P q, const std::vector<P>& poly)
{
    double best = 1e9;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
        double t = len > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy));
    }
    return best;
}

bool InsideDouble(P q, const std::vector<P>& poly)
{
    if (poly.size() < 3)
        return false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) < 0)
            return false;
    }
    return true;
}

std::vector<P> ToDouble(const std::vector<IntPoint>& v)
{
    std::vector<P> out;
    for (const IntPoint& p : v)
        out.push_back({double(p.x), double(p.y)});
    return out;
}

void ExpectSlice(const PolygonSlice& s, int lx, int ly, int rx, int ry, int lf, int rf)
{
    EXPECT_EQ(s.leftX, lx);
    EXPECT_EQ(s.leftY, ly);
    EXPECT_EQ(s.rightX, rx);
    EXPECT_EQ(s.rightY, ry);
    EXPECT_EQ(s.leftIsVertex, lf);
    EXPECT_EQ(s.rightIsVertex, rf);
}

TEST(Polygon2DTest, RectangleAndTriangleSlices)
{
    Polygon2D unbounded;
    Polygon2D* r = unbounded.IntersectRect({0, 0, 10, 20});
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetCount(), 2);
    ExpectSlice(r->GetSlice(0), 0, 20, 10, 20, 1, 1);
    ExpectSlice(r->GetSlice(1), 0, 0, 10, 0, 1, 1);
    EXPECT_EQ(r->GetLeft(), 0);
    EXPECT_EQ(r->GetTop(), 20);
    EXPECT_EQ(r->GetRight(), 10);
    EXPECT_EQ(r->GetBottom(), 0);
    EXPECT_EQ(r->IntersectRect({0, 0, 5, 5}), nullptr); // only from unbounded polygons
    r->Destroy();

    Polygon2D two;
    two.SetFromPoints({{0, 0}, {5, 5}});
    EXPECT_EQ(two.GetCount(), 0);
    EXPECT_EQ(two.IsBounded(), 0);
    EXPECT_EQ(two.GetTop(), -32000);
    EXPECT_EQ(two.GetBottom(), 32000);

    Polygon2D tri;
    tri.SetFromPoints({{10, 10}, {0, 0}, {20, 0}});
    ASSERT_EQ(tri.GetCount(), 2);
    ExpectSlice(tri.GetSlice(0), 10, 10, 10, 10, 1, 1);
    ExpectSlice(tri.GetSlice(1), 0, 0, 20, 0, 1, 1);

    // A pentagon: the side without a vertex at a height gets an interpolated point.
    Polygon2D pent;
    pent.SetFromPoints({{10, 20}, {0, 12}, {4, 0}, {16, 0}, {20, 8}});
    ASSERT_EQ(pent.GetCount(), 4);
    ExpectSlice(pent.GetSlice(1), 0, 12, 10 + 10 * (12 - 20) / (8 - 20), 12, 1, 0);
    ExpectSlice(pent.GetSlice(2), 0 + 4 * (8 - 12) / (0 - 12), 8, 20, 8, 0, 1);
    const std::vector<IntPoint> outline = pent.EmitOutline();
    const std::vector<IntPoint> want
        = {{10, 20}, {0, 12}, {4, 0}, {16, 0}, {20, 8}, {10, 20}, {10, 20}};
    // Slice 0 holds the apex on both sides, so it appears as a right point too.
    ASSERT_EQ(outline.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(outline[i].x, want[i].x) << i;
        EXPECT_EQ(outline[i].y, want[i].y) << i;
    }
}

TEST(Polygon2DTest, RectanglesIntersectOrTouch)
{
    Polygon2D unbounded;
    Polygon2D* a = unbounded.IntersectRect({0, 0, 10, 20});
    Polygon2D* c = a->Intersect(unbounded.IntersectRect({4, 5, 30, 40}));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetCount(), 2);
    ExpectSlice(c->GetSlice(0), 4, 20, 10, 20, 1, 1);
    ExpectSlice(c->GetSlice(1), 4, 5, 10, 5, 1, 1);
    c->Destroy();
    // Touching along y = 20 is no overlap; nor is a zero-width rectangle.
    EXPECT_EQ(a->Intersect(unbounded.IntersectRect({0, 20, 10, 30})), nullptr);
    // A zero-width rectangle inside leaves the line where it lies.
    Polygon2D* line = a->Intersect(unbounded.IntersectRect({5, 2, 5, 8}));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetCount(), 2);
    ExpectSlice(line->GetSlice(0), 5, 8, 5, 8, 1, 1);
    ExpectSlice(line->GetSlice(1), 5, 2, 5, 2, 1, 1);
    line->Destroy();
    // Unbounded: the other polygon itself.
    Polygon2D* b = unbounded.IntersectRect({1, 1, 2, 2});
    EXPECT_EQ(unbounded.Intersect(b), b);
    b->Destroy();
    a->Destroy();
}

// An outline and its reverse stand for one region: cut from an unbounded or a bounded
// polygon they give the same slices.
TEST(Polygon2DTest, IntersectPointsTakesEitherTurningSense)
{
    Polygon2D unbounded;
    Polygon2D* view = unbounded.IntersectRect({0, 0, 40, 30});
    ASSERT_NE(view, nullptr);
    const std::vector<IntPoint> clockwise = {{5, 2}, {30, 8}, {36, 26}, {3, 20}};
    const std::vector<IntPoint> other(clockwise.rbegin(), clockwise.rend());
    for (Polygon2D* from : {&unbounded, view}) {
        Polygon2D* a = from->IntersectPoints(clockwise);
        Polygon2D* b = from->IntersectPoints(other);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->GetCount(), b->GetCount());
        EXPECT_GE(a->GetCount(), 3);
        for (int32_t i = 0; i < a->GetCount(); ++i) {
            const PolygonSlice x = a->GetSlice(i), y = b->GetSlice(i);
            ExpectSlice(y, x.leftX, x.leftY, x.rightX, x.rightY, x.leftIsVertex, x.rightIsVertex);
        }
        if (b != a)
            b->Destroy();
        a->Destroy();
    }
    view->Destroy();
}

// A table of convex polygons, each cut by each: the slices cover what a half-plane clipper in
// doubles covers, up to the rounding of crossing points.
TEST(Polygon2DTest, IntersectionsAgreeWithAHalfPlaneClipper)
{
    const std::vector<std::vector<IntPoint>> shapes = {
        {{0, 0}, {40, 0}, {40, 30}, {0, 30}},
        {{20, -10}, {50, 15}, {20, 40}, {-10, 15}}, // diamond across the square's sides
        {{5, 5}, {35, 5}, {20, 35}}, {{10, 25}, {0, 12}, {4, 0}, {16, 0}, {25, 8}},
        {{100, 100}, {120, 100}, {110, 120}}, // far away
        {{40, 0}, {60, 0}, {60, 30}, {40, 30}}, // shares the square's right edge
        {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, // the square again
    };
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = 0; j < shapes.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " x " + std::to_string(j));
            Polygon2D* a = Polygon2D::New();
            a->SetFromPoints(shapes[i]);
            Polygon2D* b = Polygon2D::New();
            b->SetFromPoints(shapes[j]);
            Polygon2D* c = a->Intersect(b);
            const std::vector<P> exact = HalfPlaneClip(ToDouble(shapes[j]), ToDouble(shapes[i]));
            double area = 0;
            for (size_t k = 0; k < exact.size(); ++k)
                area += exact[k].x * exact[(k + 1) % exact.size()].y
                    - exact[(k + 1) % exact.size()].x * exact[k].y;
            if (area <= 0.5) {
                // Apart, or touching along an edge: at most that edge, enclosing nothing.
                if (c) {
                    std::vector<IntPoint> edge = c->EmitOutline();
                    EXPECT_EQ(DoubledArea(edge), 0);
                    for (const IntPoint& v : edge)
                        EXPECT_LE(
                            DistanceToOutline({double(v.x), double(v.y)}, ToDouble(shapes[i])), 0.0)
                            << v.x << "," << v.y;
                }
                a->Destroy();
                if (c)
                    c->Destroy();
                continue;
            }
            ASSERT_NE(c, nullptr);
            std::vector<IntPoint> outline = c->EmitOutline();
            outline.pop_back();
            // Each outline vertex lies on or within a unit of the exact polygon's boundary.
            for (const IntPoint& v : outline)
                EXPECT_LE(DistanceToOutline({double(v.x), double(v.y)}, exact), 1.5)
                    << v.x << "," << v.y;
            for (int y = -12; y <= 42; ++y)
                for (int x = -12; x <= 62; ++x) {
                    const bool got
                        = PointInConvexPolygon(x, y, outline.data(), int(outline.size()));
                    const bool want = InsideDouble({double(x), double(y)}, exact);
                    if (got != want) {
                        ASSERT_LE(DistanceToOutline({double(x), double(y)}, exact), 1.5)
                            << x << "," << y;
                    }
                }
            c->Destroy();
            a->Destroy();
        }
}

// One band, y 10 to 0, of two polygons: what the band adds to the result.
TEST(Polygon2DTest, OneBandAddsItsCrossingsAndApexes)
{
    struct Case {
        const char* name;
        PolygonSlice sa, na, sb, nb;
        bool startEmpty; // the result has no slice yet
        std::vector<PolygonSlice> added;
    };
    const PolygonSlice top = {10, 10, 20, 10, 1, 1};
    const std::vector<Case> cases = {
        {"apart: nothing", {30, 10, 40, 10, 1, 1}, {30, 0, 40, 0, 1, 1}, {0, 10, 20, 10, 1, 1},
            {0, 0, 20, 0, 1, 1}, false, {}},
        // A's left edge runs from x 0 to 10 across B's at x 5: the crossing (5, 5) is a vertex,
        // its right end a point on the shared right edge; the bottom takes A's left point.
        {"left edges cross", {0, 10, 20, 10, 1, 1}, {10, 0, 20, 0, 1, 1}, {5, 10, 20, 10, 0, 0},
            {5, 0, 20, 0, 0, 0}, false, {{5, 5, 20, 5, 1, 0}, {10, 0, 20, 0, 1, 1}}},
        // A's right edge opens from x 4 to 20 while B starts at x 10: the result starts at the
        // apex where A's right edge meets x 10, (10, 6.25) truncated.
        {"apex at the top", {0, 10, 4, 10, 1, 1}, {0, 0, 20, 0, 1, 1}, {10, 10, 30, 10, 1, 1},
            {10, 0, 30, 0, 1, 1}, true, {{10, 6, 10, 6, 1, 1}, {10, 0, 20, 0, 1, 1}}},
        // A's right edge closes from x 20 to 4: the result ends at the apex (10, 3.75).
        {"apex at the bottom", {0, 10, 20, 10, 1, 1}, {0, 0, 4, 0, 1, 1}, {10, 10, 30, 10, 1, 1},
            {10, 0, 30, 0, 1, 1}, false, {{10, 3, 10, 3, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon2D* result = Polygon2D::New();
        if (!c.startEmpty)
            result->Append(&top);
        Polygon2D::IntersectEdges(c.sa, c.na, c.sb, c.nb, result);
        const int32_t before = c.startEmpty ? 0 : 1;
        ASSERT_EQ(result->GetCount(), before + int32_t(c.added.size()));
        for (size_t k = 0; k < c.added.size(); ++k) {
            const PolygonSlice& w = c.added[k];
            SCOPED_TRACE(k);
            ExpectSlice(result->GetSlice(before + int32_t(k)), w.leftX, w.leftY, w.rightX, w.rightY,
                w.leftIsVertex, w.rightIsVertex);
        }
        result->Destroy();
    }
}

// The band walk keeps the points where the two outlines cross as vertices, and the outline it
// emits is the intersection's, corner by corner.
TEST(Polygon2DTest, IntersectionOutlineHasTheCrossingsAsCorners)
{
    Polygon2D unbounded;
    Polygon2D* clip = unbounded.IntersectRect({10, 5, 30, 20});
    ASSERT_NE(clip, nullptr);
    Polygon2D* tri = Polygon2D::New();
    // Clockwise on the screen, apex at the top, base below the clip's bottom edge.
    tri->SetFromPoints({{20, 0}, {40, 26}, {0, 26}});
    Polygon2D* c = clip->Intersect(tri);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTop(), 20);
    EXPECT_EQ(c->GetBottom(), 5);
    EXPECT_EQ(c->GetLeft(), 10);
    EXPECT_EQ(c->GetRight(), 30);
    std::vector<IntPoint> outline = c->EmitOutline();
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline.front().x, outline.back().x);
    EXPECT_EQ(outline.front().y, outline.back().y);
    outline.pop_back();
    // The corners: the triangle's sides cut the clip's top edge at x 20 -+ 20 * 5 / 26 and its
    // bottom corners are inside the triangle: (10, 20), (30, 20), and the sides meet x 10 and
    // x 30 at y 13 (a unit less where the edges were cut at whole-pixel heights first).
    const std::vector<IntPoint> corners
        = {{17, 5}, {23, 5}, {30, 13}, {30, 20}, {10, 20}, {10, 13}};
    for (const IntPoint& want : corners) {
        const bool found = std::any_of(outline.begin(), outline.end(), [&](const IntPoint& p) {
            return std::abs(p.x - want.x) <= 1 && std::abs(p.y - want.y) <= 1;
        });
        EXPECT_TRUE(found) << want.x << "," << want.y;
    }
    for (const IntPoint& p : outline) {
        EXPECT_GE(p.x, 10);
        EXPECT_LE(p.x, 30);
        EXPECT_GE(p.y, 5);
        EXPECT_LE(p.y, 20);
    }
    c->Destroy();
    clip->Destroy();
}

TEST(Polygon2DTest, PointTestsAndLineCrossings)
{
    const IntPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(PointInConvexPolygon(5, 5, square, 4), 1);
    EXPECT_EQ(PointInConvexPolygon(10, 5, square, 4), 1); // on an edge
    EXPECT_EQ(PointInConvexPolygon(11, 5, square, 4), 0);
    EXPECT_EQ(PointInConvexPolygon(5, 5, square, 2), 0);
    const IntPoint parallel = LineIntersection(0, 0, 10, 0, 0, 5, 10, 5);
    EXPECT_EQ(parallel.x, 0);
    EXPECT_EQ(parallel.y, 0);
    const IntPoint cross = LineIntersection(0, 0, 10, 10, 0, 10, 10, 0);
    EXPECT_EQ(cross.x, 5);
    EXPECT_EQ(cross.y, 5);
    // Lines far out, as near-plane projections give: 32-bit products would wrap.
    const IntPoint far
        = LineIntersection(-60000, -60000, 60000, 60000, -60000, 60000, 60000, -60000);
    EXPECT_EQ(far.x, 0);
    EXPECT_EQ(far.y, 0);
    const IntPoint offset = LineIntersection(40000, 0, 40000, 90000, 0, 50000, 90000, 50000);
    EXPECT_EQ(offset.x, 40000);
    EXPECT_EQ(offset.y, 50000);
}

} // namespace
