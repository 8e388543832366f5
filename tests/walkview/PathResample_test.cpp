// Smoothing a recorded path: how many placements each run gets, where the chosen points land,
// the spline between them, angles across a whole turn, and paths that never move.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/DynArray.h"
#include "tests/model/ModelTestSupport.h"
#include "walkview/PathResample.h"

namespace {

struct Place {
    double x, y, z;
    double heading;
};

DynArray* MakePath(const std::vector<Place>& places)
{
    DynArray* list = NewPathList();
    for (const Place& p : places)
        EXPECT_EQ(AppendPathPoint(list, FixedPoint3{F(p.x), F(p.y), F(p.z)},
                      FixedPoint3{0, 0, F(p.heading)}),
            0);
    return list;
}

// Whole turns apart count as the same direction.
double TurnDistance(double a, double b)
{
    double d = std::fmod(a - b, 256.0);
    if (d < 0)
        d += 256.0;
    return std::min(d, 256.0 - d);
}

TEST(PathResampleTest, RunsGetTheirChosenPointsAndPlacementsByDistance)
{
    struct Case {
        const char* what;
        std::vector<Place> path;
        int32_t first, last, density;
        int32_t count; // of the new path, or -1 for none
        // Where each chosen point lands in the new path, and which point of the path it is.
        std::vector<std::pair<int32_t, int32_t>> chosen;
    } cases[] = {
        {"straight, two points: a = 5, four between", {{0, 0, 0, 0}, {10, 0, 0, 0}}, 0, 1, 2, 6,
            {{0, 0}, {5, 1}}},
        {"a corner: lengths 10, 10, 20 give 2, 2, 4 between",
            {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {10, 30, 0, 0}}, 0, 3, 2, 12,
            {{0, 0}, {3, 1}, {6, 2}, {11, 3}}},
        {"density 1 halves them", {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {10, 30, 0, 0}},
            0, 3, 1, 8, {{0, 0}, {2, 1}, {4, 2}, {7, 3}}},
        {"backwards, 5 to 2, ends with point 2",
            {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}},
            5, 2, 2, 4 + 3 * 2, {{0, 5}, {3, 4}, {6, 3}, {9, 2}}},
        {"a single point", {{1, 2, 3, 4}, {5, 6, 7, 8}}, 1, 1, 2, 1, {{0, 1}}},
        {"a path that never moves: no placements between", {{3, 3, 3, 9}, {3, 3, 3, 9}, {3, 3, 3, 9}},
            0, 2, 2, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"a standing pause between moves gets none",
            {{0, 0, 0, 0}, {0, 0, 0, 0}, {30, 0, 0, 0}}, 0, 2, 2, 3 + 6, {{0, 0}, {1, 1}, {8, 2}}},
        {"turning on the spot counts 1/256 turn as a unit", {{0, 0, 0, 250}, {0, 0, 0, 6}}, 0, 1, 2,
            6, {{0, 0}, {5, 1}}},
        {"a run longer than the path", {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}, 0, 3, 2, -1, {}},
        {"a run from past the end", {{0, 0, 0, 0}, {1, 0, 0, 0}}, 2, 0, 2, -1, {}},
    };
    for (const Case& c : cases) {
        DynArray* path = MakePath(c.path);
        DynArray* out = ResamplePath(path, c.first, c.last, c.density);
        if (c.count < 0) {
            EXPECT_EQ(out, nullptr) << c.what;
            DestroyPathList(path);
            continue;
        }
        ASSERT_NE(out, nullptr) << c.what;
        ASSERT_EQ(PathCount(out), c.count) << c.what;
        for (auto [at, source] : c.chosen) {
            EXPECT_NE(PathAt(out, at), PathAt(path, source)) << c.what << ": a new point";
            EXPECT_EQ(PathAt(out, at)->position, PathAt(path, source)->position) << c.what << at;
            EXPECT_EQ(PathAt(out, at)->orientation, PathAt(path, source)->orientation)
                << c.what << at;
        }
        // Every placement is a real one: nothing from a division by a zero length.
        for (int32_t i = 0; i < PathCount(out); i++) {
            const double x = PathAt(out, i)->position.x / 65536.0;
            EXPECT_TRUE(std::isfinite(x) && std::fabs(x) < 100) << c.what << " " << i;
        }
        // The path read is left as it was.
        EXPECT_EQ(PathCount(path), int32_t(c.path.size())) << c.what;
        DestroyPathList(out);
        DestroyPathList(path);
    }
}

// Two points 10 apart: phantoms at -5 and 15 bend the spline, so the four placements between
// lie at 1.76, 3.88, 6.12 and 8.24 rather than evenly.
TEST(PathResampleTest, PlacementsLieOnTheSpline)
{
    DynArray* path = MakePath({{0, 0, 0, 20}, {10, 0, 0, 20}});
    DynArray* out = ResamplePath(path, 0, 1, 2);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(PathCount(out), 6);
    const double xs[] = {0, 1.76, 3.88, 6.12, 8.24, 10};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(PathAt(out, i)->position.x, Fixed(xs[i] * 65536.0)) << i;
        EXPECT_EQ(PathAt(out, i)->position.y, 0) << i;
        EXPECT_EQ(PathAt(out, i)->orientation, (FixedPoint3{0, 0, F(20)})) << i;
    }
    DestroyPathList(out);
    DestroyPathList(path);

    // Round a corner the placements between leave the straight line, on the outside.
    path = MakePath({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {10, 30, 0, 0}});
    out = ResamplePath(path, 0, 3, 2);
    ASSERT_NE(out, nullptr);
    for (int i = 4; i <= 5; i++) {
        EXPECT_GT(PathAt(out, i)->position.x, F(10)) << i;
        EXPECT_GT(PathAt(out, i)->position.y, PathAt(out, i - 1)->position.y) << i;
    }
    DestroyPathList(out);
    DestroyPathList(path);
}

TEST(PathResampleTest, AnglesTakeTheShorterWayRound)
{
    // 250 and 6 are 12 apart, not 244.
    const FixedPoint3 here{0, 0, 0};
    EXPECT_DOUBLE_EQ(PathSegmentLength(here, {0, 0, F(250)}, here, {0, 0, F(6)}), 12.0);
    EXPECT_DOUBLE_EQ(PathSegmentLength({F(3), F(4), 0}, {F(250), 0, 0}, here, {F(6), 0, 0}), 13.0);
    EXPECT_DOUBLE_EQ(PathSegmentLength(here, {0, 0, F(512 + 10)}, here, {0, 0, F(-246)}), 0.0);

    // Between 250 and 6 the turn passes through 0, never near 128.
    DynArray* path = MakePath({{0, 0, 0, 250}, {0, 0, 0, 6}});
    DynArray* out = ResamplePath(path, 0, 1, 2);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(PathCount(out), 6);
    double last = 250;
    for (int32_t i = 1; i < 5; i++) {
        const double h = PathAt(out, i)->orientation.z / 65536.0;
        EXPECT_LE(TurnDistance(h, 0), 6.0) << i;
        // Each step forward, the short way.
        const double step = std::fmod(h - last + 512.0, 256.0);
        EXPECT_GT(step, 0.0) << i;
        EXPECT_LT(step, 12.0) << i;
        last = h;
    }
    DestroyPathList(out);
    DestroyPathList(path);

    struct Blend {
        double am, a0, a1, a2, t;
        double near;
    } blends[] = {
        {250, 250, 6, 6, 0.5, 0},
        {10, 20, 30, 40, 0.5, 25},
        {240, 250, 260, 270, 0.25, 252.5},
        {0, 0, 128 - 4, 128 - 4, 1.0, 124},
        {-20, -10, 0, 10, 0.5, 251},
    };
    for (const Blend& b : blends)
        EXPECT_NEAR(TurnDistance(CatmullRomAngle(b.am, b.a0, b.a1, b.a2, b.t), b.near), 0.0, 1e-9)
            << b.a0 << " to " << b.a1;
}

TEST(PathResampleTest, SplineAndPhantomNeighbours)
{
    // Through p0 at 0 and p1 at 1; straight for evenly spaced points.
    struct Value {
        double pm, p0, p1, p2, t, want;
    } values[] = {
        {-5, 0, 10, 15, 0.0, 0},
        {-5, 0, 10, 15, 1.0, 10},
        {-5, 0, 10, 15, 0.2, 1.76},
        {-5, 0, 10, 15, 0.8, 8.24},
        {0, 1, 2, 3, 0.3, 1.3},
        {4, 4, 4, 4, 0.7, 4},
        {0, 10, 10, 10, 1.0 / 3, 10.0 + 20.0 / 27},
    };
    for (const Value& v : values)
        EXPECT_NEAR(CatmullRomValue(v.pm, v.p0, v.p1, v.p2, v.t), v.want, 1e-9) << v.t;

    EXPECT_EQ(ExtendPosition({0, F(2), F(-3)}, {F(10), F(1), F(-3)}),
        (FixedPoint3{F(-5), F(2.5), F(-3)}));
    EXPECT_EQ(ExtendOrientation({0, F(10), F(250)}, {0, F(20), F(240)}),
        (FixedPoint3{0, 0, F(260)}));
}

} // namespace
