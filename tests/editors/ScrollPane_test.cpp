// The scroll pane's mapping between world units and pixels, its limits and its zoom, on a pane
// without a window (the running editor's views drive it in ViewPane_test.cpp).
#include <gtest/gtest.h>

#include <cmath>

#include "editors/ScrollPane.h"

namespace {

constexpr Fixed ScrollF(double v) { return Fixed(v * 65536.0); }

TEST(ScrollPaneTest, WorldAndPixelsMeetAtZoomOne)
{
    ScrollPane pane;
    pane.SetScale(1.0);
    const ScrollPoint p = pane.WorldToScreen(ScrollF(10.5), ScrollF(3.5), 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, -3); // y up in the world, down on the screen; halves go up
    const FixedPoint2 w = pane.ScreenToWorld(11, -3, 1);
    EXPECT_EQ(w.x, ScrollF(11));
    EXPECT_EQ(w.y, ScrollF(3));
    // Far points stop at the pixel range, not where they would fall.
    EXPECT_EQ(pane.WorldToScreen(ScrollF(6000), 0, 1).x, 4800);
    EXPECT_EQ(pane.WorldToScreen(ScrollF(-6000), 0, 1).x, -4800);
    EXPECT_EQ(pane.WorldToScreen(0, ScrollF(6000), 1).y, -4800);
}

TEST(ScrollPaneTest, ScaleSetsZoomAndItsInverseWithEnoughPrecision)
{
    struct Case {
        double scale;
        Fixed zoom;
        Fixed inverse;
        int shift;
    };
    const Case cases[] = {
        {0.25, ScrollF(0.25), ScrollF(512), 7},
        {1.0, ScrollF(1), ScrollF(512), 9},
        {2.0, ScrollF(2), ScrollF(0.5 * 1024), 10},
        {0.5, ScrollF(0.5), ScrollF(512), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ScrollPane pane;
        pane.SetScale(c.scale);
        EXPECT_EQ(pane.GetZoom(), c.zoom);
        EXPECT_EQ(pane.GetInverseZoom(), c.inverse);
        EXPECT_EQ(pane.GetInverseShift(), c.shift);
        // And the two ways agree on whole pixels.
        const FixedPoint2 w = pane.ScreenToWorld(40, -24, 1);
        const ScrollPoint back = pane.WorldToScreen(w.x, w.y, 1);
        EXPECT_EQ(back.x, 40);
        EXPECT_EQ(back.y, -24);
    }
}

TEST(ScrollPaneTest, PixelLimitsFollowTheOriginAndStopAt4800)
{
    ScrollPane pane;
    pane.SetZoom(ScrollF(2), 0, ScrollF(256), 9);
    pane.SetScrollLimits(0, 0);
    EXPECT_EQ(pane.GetPixelLimits().left, -4800);
    EXPECT_EQ(pane.GetPixelLimits().right, 4800);
    EXPECT_EQ(pane.GetPixelLimits().top, -4800);
    EXPECT_EQ(pane.GetPixelLimits().bottom, 4800);
    // At a quarter the world's 9600 units are 2400 pixels: its edge comes into view.
    pane.SetZoom(ScrollF(0.25), 0, ScrollF(512), 7);
    pane.SetScrollLimits(ScrollF(100), ScrollF(-40));
    EXPECT_EQ(pane.GetOriginOffset().x, 25);
    EXPECT_EQ(pane.GetOriginOffset().y, 10);
    EXPECT_EQ(pane.GetPixelLimits().left, -2425);
    EXPECT_EQ(pane.GetPixelLimits().right, 2375);
    EXPECT_EQ(pane.GetPixelLimits().top, -2410);
    EXPECT_EQ(pane.GetPixelLimits().bottom, 2390);
}

// The origin's pixel offset rounds as the fixed-point multiply to whole numbers does: the
// product first to 16.16, then to a whole pixel. Products just below a half pixel therefore
// round up, where rounding the exact product would give 0.
TEST(ScrollPaneTest, OriginOffsetRoundsAsTheFixedPointMultiply)
{
    struct Case {
        Fixed zoom;
        Fixed origin;
        int32_t offset;
    };
    const Case cases[] = {
        {1, 0x7FFF8000, 1},
        {3, 0x2AAAA000, 1},
        {ScrollF(0.25), ScrollF(100), 25},
        {ScrollF(0.5), ScrollF(-3), -2}, // -1.5 rounds away from zero
        {1, 0x7FFF7000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        ScrollPane pane;
        pane.SetZoom(c.zoom, 0, ScrollF(512), 9);
        pane.SetScrollLimits(c.origin, -c.origin);
        EXPECT_EQ(pane.GetOriginOffset().x, c.offset);
        EXPECT_EQ(pane.GetOriginOffset().y, c.offset);
        EXPECT_EQ(pane.GetPixelLimits().right,
            std::min<int64_t>(FixMulToInt(c.zoom, kScrollWorldExtent) - c.offset, 4800));
    }
}

// A point beyond the world's 4800 units stands at the far edge, however far the multiply
// overflowed, and one inside stays where the multiply put it.
TEST(ScrollPaneTest, ProductsBeyondTheWorldStandAtItsEdge)
{
    ScrollPane pane;
    pane.SetZoom(ScrollF(16), 0, ScrollF(512), 9);
    pane.SetScrollLimits(0, 0);
    // 16 x 30000 overflows 16.16; the status word says so and the point is at the edge.
    EXPECT_EQ(pane.WorldToScreen(ScrollF(30000), 0, 0).x, 9600);
    EXPECT_EQ(pane.WorldToScreen(ScrollF(-30000), 0, 0).x, -9600);
    EXPECT_EQ(pane.WorldToScreen(0, ScrollF(-30000), 0).y, 9600);
    EXPECT_EQ(pane.WorldToScreen(ScrollF(301), 0, 0).x, 9600); // 4816 units is past 4800
    EXPECT_EQ(pane.WorldToScreen(ScrollF(299.5), 0, 0).x, 4792);
    EXPECT_EQ(pane.WorldToScreen(0, INT32_MIN, 0).y, 9600);
}

TEST(ScrollPaneTest, AZoomRecordThatDividesByNothingIsRefused)
{
    ScrollPane pane;
    pane.SetZoom(ScrollF(2), 0, ScrollF(256), 9);
    pane.SetZoom(0, 0, ScrollF(256), 9);
    pane.SetZoom(ScrollF(2), 0, 0, 9);
    pane.SetZoom(ScrollF(2), 0, ScrollF(256), 40);
    EXPECT_EQ(pane.GetZoom(), ScrollF(2));
    EXPECT_EQ(pane.GetInverseShift(), 9);
    pane.SetScale(0.0);
    pane.SetScale(-1.0);
    pane.SetScale(std::nan(""));
    EXPECT_EQ(pane.GetZoom(), ScrollF(2));
}

TEST(ScrollPaneTest, GridAlignmentCutsTowardsZero)
{
    const ScrollPoint a = ScrollPane::AlignToGrid(-7, 7, 5, 5);
    EXPECT_EQ(a.x, -5);
    EXPECT_EQ(a.y, 5);
    const ScrollPoint b = ScrollPane::AlignToGrid(13, -13, 4, 0); // no grid: as it was
    EXPECT_EQ(b.x, 12);
    EXPECT_EQ(b.y, -13);
}

TEST(ScrollPaneTest, DegreesToRadians)
{
    EXPECT_NEAR(FixDegToRad(ScrollF(180)), ScrollF(M_PI), 1);
    EXPECT_NEAR(FixDegToRad(ScrollF(90)), ScrollF(M_PI / 2), 1);
    EXPECT_NEAR(FixDegToRad(ScrollF(-45)), ScrollF(-M_PI / 4), 1);
}

TEST(ScrollPaneTest, ScrollBarPositionsMapBackToTheOrigin)
{
    for (const FixedPoint2 origin : {FixedPoint2{ScrollF(300), ScrollF(-120)},
             FixedPoint2{ScrollF(-4000), ScrollF(2500)}, FixedPoint2{ScrollF(4700), 0}}) {
        SCOPED_TRACE(origin.x);
        ScrollPane pane;
        pane.SetScale(1.0);
        pane.SetWorldOrigin(origin.x, origin.y);
        pane.ComputeScrollLimits();
        const ScrollPoint bars = pane.WorldToScrollPosition(origin.x, origin.y);
        EXPECT_LE(std::abs(bars.x), kScrollHalfRange);
        EXPECT_LE(std::abs(bars.y), kScrollHalfRange);
        const FixedPoint2 back = pane.ScrollPositionToWorld(bars.x, bars.y);
        // A scroll unit is a few world units at most: the origin comes back within one.
        EXPECT_NEAR(back.x, origin.x, ScrollF(2));
        EXPECT_NEAR(back.y, origin.y, ScrollF(2));
    }
}

// Line and page steps are forward steps whatever side of the origin the view stands on.
TEST(ScrollPaneTest, ScrollStepsAreForwardOnEitherSideOfTheOrigin)
{
    for (const FixedPoint2 origin : {FixedPoint2{ScrollF(300), ScrollF(-120)},
             FixedPoint2{ScrollF(-300), ScrollF(120)}, FixedPoint2{0, 0}}) {
        SCOPED_TRACE(origin.x);
        ScrollPane pane;
        pane.SetScale(1.0);
        pane.SetWorldOrigin(origin.x, origin.y);
        pane.ComputeScrollLimits();
        pane.HScrollAttached();
        pane.VScrollAttached();
        EXPECT_GT(pane.GetLineStepH(), 0);
        EXPECT_GT(pane.GetLineStepV(), 0);
    }
}

} // namespace

// A pixel becomes world units as inverse zoom x pixel >> shift on the magnitudes, the fraction
// dropped toward zero on both sides of the origin: 1.5 x 3 / 8 is 0.5625 either way.
TEST(ScrollPaneTest, PixelsBecomeWorldUnitsCutTowardZero)
{
    ScrollPane pane;
    pane.SetZoom(ScrollF(1), 0, 0x18000, 3);
    struct Case {
        int32_t px, py;
        Fixed x, y;
    };
    const Case cases[] = {
        {3, -3, 0x9000, 0x9000},
        {-3, 3, -0x9000, -0x9000},
        {1, 1, 0x3000, -0x3000},
        {-7, 0, -0x15000, 0},
        // A pixel beyond 16 bits is taken by its low 16 bits.
        {65536 + 5, -(65536 + 5), 0xF000, 0xF000},
    };
    for (const Case& c : cases) {
        const FixedPoint2 w = pane.ScreenToWorld(c.px, c.py, 0);
        EXPECT_EQ(w.x, c.x) << c.px;
        EXPECT_EQ(w.y, c.y) << c.py;
    }
}
