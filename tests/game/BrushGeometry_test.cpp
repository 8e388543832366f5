/*
 * Checks the plane geometry that splits a flat face around an opening, from single predicates up
 * to randomly shaped cuts. Each test sets up a GeometryBench for one axis code, adds corners by
 * their (u, v) place in that axis's frame and refers to them by 16-bit ids. Added corners count up
 * from 1 and points made by a cut count down from -1, so the expected lists depend on the order of
 * the AddUV calls. CutOpening turns a polygon record from a leaf with ids into a node with
 * children, and a face has to run clockwise in the frame to be cut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GameTestSupport.h"

using V = std::vector<int>;

TEST(PlanarPredicates, TurnDirectionByFrame)
{
    // Expected values are 1 for a right turn, 0 for a left turn and 3 for no turn within the
    // tolerance. On axis 3, going (0,0), (1,0), (1,-1) bends right and gives 1. Code -3 mirrors v,
    // so the same points give 0.
    struct Case {
        int32_t axis;
        Point3d a, b, c;
        int expected;
    } cases[] = {
        {3, {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, 1},
        {3, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0},
        {3, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 3},
        {-3, {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, 0},
        {-3, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1},
        {-3, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 3},
        // C on B in the frame, A far away.
        {3, {100, 50, 0}, {1, 1, 0}, {1, 1, 7}, 3},
        // Both products below the tolerance although their difference is not.
        {3, {0, 0, 0}, {0.0009, 0, 0}, {0.0009, -0.9, 0}, 3},
        // +2 frame: u = x, v = -z.
        {2, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, 1},
        {-2, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, 0},
        {1, {0, 0, 0}, {0, 1, 0}, {0, 1, -1}, 1},
        {-1, {0, 0, 0}, {0, 1, 0}, {0, 1, -1}, 0},
    };
    for (const Case& c : cases) {
        GeometryBench g(c.axis);
        EXPECT_EQ(g.b.TurnDirection(c.a, c.b, c.c, 0.001), c.expected) << "axis " << c.axis;
    }
    GeometryBench g(3);
    // With a zero tolerance the same straight run gives 2 instead of 3, so a test for 3 alone does
    // not catch every straight corner.
    EXPECT_EQ(g.b.TurnDirection({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0.0), 2);
}

TEST(PlanarPredicates, LevelsCrossingsAndSteps)
{
    // Levels closer than a tolerance between 0.0009 and 0.0011 count as equal; beyond that the
    // sign tells which is further along, and a negative axis code reverses it. Axis 3 measures
    // levels on y, axes 1 and 2 on z, so the 5 on y has no effect in the axis 1 row.
    struct Case {
        int32_t axis;
        Point3d p, q;
        int expected;
    } cases[] = {
        {3, {0, 0.0009, 0}, {0, 0, 0}, 0},
        {3, {0, 0.0011, 0}, {0, 0, 0}, 1},
        {-3, {0, 0.0011, 0}, {0, 0, 0}, -1},
        {2, {0, 0, 0.0011}, {0, 0, 0}, 1}, // on z although v = -z
        {-2, {0, 0, 0.0011}, {0, 0, 0}, -1},
        {1, {0, 5, 0.0011}, {0, 0, 0}, 1},
        {-1, {0, 0, -1}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareLevels(c.axis, c.p, c.q), c.expected) << c.axis;

    // For axis 1 the level is z, and both ends have z = 3. The segment never reaches level 9, and
    // the first end comes back unchanged.
    Point3d a = {1, 2, 3}, b = {5, 6, 3};
    Point3d r = LevelCrossing(1, a, b, {0, 0, 9});
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.z, 3);
    // Level y = 4 lies 0.4 of the way along, which gives (4, 4, 4). Here y must equal the level
    // exactly, while x and z may carry rounding.
    r = LevelCrossing(3, {0, 0, 0}, {10, 10, 10}, {0, 4, 0});
    EXPECT_DOUBLE_EQ(r.x, 4);
    EXPECT_EQ(r.y, 4);
    EXPECT_DOUBLE_EQ(r.z, 4);

    // A negative code steps forward and a positive one backward, both wrapping within the count:
    // with five entries, 4 goes on to 0 and 0 goes back to 4.
    EXPECT_EQ(StepIndex(-3, 4, 5), 0);
    EXPECT_EQ(StepIndex(3, 0, 5), 4);
    EXPECT_EQ(StepIndex(-3, 1, 5), 2);

    GeometryBench g(3);
    // Segment (0,0)-(10,10) against the line x = 4: t from Q.
    EXPECT_DOUBLE_EQ(g.b.CrossingParameter({10, 10, 0}, {0, 0, 0}, {4, -1, 0}, {4, 1, 0}), 0.4);
    // Parallel lines have no crossing and give 0.0, the same value as a crossing exactly at Q, so
    // the result alone cannot tell the two apart.
    EXPECT_EQ(g.b.CrossingParameter({10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {10, 1, 0}), 0.0);
}

TEST(PlanarPredicates, ClockwiseCorner)
{
    GeometryBench g(3);
    g.AddUV(0, 0); // 1
    g.AddUV(0, 10); // 2
    g.AddUV(10, 0); // 3
    g.AddUV(20, 0); // 4
    // Two points have no corner, 1-3-2 runs counter-clockwise and 1-3-4 lies on the line v = 0, so
    // just 1-2-3 counts as clockwise.
    struct Case {
        V ids;
        bool expected;
    } cases[] = {{{1, 2}, false}, {{1, 3, 2}, false}, {{1, 2, 3}, true}, {{1, 3, 4}, false}};
    for (const Case& c : cases) {
        DynArray* p = GeometryBench::Ids(std::vector<int16_t>(c.ids.begin(), c.ids.end()));
        EXPECT_EQ(g.b.HasClockwiseCorner(p), c.expected);
        p->Destroy();
    }
}

TEST(PlanarPredicates, CleaningRemovesStraightReflexAndRepeatedPoints)
{
    GeometryBench g(3);
    int s1 = g.AddUV(0, 0), s2 = g.AddUV(0, 10), s3 = g.AddUV(10, 10), s4 = g.AddUV(10, 0);
    int mid = g.AddUV(5, 10);
    int dent = g.AddUV(5, 8);
    int repeat = g.AddUV(10, 10.0000001);
    int first = g.AddUV(0.0000001, 0);
    // Of two nearly equal neighbours the earlier one stays: s3 outlives repeat, which is 1e-7
    // away. The check also wraps round the end of the list, where the last point is dropped in
    // favour of s1.
    struct Case {
        V in, out;
        double tolerance;
    } cases[] = {
        {{s1, s2, mid, s3, s4}, {s1, s2, s3, s4}, 1e-8},
        {{s1, s2, dent, s3, s4}, {s1, s2, s3, s4}, 1e-8},
        {{s1, s2, s3, repeat, s4}, {s1, s2, s3, s4}, 0.001},
        {{s1, s2, s3, s4, first}, {s1, s2, s3, s4}, 0.001},
        {{s1, s2, s3, s4}, {s1, s2, s3, s4}, 1e-8},
    };
    for (const Case& c : cases) {
        DynArray* p = GeometryBench::Ids(std::vector<int16_t>(c.in.begin(), c.in.end()));
        g.b.CleanPolygon(p, c.tolerance);
        EXPECT_EQ(GeometryBench::Read(p), c.out);
        p->Destroy();
    }
}

namespace {

// Plain copy of a cut's outcome. The node flag separates a face that was covered entirely (node,
// no children) from one that was left alone (no node, no children).
struct CutResult {
    std::vector<V> children;
    bool node = false;
};

CutResult Cut(GeometryBench& g, const V& face, const V& hole)
{
    // The record owns its id list and its children, while the hole list stays with the caller. The
    // children's ids are therefore copied out before DestroyRecord runs, and the children pointer
    // may be null when nothing was cut.
    PolygonRecord r;
    r.ids = GeometryBench::Ids(std::vector<int16_t>(face.begin(), face.end()));
    DynArray* h = GeometryBench::Ids(std::vector<int16_t>(hole.begin(), hole.end()));
    g.b.CutOpening(&r, h);
    h->Destroy();
    CutResult out;
    out.node = r.ids == nullptr;
    for (int32_t i = 0; r.children && i < r.children->GetCount(); i++) {
        PolygonRecord c;
        r.children->GetItem(i, &c);
        out.children.push_back(GeometryBench::Read(c.ids));
    }
    BrushBuilder::DestroyRecord(&r);
    return out;
}

} // namespace

TEST(CutOpening, SquareHoleInSquareFace)
{
    GeometryBench g(3);
    for (auto [u, v] :
        {std::pair{0, 0}, {0, 10}, {10, 10}, {10, 0}, {4, 4}, {4, 6}, {6, 6}, {6, 4}})
        g.AddUV(u, v);
    CutResult r = Cut(g, {1, 2, 3, 4}, {5, 6, 7, 8});
    ASSERT_TRUE(r.node);
    // The order is below, left, above, right. The first child is (10,4), (10,0), (0,0), (0,4), and
    // the four areas 40 + 8 + 40 + 8 make 96, the face less the 2 x 2 hole.
    EXPECT_EQ(r.children,
        (std::vector<V>{{-2, 4, 1, -1}, {6, 5, -1, -3}, {-5, 2, 3, -4}, {8, 7, -6, -7}}));
    // Points made at the same place keep separate ids: -2, -7 and -8 all lie at (10,4). The last
    // of them is made although no child uses it.
    struct Made {
        int id;
        double x, y;
    } made[] = {{-1, 0, 4}, {-2, 10, 4}, {-3, 0, 6}, {-4, 10, 6}, {-5, 0, 6}, {-6, 10, 6},
        {-7, 10, 4}, {-8, 10, 4}};
    ASSERT_EQ(g.b.addedPoints->GetCount(), 8);
    for (const Made& m : made) {
        Point3d p = g.b.PointById(int16_t(m.id));
        EXPECT_EQ(p.x, m.x) << m.id;
        EXPECT_EQ(p.y, m.y) << m.id;
    }
}

TEST(CutOpening, RegionOrderFollowsTheAxisCode)
{
    // Which region (below, left, above, right in (u, v)) each child covers, by its centre.
    auto regions = [](int32_t axis) {
        GeometryBench g(axis);
        for (auto [u, v] :
            {std::pair{0, 0}, {0, 10}, {10, 10}, {10, 0}, {4, 4}, {4, 6}, {6, 6}, {6, 4}})
            g.AddUV(u, v);
        V face = {1, 2, 3, 4}, hole = {5, 6, 7, 8};
        CutResult r = Cut(g, face, hole);
        std::string out;
        for (const V& c : r.children) {
            double cu = 0, cv = 0;
            for (int id : c) {
                double u, v;
                ProjectToFrame(axis, g.b.PointById(int16_t(id)), &u, &v);
                cu += u / c.size();
                cv += v / c.size();
            }
            // The letter comes from the average of the child's corners. The piece left of the hole
            // averages (2, 5), which is neither below 4 nor above 6 in v, so u decides and gives
            // L.
            out += cv < 4 ? 'B' : cv > 6 ? 'T' : cu < 4 ? 'L' : 'R';
        }
        return out;
    };
    EXPECT_EQ(regions(3), "BLTR");
    EXPECT_EQ(regions(2)[0], 'T'); // the sweep runs against v
    EXPECT_EQ(regions(-3), "BRTL");
}

TEST(CutOpening, EdgeCases)
{
    GeometryBench g(3);
    // 1-4 square face; 5-8 hole touching the bottom edge; 9-12 hole equal to the face.
    for (auto [u, v] :
        {std::pair{0, 0}, {0, 10}, {10, 10}, {10, 0}, {4, 0}, {4, 6}, {6, 6}, {6, 0}})
        g.AddUV(u, v);
    CutResult touching = Cut(g, {1, 2, 3, 4}, {5, 6, 7, 8});
    ASSERT_TRUE(touching.node);
    EXPECT_EQ(touching.children.size(), 3u); // no bottom sub-face
    // The hole is given by the face's own ids. The record still becomes a node, and having no
    // children is what marks the face as fully removed.
    CutResult whole = Cut(g, {1, 2, 3, 4}, {1, 2, 3, 4});
    EXPECT_TRUE(whole.node);
    EXPECT_TRUE(whole.children.empty());
    // The same face listed counter-clockwise is not cut and keeps its ids.
    CutResult ccw = Cut(g, {4, 3, 2, 1}, {5, 6, 7, 8});
    EXPECT_FALSE(ccw.node);
    EXPECT_TRUE(ccw.children.empty());
}

TEST(CutOpening, TriangleInTriangle)
{
    GeometryBench g(3);
    for (auto [u, v] : {std::pair{0.0, 0.0}, {5.0, 10.0}, {10.0, 0.0}, {4.0, 3.0}, {5.0, 5.0},
             {6.0, 2.0}, {4.0, 2.0}, {5.0, 5.0}, {6.0, 2.0}})
        g.AddUV(u, v);
    // The first hole has corners at three levels, 2, 3 and 5, and leaves five sub-faces. The
    // second has a level bottom edge at v = 2, so only two levels remain and four sub-faces
    // result.
    EXPECT_EQ(Cut(g, {1, 2, 3}, {4, 5, 6}).children.size(), 5u);
    EXPECT_EQ(Cut(g, {1, 2, 3}, {7, 8, 9}).children.size(), 4u);
}

namespace {

// A convex polygon, clockwise in (u, v): n points on an ellipse, angles decreasing.
std::vector<std::pair<double, double>> ConvexCw(
    std::mt19937& rng, double cu, double cv, double ru, double rv, int n)
{
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    std::vector<double> angles;
    // Each angle stays between 0.2 and 0.8 of its own slot, so neighbours are at least 0.4 of a
    // slot apart and can neither coincide nor change order.
    for (int i = 0; i < n; i++)
        angles.push_back((i + 0.2 + 0.6 * jitter(rng)) * 2 * M_PI / n);
    std::vector<std::pair<double, double>> out;
    for (int i = n - 1; i >= 0; i--)
        out.push_back({cu + ru * std::cos(angles[i]), cv + rv * std::sin(angles[i])});
    return out;
}

} // namespace

TEST(CutOpening, SubFacesTileTheFaceMinusTheOpening)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int32_t axis : {1, -1, 2, -2, 3, -3}) {
        for (int trial = 0; trial < 40; trial++) {
            GeometryBench g(axis);
            // The first 30 trials pair every face size from 3 to 8 with every hole size from 3 to
            // 7; trial 13 has 4 and 5. The other ten repeat pairs with new shapes.
            int nf = 3 + trial % 6, nh = 3 + (trial / 6) % 5;
            auto face = ConvexCw(rng, 0, 0, 40 + 20 * unit(rng), 30 + 20 * unit(rng), nf);
            auto hole = ConvexCw(rng, 4 * unit(rng) - 2, 4 * unit(rng) - 2, 5 + 8 * unit(rng),
                4 + 8 * unit(rng), nh);
            std::vector<int16_t> fi, hi;
            // Clockwise in the frame: a negative code mirrors v, so points are listed as given.
            for (auto [u, v] : face)
                fi.push_back(g.AddUV(u, v));
            for (auto [u, v] : hole)
                hi.push_back(g.AddUV(u, v));
            PolygonRecord r;
            r.ids = GeometryBench::Ids(fi);
            DynArray* outline = GeometryBench::Ids(hi);
            // A counter-clockwise face would be left uncut, so the winding is checked before the
            // cut relies on it.
            ASSERT_TRUE(g.b.HasClockwiseCorner(r.ids));
            // The opening is the outline clipped to the face, as the export hands it over.
            DynArray* h = g.b.BuildFeaturePolygon(r.ids, outline);
            outline->Destroy();
            ASSERT_NE(h, nullptr);
            // The clipped outline replaces the drawn one, because any part outside the face must
            // not be subtracted from the expected area.
            hole = g.Frame(h);
            g.b.CutOpening(&r, h);
            ASSERT_EQ(r.ids, nullptr) << axis << " " << trial;
            std::vector<std::vector<std::pair<double, double>>> subs;
            double area = 0;
            for (int32_t i = 0; i < r.children->GetCount(); i++) {
                PolygonRecord c;
                r.children->GetItem(i, &c);
                subs.push_back(g.Frame(c.ids));
                EXPECT_LT(SignedArea(subs.back()), 0) << "sub-face not clockwise";
                // Convex: no corner turns the other way (within the cleaning tolerance).
                const auto& sp = subs.back();
                for (size_t k = 0; k < sp.size(); k++) {
                    const auto& a = sp[k];
                    const auto& b = sp[(k + 1) % sp.size()];
                    const auto& c2 = sp[(k + 2) % sp.size()];
                    // Clockwise corners give a negative product: (0,0), (0,10), (10,10) gives 0 *
                    // 0 - 10 * 10 = -100.
                    double cross = (b.first - a.first) * (c2.second - b.second)
                        - (b.second - a.second) * (c2.first - b.first);
                    EXPECT_LE(cross, 1e-6) << "reflex corner in a sub-face";
                }
                area += -SignedArea(subs.back());
            }
            // Both signed areas are negative for clockwise shapes, so areas of -100 and -4 give
            // 100 - 4 = 96.
            EXPECT_NEAR(area, -SignedArea(face) + SignedArea(hole), 1e-6) << axis << " " << trial;
            for (int s = 0; s < 400; s++) {
                double u = -60 + 120 * unit(rng), v = -60 + 120 * unit(rng);
                bool inFace = InsideConvex(face, u, v, 1e-6);
                bool inHole = InsideConvex(hole, u, v, -1e-6);
                // Points too near an edge of the face or the opening are not judged.
                if (!inFace || InsideConvex(hole, u, v, 1e-6) != inHole)
                    continue;
                // Overlaps are counted with a strict margin and gaps, further down, with a loose
                // one. Otherwise a point on an edge shared by two sub-faces could count as an
                // overlap or as uncovered.
                int hits = 0;
                for (const auto& sp : subs)
                    hits += InsideConvex(sp, u, v, 1e-7);
                if (inHole) {
                    EXPECT_EQ(hits, 0);
                } else {
                    EXPECT_LE(hits, 1);
                }
                int touching = 0;
                for (const auto& sp : subs)
                    touching += InsideConvex(sp, u, v, -1e-7);
                if (!inHole) {
                    EXPECT_GE(touching, 1) << "uncovered point " << u << "," << v;
                }
            }
            h->Destroy();
            BrushBuilder::DestroyRecord(&r);
        }
    }
}
