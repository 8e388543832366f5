/*
 * Checks the polygon and segment clippers with small hand-worked shapes, then with random
 * triangles against a floating-point clipper, and last through the painters that use them. Test
 * shapes go in as whole numbers or 16.16 values and clipped vertices come back in 16.16. A plain
 * clip also returns one flag per vertex, for the edge that starts there: 1 for an edge of the
 * polygon's own, 0 for one that runs along the clip. Result 0 means something is left, -1 that
 * nothing is. The result arrays come from the clipper, so the usual route is a helper that copies
 * them out before the next call.
 */
#include "walkview/PolygonClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

#include "raster/PainterEdge.h"
#include "raster/Painters.h"
#include "tests/raster/PainterFixture.h"

namespace {

// Converts to 16.16, so F(5) is 327680. The cast drops any remainder toward zero, while halves and
// quarters convert exactly, which is why exact comparisons work on them.
constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

// Corners must run clockwise on the screen, with y growing downward, for the enclosed side to
// count as inside. Fewer than three corners are accepted here and give a clip that encloses
// nothing.
SoftClipPolygon Clip(std::vector<std::pair<double, double>> corners)
{
    std::vector<FixedPoint2> pts;
    for (auto& c : corners)
        pts.push_back({F(c.first), F(c.second)});
    SoftClipPolygon clip;
    clip.SetOutline(pts.data(), static_cast<int>(pts.size()));
    return clip;
}

// Rectangle clip, clockwise on the screen: (l, t), (r, t), (r, b), (l, b).
SoftClipPolygon Rect(double l, double t, double r, double b)
{
    return Clip({{l, t}, {r, t}, {r, b}, {l, b}});
}

// When result is 0, v and flags have the same length, and flags[i] describes the edge from v[i] to
// the next vertex, the last one closing back to v[0]. After a rejection both stay empty.
struct Out {
    int result;
    std::vector<ClipVertex> v;
    std::vector<uint8_t> flags;
};

// Copies the points and flags because the clipper hands back pointers into lists that a later clip
// reuses. After a rejection the pointers are not read, and only the result code carries meaning.
Out ClipRun(SoftClipPolygon& clip, std::vector<PainterVertex> in, int margin = 0)
{
    ClipVertex* pts = nullptr;
    uint8_t* flags = nullptr;
    int n = 0;
    Out out;
    out.result = clip.ClipPolygon(in.data(), static_cast<int>(in.size()), &pts, &flags, &n, margin);
    if (out.result == 0) {
        out.v.assign(pts, pts + n);
        out.flags.assign(flags, flags + n);
    }
    return out;
}

TEST(MakeLineEquationTest, NormalisesToSixteenBits)
{
    EdgeEquation eq;
    // The larger coefficient must land in 0x8000 to 0xFFFF. Here 10.0 is 0xA0000, and a sixteenth
    // of it, 0xA000, fits.
    MakeLineEquation(F(0), F(0), F(10), F(0), &eq); // A = 0, B = -10.0
    EXPECT_EQ(eq.A, 0);
    EXPECT_GE(std::abs(eq.B), 0x8000);
    EXPECT_LE(std::abs(eq.B), 0xFFFF);
    // Scaling must keep the sign. With B negative, points below this rightward line give a
    // negative value, and a flipped sign would swap the line's two sides.
    EXPECT_LT(eq.B, 0);
    // The steps are 3 in x and 4 in y. 4.0 is 0x40000, which halved three times is exactly 0x8000,
    // so this pair exercises the inclusive lower bound.
    MakeLineEquation(F(1), F(2), F(4), F(6), &eq);
    const int big = std::max(std::abs(eq.A), std::abs(eq.B));
    EXPECT_GE(big, 0x8000);
    EXPECT_LE(big, 0xFFFF);
    // Both ends lie on the line.
    EXPECT_NEAR(FixMul(eq.A, F(1)) + FixMul(eq.B, F(2)) + eq.K, 0, 2);
    EXPECT_NEAR(FixMul(eq.A, F(4)) + FixMul(eq.B, F(6)) + eq.K, 0, 2);
}

TEST(ClipPolygonTest, InsideTriangleComesBackUnchanged)
{
    SoftClipPolygon clip = Rect(0, 0, 100, 100);
    // Vertices go in as whole numbers and come out in 16.16, but the third member passes through
    // unscaled: 9 stays 9. Order and starting vertex are kept, and each edge is the triangle's
    // own, so each flag is 1.
    Out out = ClipRun(clip, {{10, 10, 7}, {50, 20, 8}, {20, 60, 9}});
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.v.size(), 3u);
    EXPECT_EQ(out.v[0].x, F(10));
    EXPECT_EQ(out.v[1].y, F(20));
    EXPECT_EQ(out.v[2].z, 9);
    for (uint8_t f : out.flags)
        EXPECT_EQ(f, 1);
}

TEST(ClipPolygonTest, BoxPretestRejectsAPolygonThatOnlyTouches)
{
    SoftClipPolygon clip = Rect(10, 0, 100, 100);
    // The first triangle spans x from 0 to 10 and the clip starts at 10, so they share only a line
    // and the result is -1. Reaching x = 11 is enough to be kept, until a margin of 1 brings the
    // reach back to 10.
    EXPECT_EQ(ClipRun(clip, {{0, 10, 0}, {10, 10, 0}, {10, 20, 0}}).result, -1);
    EXPECT_EQ(ClipRun(clip, {{0, 10, 0}, {11, 10, 0}, {11, 20, 0}}).result, 0);
    // The margin widens the rejection.
    EXPECT_EQ(ClipRun(clip, {{0, 10, 0}, {11, 10, 0}, {11, 20, 0}}, 1).result, -1);
    // Two corners enclose no area, so the result is -1 although the triangle lies well within the
    // box from 0 to 10 that they span.
    SoftClipPolygon two = Clip({{0, 0}, {10, 10}});
    EXPECT_EQ(ClipRun(two, {{1, 1, 0}, {5, 1, 0}, {5, 5, 0}}).result, -1);
}

TEST(ClipPolygonTest, VertexOnAnEdgeAddsNoCrossing)
{
    SoftClipPolygon clip = Rect(0, 0, 10, 100);
    // The middle vertex lies exactly on the right edge, x = 10, and counts as not outside.
    // Treating it as a crossing would add a second copy and give more than three vertices.
    Out out = ClipRun(clip, {{5, 10, 0}, {10, 20, 0}, {5, 30, 0}});
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.v.size(), 3u);
}

TEST(ClipPolygonTest, SquareCutByAVerticalEdgeKeepsFlagsOfItsOwnEdges)
{
    SoftClipPolygon clip = Rect(0, 0, 5, 100);
    Out out = ClipRun(clip, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.v.size(), 4u);
    int onEdge = 0;
    // The expected ring is (0,0), (5,0), (5,10), (0,10). The cuts are found by position, so the
    // test does not depend on which vertex comes first.
    for (size_t i = 0; i < out.v.size(); ++i) {
        if (out.v[i].x != F(5))
            continue;
        ++onEdge;
        // Leaving the region along the top: flag 0 (the next edge runs down the clip boundary).
        if (out.v[i].y == F(0)) {
            EXPECT_EQ(out.flags[i], 0);
        }
        // From the cut at (5,10) the ring goes back along the square's own bottom edge, hence flag
        // 1.
        if (out.v[i].y == F(10)) {
            EXPECT_EQ(out.flags[i], 1);
        }
    }
    EXPECT_EQ(onEdge, 2);
}

// The edges a clip makes carry flag 0 also where the polygon leaves from a vertex on the clip's
// edge, or where its cut falls on a corner the previous clip edge made: a frame never runs along
// the clip.
TEST(ClipPolygonTest, EdgesAlongTheClipAreNeverFlaggedTheirOwn)
{
    struct Case {
        const char* name;
        std::vector<PainterVertex> polygon; // clockwise on the screen
        double l, t, r, b;
    };
    const std::vector<Case> cases = {
        // The last vertex lies on the clip's top edge and the first above it.
        {"leaves from a vertex on the edge", {{20, 4, 0}, {34, 18, 0}, {20, 32, 0}, {13, 11, 0}},
            13, 11, 29, 23},
        // The left edge cuts the diamond exactly at the top edge's height: the two cuts meet in
        // the clip's corner.
        {"cut in the clip's corner", {{20, 4, 0}, {34, 18, 0}, {20, 32, 0}, {6, 18, 0}}, 13, 11, 29,
            23},
        {"vertex on the edge, inside after", {{13, 11, 0}, {34, 18, 0}, {20, 32, 0}}, 13, 11, 29,
            23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftClipPolygon clip = Rect(c.l, c.t, c.r, c.b);
        Out out = ClipRun(clip, c.polygon);
        ASSERT_EQ(out.result, 0);
        const size_t m = out.v.size();
        for (size_t i = 0; i < m; ++i) {
            const ClipVertex a = out.v[i], b = out.v[(i + 1) % m];
            // Cuts lie on the clip's edge within a few units.
            auto on = [](Fixed v, double edge) { return std::abs(v - F(edge)) <= 4; };
            // Both ends must lie on the same side of the clip. An edge with one end on the left
            // side and the other on the top cuts across a corner, so it is the polygon's own and
            // needs flag 1.
            const bool alongClip = (on(a.x, c.l) && on(b.x, c.l)) || (on(a.x, c.r) && on(b.x, c.r))
                || (on(a.y, c.t) && on(b.y, c.t)) || (on(a.y, c.b) && on(b.y, c.b));
            // An edge of the polygon's own that lies on the clip's edge: none in these cases.
            if (alongClip) {
                EXPECT_EQ(out.flags[i], 0)
                    << "edge " << i << " from " << a.x / 65536.0 << "," << a.y / 65536.0;
            } else {
                EXPECT_EQ(out.flags[i], 1)
                    << "edge " << i << " from " << a.x / 65536.0 << "," << a.y / 65536.0;
            }
        }
    }
}

TEST(ClipPolygonTest, XYVariantClipsIntegerPointsWithFlags)
{
    SoftClipPolygon clip = Rect(0, 0, 5, 100);
    const DevicePoint in[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    FixedPoint2* pts;
    uint8_t* flags;
    int n;
    ASSERT_EQ(clip.ClipPolygonXY(in, 4, &pts, &flags, &n, 0), 0);
    ASSERT_EQ(n, 4);
    int cut = 0;
    // Each comparison adds 1 for a point exactly on the cut, so the expected sum of 2 stands for
    // (5,0) and (5,10).
    for (int i = 0; i < n; ++i)
        cut += pts[i].x == F(5);
    EXPECT_EQ(cut, 2);
    const DevicePoint outside[3] = {{20, 0}, {30, 0}, {30, 10}};
    EXPECT_EQ(clip.ClipPolygonXY(outside, 3, &pts, &flags, &n, 0), -1);
}

TEST(ClipPolygonTest, SliverOfTwoPointsIsRejected)
{
    SoftClipPolygon clip = Rect(0, 0, 10, 10);
    // The triangle reaches x = 0 only at the vertex (0,2), so it shares no area with the clip. Its
    // box merely touches the clip's, which by the touching rule is already enough for -1.
    EXPECT_EQ(ClipRun(clip, {{-5, 2, 0}, {0, 2, 0}, {-5, 8, 0}}).result, -1);
}

TEST(ClipPolygonTest, ValuesAreInterpolatedAlongClippedEdges)
{
    SoftClipPolygon clip = Rect(0, 0, 5, 100);
    const PainterVertex in[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const int32_t values[3] = {F(0), F(20), F(0)};
    ClipVertex* pts;
    int32_t* vals;
    int n;
    ASSERT_EQ(clip.ClipPolygonWithValues(in, 3, &pts, &n, values, &vals, 0), 0);
    for (int i = 0; i < n; ++i)
        if (pts[i].x == F(5) && pts[i].y == F(0)) {
            // The cut at (5,0) is halfway along the edge whose values run from 0 to 20, so it must
            // carry 10.
            EXPECT_EQ(vals[i], F(10));
        }
}

// The clippers share their result lists: one that grows only the points must not leave the
// flags of the next plain clip short.
TEST(ClipPolygonTest, FlagsFollowAPointListGrownByTheValueClipper)
{
    SoftClipPolygon clip = Rect(-1000, -1000, 1000, 1000);
    // Makes n points on a circle of radius 500, well inside the clip, so nothing is cut and the
    // output count equals n. Even at 900 points, neighbours are about 3.5 units apart, so rounding
    // to whole numbers produces no duplicates.
    auto ring = [](int n) {
        std::vector<PainterVertex> v;
        for (int i = 0; i < n; ++i) {
            const double a = -2.0 * M_PI * i / n;
            v.push_back({int32_t(std::lround(500 * std::cos(a))),
                int32_t(std::lround(500 * std::sin(a))), 0});
        }
        return v;
    };
    const std::vector<PainterVertex> big = ring(900);
    std::vector<int32_t> values(big.size(), F(1));
    ClipVertex* pts;
    int32_t* vals;
    int n;
    ASSERT_EQ(
        clip.ClipPolygonWithValues(big.data(), int(big.size()), &pts, &n, values.data(), &vals, 0),
        0);
    // The order and sizes matter. After 900 points went through the value clipper, 800 already fit
    // in the point list, so this call has no need to grow it and must still provide 800 flags. A
    // larger ring here would grow the points again and hide the case.
    const Out out = ClipRun(clip, ring(800));
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.v.size(), 800u);
    for (uint8_t f : out.flags)
        EXPECT_EQ(f, out.flags[0]);
}

TEST(ClipSegmentTest, EdgeCases)
{
    SoftClipPolygon clip = Rect(0, 0, 10, 10);
    // p2 and q2 are the ends expected after the call and count only when want is 0. In the second
    // row the segment leaves at x = 10, halfway from 5 to 15, so z becomes 50. An end on the
    // clip's edge is kept only if the segment goes inward from there.
    struct Row {
        ClipVertex p, q;
        int want;
        ClipVertex p2, q2;
    } rows[] = {
        {{F(2), F(2), 0}, {F(8), F(8), 0}, 0, {F(2), F(2), 0}, {F(8), F(8), 0}},
        {{F(5), F(5), 0}, {F(15), F(5), 100}, 0, {F(5), F(5), 0}, {F(10), F(5), 50}},
        {{F(10), F(5), 0}, {F(15), F(5), 0}, -1, {}, {}}, // on the edge, other end outside
        {{F(10), F(5), 0}, {F(5), F(5), 0}, 0, {F(10), F(5), 0}, {F(5), F(5), 0}},
        {{F(20), F(5), 0}, {F(30), F(5), 0}, -1, {}, {}},
    };
    for (const Row& r : rows) {
        // Works on copies because ClipSegment rewrites both ends in place.
        ClipVertex p = r.p, q = r.q;
        EXPECT_EQ(clip.ClipSegment(&p, &q), r.want);
        if (r.want == 0) {
            EXPECT_EQ(p.x, r.p2.x);
            EXPECT_EQ(q.x, r.q2.x);
            EXPECT_EQ(q.z, r.q2.z);
        }
    }
    // With empty set, even a segment wholly inside the outline must be rejected.
    clip.empty = 1;
    ClipVertex p{F(2), F(2), 0}, q{F(3), F(3), 0};
    EXPECT_EQ(clip.ClipSegment(&p, &q), -1);
}

TEST(LerpTextureTest, EqualDepthIsLinear)
{
    ClipVertex s{0, 0, F(1)}, e{F(10), 0, F(1)}, x{F(5), 0, F(1)};
    // 0x8000 is one half in 16.16. With the same depth at both ends the perspective correction
    // cancels out, so u is midway between 0 and 8, and v stays 4.
    TexCoord t = LerpTexturePerspective(s, {F(0), F(4)}, e, {F(8), F(4)}, 0x8000, x);
    EXPECT_EQ(t.u, F(4));
    EXPECT_EQ(t.v, F(4));
    SoftClipPolygon clip = Rect(0, 0, 5, 100);
    const ClipVertex pts[3] = {{0, 0, F(1)}, {F(10), 0, F(1)}, {0, F(10), F(1)}};
    const TexCoord tc[3] = {{0, 0}, {F(20), 0}, {0, F(20)}};
    ClipVertex* op;
    TexCoord* ot;
    int n;
    ASSERT_EQ(clip.ClipShadedTexturedPolygon(pts, tc, 3, &op, &ot, &n, 0), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ot[i].u, op[i].x * 2); // affine: u = 2x
        EXPECT_EQ(ot[i].v, op[i].y * 2);
    }
}

// Double-precision Sutherland-Hodgman against the same convex clip polygon.
std::vector<std::pair<double, double>> Reference(
    const std::vector<std::pair<double, double>>& clip, std::vector<std::pair<double, double>> poly)
{
    const size_t n = clip.size();
    for (size_t i = 0; i < n && !poly.empty(); ++i) {
        // Starts with the closing edge, from the last corner to the first, and then takes the
        // others in order.
        auto a = clip[(i + n - 1) % n], b = clip[i];
        // For the edge (0,0) to (100,0), the point (50,10) gives 100 * 10 = 1000, which is
        // positive because y grows downward.
        auto side = [&](std::pair<double, double> p) {
            return (b.first - a.first) * (p.second - a.second)
                - (b.second - a.second) * (p.first - a.first);
        }; // > 0 inside for clockwise-on-screen
        std::vector<std::pair<double, double>> out;
        for (size_t j = 0; j < poly.size(); ++j) {
            auto p = poly[j], q = poly[(j + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            // Both comparisons are strict, so a vertex on the line is kept once by the test above
            // and never produces a cut as well.
            if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
                // With sp = 30 and sq = -10, t is 30 / 40, so the cut lies three quarters of the
                // way from p to q.
                const double t = sp / (sp - sq);
                out.push_back(
                    {p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
            }
        }
        // Each clip edge trims what the previous one left, which gives the right overlap only for
        // a convex clip polygon.
        poly = out;
    }
    return poly;
}

TEST(ClipPolygonTest, AgreesWithADoublePrecisionReference)
{
    // The fixed seed repeats the same triangles on each run with a given standard library.
    // Coordinates reach 40 beyond the 0 to 100 range of the clips, which mixes inside, outside and
    // crossing triangles.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-40, 140);
    const std::vector<std::vector<std::pair<double, double>>> clips = {
        {{0, 0}, {100, 0}, {100, 80}, {0, 80}},
        {{50, 0}, {100, 50}, {50, 100}, {0, 50}},
        {{20, 5}, {90, 15}, {80, 95}, {10, 70}},
    };
    int compared = 0;
    for (const auto& corners : clips) {
        SoftClipPolygon clip = Clip(corners);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<PainterVertex> in;
            std::vector<std::pair<double, double>> dbl;
            // A random triangle, made clockwise on the screen.
            for (int i = 0; i < 3; ++i)
                in.push_back({coord(rng), coord(rng), 0});
            // Positive means clockwise with y downward: (0,0), (10,0), (0,10) gives 100. Zero
            // means the points lie on one line, and a negative triangle is turned round by
            // swapping two corners.
            const double cross = double(in[1].x - in[0].x) * (in[2].y - in[0].y)
                - double(in[1].y - in[0].y) * (in[2].x - in[0].x);
            if (cross == 0)
                continue;
            if (cross < 0)
                std::swap(in[1], in[2]);
            for (auto& p : in)
                dbl.push_back({double(p.x), double(p.y)});
            auto ref = Reference(corners, dbl);
            // Drop near-duplicates the fixed-point clipper merges; skip near-degenerate results.
            std::vector<std::pair<double, double>> cleaned;
            for (auto& p : ref)
                if (cleaned.empty()
                    || std::hypot(p.first - cleaned.back().first, p.second - cleaned.back().second)
                        > 1e-9)
                    cleaned.push_back(p);
            // The loop above compares only with the previously kept point, so the last point still
            // has to be compared with the first across the ring's seam.
            if (cleaned.size() > 1
                && std::hypot(cleaned[0].first - cleaned.back().first,
                       cleaned[0].second - cleaned.back().second)
                    < 1e-9)
                cleaned.pop_back();
            bool close = false;
            // Looks at all pairs, not just neighbours. When two vertices are closer than 0.05,
            // rounding decides whether they merge, so the vertex counts could not be compared
            // fairly.
            for (size_t i = 0; i < cleaned.size(); ++i)
                for (size_t j = i + 1; j < cleaned.size(); ++j)
                    close |= std::hypot(cleaned[i].first - cleaned[j].first,
                                 cleaned[i].second - cleaned[j].second)
                        < 0.05;
            if (close)
                continue;
            Out out = ClipRun(clip, in);
            // An edge through a clip corner leaves a vertex pair a few units apart in 16.16.
            for (size_t i = 0; i < out.v.size(); ++i)
                for (size_t j = i + 1; j < out.v.size(); ++j)
                    close |= std::hypot((out.v[i].x - out.v[j].x) / 65536.0,
                                 (out.v[i].y - out.v[j].y) / 65536.0)
                        < 0.05;
            if (close)
                continue;
            if (cleaned.size() < 3) {
                EXPECT_EQ(out.result, -1);
                continue;
            }
            ASSERT_EQ(out.result, 0) << trial;
            std::string dump;
            for (auto& p : in)
                dump += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
            dump += "| ";
            for (auto& p : out.v)
                dump += std::to_string(p.x / 65536.0) + "," + std::to_string(p.y / 65536.0) + " ";
            dump += "| ";
            for (auto& p : cleaned)
                dump += std::to_string(p.first) + "," + std::to_string(p.second) + " ";
            ASSERT_EQ(out.v.size(), cleaned.size()) << trial << " " << dump;
            // Same ring up to a rotation.
            size_t start = 0;
            double best = 1e9;
            // The rings run the same way but may begin at different vertices, so the reference
            // vertex nearest to the first output vertex becomes the common start. Vertices at
            // least 0.05 apart cannot be confused within the 0.01 tolerance used below.
            for (size_t s = 0; s < cleaned.size(); ++s) {
                const double d = std::hypot(out.v[0].x / 65536.0 - cleaned[s].first,
                    out.v[0].y / 65536.0 - cleaned[s].second);
                if (d < best)
                    best = d, start = s;
            }
            for (size_t i = 0; i < cleaned.size(); ++i) {
                const auto& r = cleaned[(start + i) % cleaned.size()];
                EXPECT_NEAR(out.v[i].x / 65536.0, r.first, 0.01) << trial;
                EXPECT_NEAR(out.v[i].y / 65536.0, r.second, 0.01) << trial;
            }
            ++compared;
        }
    }
    // Guards against the skips above emptying the test: more than 300 of the 900 triangles must
    // have gone through the full vertex comparison.
    EXPECT_GT(compared, 300);
}

// The painters with the real clipper: a polygon partly outside is filled up to the clip and
// stroked only along its own edges.
TEST(PainterClipTest, PartlyOutsidePolygonStrokesOnlyItsOwnEdges)
{
    using namespace paintertest;
    for (int bits : {32, 24, 16, 8}) {
        paintertest::Surface s(bits, 24, 16);
        SyntheticEnvironment env(bits);
        CurrentPortCache.colorEnvironment = &env;
        SoftClipPolygon clip = Rect(0, 0, 12, 16);
        const PainterVertex square[4] = {{2, 2, 0}, {20, 2, 0}, {20, 12, 0}, {2, 12, 0}};
        const RGB16 fill = Colour(200, 100, 50), frame = Colour(20, 40, 60);
        PlainPainter plain = bits == 32 ? FillPolygon32
            : bits == 24                ? FillPolygon24
            : bits == 16                ? FillPolygon16
                                        : FillPolygon8;
        EXPECT_EQ(plain(nullptr, square, 4, &fill, &frame, &clip, kPaintFill | kPaintStroke, 0), 1);
        // The fill is read back from a pixel well inside the square instead of being computed,
        // because its stored value depends on the depth.
        const uint32_t f = s.Get(5, 5);
        EXPECT_NE(f, s.BackgroundPixel());
        EXPECT_EQ(s.Get(11, 5), f) << bits; // along the clip boundary: fill, no stroke
        EXPECT_NE(s.Get(2, 5), f) << bits; // own left edge stroked
        // The clip's right edge at 12 is exclusive: column 11 is the last one painted, and from 12
        // on the background must be untouched although the square reaches 20.
        for (int y = 0; y < 16; ++y)
            for (int x = 12; x < 24; ++x)
                ASSERT_EQ(s.Get(x, y), s.BackgroundPixel()) << bits;
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

} // namespace
