// The trackball's integer rotation: its table, its elementary turns, orthonormalisation, drags
// inside the ball, on its rim and beyond it, and the angles in and out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editors/Trackball.h"

namespace {

// The length of a 2.14 row.
double TrackballRowLength(const Trackball& t, int row)
{
    const int32_t* m = t.matrix + 3 * row;
    return std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
}

bool TrackballIsIdentity(const Trackball& t)
{
    const int32_t identity[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    for (int i = 0; i < 9; i++)
        if (t.matrix[i] != identity[i])
            return false;
    return true;
}

TEST(Trackball, SineTableHoldsItsClampedPeaks)
{
    EXPECT_EQ(TrackballSineTable[0], 0);
    EXPECT_EQ(TrackballSineTable[128], 0);
    for (int i = 58; i <= 70; i++)
        EXPECT_EQ(TrackballSineTable[size_t(i)], 127) << i;
    EXPECT_EQ(TrackballSineTable[57], 126);
    for (int i = 189; i <= 195; i++)
        EXPECT_EQ(TrackballSineTable[size_t(i)], -128) << i;
    EXPECT_EQ(TrackballSineTable[32], 91); // 128 sin(pi / 4) = 90.5
}

TEST(Trackball, RotatePairAtZeroAndAQuarterTurn)
{
    int32_t p = 0x4000, q = 0x2000;
    RotatePair(&p, &q, 0);
    EXPECT_EQ(p, (0x4000 * 127) >> 7);
    EXPECT_EQ(q, (0x2000 * 127) >> 7);
    p = 0x4000, q = 0x2000;
    RotatePair(&p, &q, 0x1000);
    EXPECT_EQ(p, (127 * 0x2000) >> 7);
    EXPECT_EQ(q, (-127 * 0x4000) >> 7);
}

TEST(Trackball, InitIsTheIdentityAndOrthonormalizeKeepsIt)
{
    Trackball t;
    t.matrix[3] = 99;
    t.Init();
    EXPECT_TRUE(TrackballIsIdentity(t));
    EXPECT_EQ(t.GetAxes(), 7);
    t.Orthonormalize();
    EXPECT_TRUE(TrackballIsIdentity(t));
}

TEST(Trackball, OrthonormalizeMendsScaledSkewedAndZeroRows)
{
    Trackball t;
    const int32_t skewed[9] = {0x6000, 0x1000, 0, 0x2000, 0x3000, 0, 0, 0, 0};
    t.SetMatrix(skewed);
    t.Orthonormalize();
    EXPECT_NEAR(TrackballRowLength(t, 0), 16384, 3);
    EXPECT_NEAR(TrackballRowLength(t, 1), 16384, 3);
    EXPECT_NEAR(TrackballRowLength(t, 2), 16384, 6);
    const int32_t* m = t.matrix;
    EXPECT_NEAR(double(m[0]) * m[3] + double(m[1]) * m[4] + double(m[2]) * m[5], 0, 16384.0 * 4);
    // A zero row 0 becomes x.
    const int32_t zero[9] = {0, 0, 0, 0, 0x4000, 0, 0, 0, 0};
    t.SetMatrix(zero);
    t.Orthonormalize();
    EXPECT_EQ(t.matrix[0], 0x4000);
    EXPECT_EQ(t.matrix[8], 0x4000);
}

TEST(Trackball, DragFarOutsideChangesNothingAndAStillDragOnlyNormalises)
{
    Trackball t;
    const int32_t before[9] = {0x3000, 0x1000, 0, -0x1000, 0x3000, 0, 0, 0, 0x3000};
    t.SetMatrix(before);
    // More than twice the radius (50) away.
    t.Drag(101, 0, 7, 3, 50);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(t.matrix[i], before[i]);
    // No step: only Orthonormalize's work (the zero turns scale both rows alike, which the
    // normalisation takes back out).
    Trackball ref;
    ref.SetMatrix(before);
    ref.Orthonormalize();
    t.Drag(10, 10, 0, 0, 50);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(t.matrix[i], ref.matrix[i], 2) << i;
}

// Which column of the identity stays put tells the axis a drag turned about.
struct TrackballDragCase {
    const char* name;
    int32_t x, y, dx, dy;
    int fixedColumn; // 0 screen x (tilt), 1 depth (roll), 2 screen up (turn)
};

TEST(Trackball, DragsTurnAboutTheAxisTheirPlaceAndDirectionChoose)
{
    const TrackballDragCase cases[] = {
        {"across the centre turns", 0, 0, 8, 0, 2},
        {"down the centre tilts", 0, 0, 0, 8, 0},
        {"along the rim rolls", 75, 0, 0, 8, 1},
        {"along the top rim rolls", 0, -80, 8, 0, 1},
    };
    for (const TrackballDragCase& c : cases) {
        Trackball t;
        t.Drag(c.x, c.y, c.dx, c.dy, 50);
        const int32_t* m = t.matrix;
        EXPECT_FALSE(TrackballIsIdentity(t)) << c.name;
        for (int row = 0; row < 3; row++) {
            const int32_t want = row == c.fixedColumn ? 0x4000 : 0;
            EXPECT_NEAR(m[3 * row + c.fixedColumn], want, 4) << c.name << " row " << row;
        }
        for (int row = 0; row < 3; row++)
            EXPECT_NEAR(TrackballRowLength(t, row), 16384, 8) << c.name;
    }
}

TEST(Trackball, APermittedAxisAloneMoves)
{
    // A diagonal drag inside the ball turns and tilts; with turning alone permitted, the up
    // column stays.
    Trackball free, turnOnly;
    turnOnly.SetAxes(kTrackballTurn);
    free.Drag(5, 5, 9, 9, 50);
    turnOnly.Drag(5, 5, 9, 9, 50);
    EXPECT_GT(std::abs(free.matrix[5]), 100);
    EXPECT_NEAR(turnOnly.matrix[2], 0, 2);
    EXPECT_NEAR(turnOnly.matrix[5], 0, 2);
    EXPECT_GT(std::abs(turnOnly.matrix[1]), 100);
}

TEST(Trackball, AFastFlingStaysARotation)
{
    Trackball t;
    t.Drag(10, -5, 4000, -3000, 40);
    for (int row = 0; row < 3; row++)
        EXPECT_NEAR(TrackballRowLength(t, row), 16384, 8);
}

TEST(Trackball, AnglesComeBackWithinThePrecision)
{
    // Past the limit the turn and the roll share an axis: the turn is given as 0.
    {
        Trackball t;
        t.SetAngles(0.8, M_PI / 2 + 0.01, 0.3);
        t.matrix[2] = -0x4000;
        double a, b, g;
        t.GetAngles(&a, &b, &g);
        EXPECT_EQ(a, 0.0);
        EXPECT_NEAR(b, M_PI / 2, 1e-9);
    }
    const double cases[][3]
        = {{0.3, 0.2, 0.1}, {2.0, -0.7, 4.0}, {5.5, 1.2, 0.4}, {0, 0, 0}, {1.0, 1.5707963, 0.5}};
    for (const auto& c : cases) {
        Trackball t;
        t.SetAngles(c[0], c[1], c[2]);
        double a, b, g;
        t.GetAngles(&a, &b, &g);
        auto same = [](double x, double y) {
            double d = std::fmod(std::fabs(x - y), 2 * M_PI);
            return std::min(d, 2 * M_PI - d);
        };
        // Near a quarter turn the sine is flat: a unit of 2.14 moves the arcsine far more.
        const bool nearPole = std::fabs(std::fabs(c[1]) - M_PI / 2) < 1e-3;
        EXPECT_LT(same(b, c[1]), nearPole ? 2e-2 : 2e-3) << c[0] << " " << c[1] << " " << c[2];
        if (!nearPole) {
            EXPECT_LT(same(a, c[0]), 2e-3);
            EXPECT_LT(same(g, c[2]), 2e-3);
        }
        EXPECT_GE(a, 0.0);
        EXPECT_GE(b, 0.0);
        EXPECT_GE(g, 0.0);
    }
}

} // namespace
