// The design views' projection: the orientation tables both ways, rounding, angles, direction
// classes, visibility of rectangles and the normalising of drawn outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editors/DesignViewState.h"
#include "tests/model/ModelTestSupport.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"

namespace {

// Each orientation goes through both transform directions, so the world-to-view and view-to-world
// tables must be inverses. The coordinates differ in size and one is negative, so a swapped axis
// or a lost sign shows up.
TEST(DesignViewStateTest, WorldToViewAndBackReturnsThePoint)
{
    DesignViewState v;
    const FixedPoint3 p = {F(3), F(-5), F(7)};
    for (int o = 1; o <= 8; o++) {
        SCOPED_TRACE(o);
        v.SetOrientation(o);
        const FixedPoint3 s = v.TransformPoint(kWorldToView, p.x, p.y, p.z);
        const FixedPoint3 back = v.TransformPoint(kViewToWorld, s.x, s.y, s.z);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
        // Orientation 7 drops depth, so z comes back as 0 there; orientation 8 keeps it.
        EXPECT_EQ(back.z, o == 7 ? 0 : p.z);
    }
    // The table itself, one orientation per row: (x, y, z) = (3, -5, 7) seen from each side.
    const FixedPoint3 want[6] = {{F(3), F(-5), F(7)}, {F(-3), F(-5), F(-7)}, {F(3), F(7), F(5)},
        {F(-3), F(7), F(-5)}, {F(-5), F(7), F(3)}, {F(5), F(7), F(-3)}};
    // Row 3, for example, is (x, z, -y): (3, -5, 7) becomes (3, 7, 5).
    for (int o = 1; o <= 6; o++) {
        v.SetOrientation(o);
        EXPECT_EQ(v.TransformPoint(kWorldToView, p.x, p.y, p.z), want[o - 1]) << o;
        // The 16-bit form agrees on whole numbers.
        uint32_t xy = 0;
        int16_t z = 0;
        // The packed form holds x in the low 16 bits and y in the high 16, so -5 travels as
        // 0xFFFB; z is passed separately.
        v.TransformShortPoint(
            kWorldToView, uint32_t(uint16_t(3)) | (uint32_t(uint16_t(-5)) << 16), 7, &xy, &z);
        // The cast to int16_t restores the sign of the unpacked half, and the shift by 16 drops
        // the fraction bits of the fixed-point value.
        EXPECT_EQ(int16_t(xy & 0xFFFF), want[o - 1].x >> 16) << o;
        EXPECT_EQ(int16_t(xy >> 16), want[o - 1].y >> 16) << o;
        EXPECT_EQ(z, want[o - 1].z >> 16) << o;
    }
    // An orientation outside the table, or a direction that is neither of the two named ones,
    // yields the zero point.
    v.SetOrientation(9);
    EXPECT_EQ(v.TransformPoint(kWorldToView, p.x, p.y, p.z), (FixedPoint3{0, 0, 0}));
    v.SetOrientation(1);
    EXPECT_EQ(v.TransformPoint(TransformDirection(2), p.x, p.y, p.z), (FixedPoint3{0, 0, 0}));
}

TEST(DesignViewStateTest, PixelsRoundHalfAwayFromZeroWithYDown)
{
    DesignViewState v;
    v.SetOrientation(1);
    // At scale 2 the world rectangle, 50 wide and 40 high, fills the 100 by 80 pixel one. World y
    // grows upwards, so its top of 40 lands at pixel -80.
    v.Setup({0, 0, 100, 80}, {0, 40, 50, 0}, 0, -80, F(2), 8);
    // 1.25 * 2 = 2.5 rounds to 3, and y is then negated; below, -2.5 rounds to -3.
    EXPECT_EQ(v.ProjectToPixels(F(1.25), F(1.25), 0), (IntPoint{3, -3}));
    EXPECT_EQ(v.ProjectToPixels(F(-1.25), F(10), 0), (IntPoint{-3, -20}));
    // The hit rectangle reaches 5 pixels beyond the pane: 0 - 5 and 80 + 5.
    EXPECT_EQ(v.GetHitRect().left, -5);
    EXPECT_EQ(v.GetHitRect().bottom, 85);
    EXPECT_EQ(v.GetVisiblePixels().top, -80);
    EXPECT_EQ(v.GetOrigin(), (IntPoint{0, -80}));
    int32_t s[4];
    // Unlike ProjectToPixels, this keeps the sign of y and rounds halves upwards, so -2.5 gives
    // -2.
    v.ScaleVector(F(1.25), F(-1.25), F(0.5), s);
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(s[1], -2); // half up
    EXPECT_EQ(s[2], 1);
}

TEST(DesignViewStateTest, AnglesAndDirections)
{
    DesignViewState v;
    v.SetOrientation(1);
    EXPECT_EQ(v.DepthAngleDegrees(0, 0, F(M_PI / 2)), 90);
    // Negative angles wrap into the positive range: -90 becomes 270.
    EXPECT_EQ(v.DepthAngleDegrees(0, 0, F(-M_PI / 2)), 270);
    EXPECT_EQ(v.DepthAngleDegrees(0, 0, 0), 0);
    struct Case {
        int16_t x, y, z;
        int want;
    };
    // With no sideways part, a depth of 5 is still too small to count and 6 is enough. A sideways
    // part changes the class from 5 to 9, or from 4 to 8.
    const Case cases[] = {{0, 0, 5, 2}, {0, 0, 6, 5}, {1, 0, 6, 9}, {0, 0, -200, 4}, {3, 0, -9, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(v.ClassifyDirection(c.x, c.y, c.z), c.want) << c.x << "," << c.y << "," << c.z;
    v.SetOrientation(3);
    // Orientation 3 has depth -y, so a world y of -256 is a positive depth, class 5.
    EXPECT_EQ(v.ClassifyDirection(0, -256, 0), 5);
    EXPECT_EQ(v.ClassifyDirection(0, 256, 0), 4);
    EXPECT_EQ(v.GetDepthAxis(), 2);
    EXPECT_EQ(v.MapOrientation(1), 6);
    EXPECT_EQ(v.MapOrientation(2), 2);
    EXPECT_EQ(v.MapOrientation(3), 3);
    // This agrees with the mapping of 1 to 6 above: orientation 6 has depth -x, which is -1 here.
    EXPECT_EQ(v.MapDepth(F(1), F(2), F(3), 1), F(-1));
    v.SetOrientation(8);
    EXPECT_EQ(v.GetSurfaceSide(), 2);
    EXPECT_EQ(v.MapOrientation(1), 0);
    // Choosing side 0 also changes the orientation from 8 to 7, which the next two checks rely on.
    EXPECT_EQ(v.SetSurfaceSide(0), 0);
    EXPECT_EQ(v.GetOrientation(), 7);
    EXPECT_EQ(v.MapSurfacePoint(F(2), F(3)), (FixedPoint2{F(-2), F(3)}));
}

// The axis a view looks along: z for the top and bottom views and for both sides of the surface
// editor (a surface lies in its own x-y plane), y for front and back, x for the side views.
TEST(DesignViewStateTest, EachOrientationLooksAlongItsDepthAxis)
{
    struct Case {
        int orientation;
        int axis;
    };
    // 0 and 9 lie just outside the valid orientations and report axis 0, meaning none.
    const Case cases[] = {
        {0, 0}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 3}, {8, 3}, {9, 0}};
    DesignViewState v;
    for (const Case& c : cases) {
        v.SetOrientation(c.orientation);
        EXPECT_EQ(v.GetDepthAxis(), c.axis) << "orientation " << c.orientation;
    }
}

TEST(DesignViewStateTest, RectanglesTouchingTheVisibleEdgeAreVisible)
{
    DesignViewState v;
    v.SetOrientation(1);
    v.Setup({0, 0, 100, 80}, {0, 40, 50, 0}, 0, -80, F(2), 8);
    // The visible world area spans x 0 to 50 and y 0 to 40, edges included. This rectangle shares
    // only the edge x = 50, the next only the corner (0, 40), and the last two miss by one unit.
    EXPECT_TRUE(v.RectVisible({50, 10, 60, 5}));
    EXPECT_TRUE(v.RectVisible({-10, 45, 0, 40}));
    EXPECT_FALSE(v.RectVisible({51, 10, 60, 5}));
    EXPECT_FALSE(v.RectVisible({10, 50, 20, 41}));
}

TEST(DesignViewStateTest, ASquareDrawnAnywhereNormalisesAboutItsCentre)
{
    DesignViewState v;
    v.SetOrientation(1);
    DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    const FixedPoint2 pts[4] = {{F(10), F(20)}, {F(14), F(20)}, {F(14), F(24)}, {F(10), F(24)}};
    for (const FixedPoint2& p : pts)
        square->Append(&p);
    // The outline is rewritten in place relative to the returned centre: (10 + 14) / 2 = 12, so x
    // values 10 and 14 become -2 and 2.
    const FixedPoint3 centre = v.NormaliseOutline(square, 0, 0, 0, 0);
    EXPECT_EQ(centre, (FixedPoint3{F(12), F(22), 0}));
    Fixed lo = 0, hi = 0;
    for (int32_t i = 0; i < 4; i++) {
        FixedPoint2 p;
        square->GetItem(i, &p);
        lo = std::min({lo, p.x, p.y});
        hi = std::max({hi, p.x, p.y});
    }
    EXPECT_EQ(lo, F(-2));
    EXPECT_EQ(hi, F(2));
    // Drawn the other way round, it ends wound the same way.
    DynArray* other = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (int k = 3; k >= 0; k--)
        other->Append(&pts[k]);
    v.NormaliseOutline(other, 0, 0, 0, 0);
    // Only agreement between the two windings is checked, not which one is chosen.
    EXPECT_EQ(PolygonWinding(other), PolygonWinding(square));
    square->Destroy();
    other->Destroy();
}

} // namespace
