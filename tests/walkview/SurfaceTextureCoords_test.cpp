/*
 * Checks the texture coordinates worked out for surface outlines, in 16.16 fixed point. Each test
 * builds a point list, passes it with an image rectangle and a TextureScale, and reads the
 * resulting list back through At. Flat outlines go in without a plane; 3D points need a
 * TexturePlane, whose normal picks the two axes that become u and v. The output pointer starts
 * null and is filled by the call, and the test destroys both lists at the end.
 */
#include "walkview/SurfaceTextureCoords.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/TextureEntry.h"
#include "platform/Transform.h"
#include "tests/model/ModelTestSupport.h"
#include "walkview/PolygonClip.h"

namespace {

DynArray* Square2D(double size)
{
    return OutlineList({{0, 0}, {size, 0}, {size, size}, {0, size}});
}

// The caller owns the list and must destroy it. The item size marks the points as 3D, which is
// what the function under test goes by when it is given no plane.
DynArray* Points3D(std::initializer_list<std::array<double, 3>> pts)
{
    DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    for (auto& p : pts) {
        FixedPoint3 f = {F(p[0]), F(p[1]), F(p[2])};
        list->Append(&f);
    }
    return list;
}

TexCoord At(const DynArray* list, int i)
{
    // Zeroed first, so the result is defined even if GetItem leaves it alone.
    TexCoord t{};
    list->GetItem(i, &t);
    return t;
}

// Right and bottom are exclusive: the last texel is 63, which is why the expected values below are
// multiples of 63 and not of 64.
const IntRect kImage64 = {0, 0, 64, 64};

TEST(SurfaceTextureCoordsTest, FittedSquareRepeatsByItsRealSize)
{
    DynArray* pts = Square2D(10);
    DynArray* out = nullptr;
    TextureScale scale; // 10 pixels a foot, fit on
    scale.mode = kTextureMappingOwn;
    ASSERT_EQ(
        ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.3048, nullptr), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetCount(), 4);
    EXPECT_EQ(At(out, 0).u, 0);
    EXPECT_EQ(At(out, 0).v, 0);
    // A side of 10 units of 0.3048 m is 10 feet, or 100 pixels at 10 a foot. That is 100 / 64 =
    // 1.5625 repeats, and 1.5625 * 63 = 98.4375.
    EXPECT_NEAR(At(out, 2).u / 65536.0, 98.4375, 1.0 / 256);
    EXPECT_NEAR(At(out, 2).v / 65536.0, 98.4375, 1.0 / 256);
    EXPECT_NEAR(At(out, 1).u / 65536.0, 98.4375, 1.0 / 256);
    EXPECT_EQ(At(out, 1).v, 0);

    // Fit off, repeat 2: twice the image across.
    scale.fitU = scale.fitV = 0;
    scale.repeatU = scale.repeatV = F(2);
    ASSERT_EQ(
        ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.3048, nullptr), 0);
    // With fit off the size of the outline no longer matters: 2 repeats * 63 = 126.
    EXPECT_EQ(At(out, 2).u, F(126));
    EXPECT_EQ(At(out, 2).v, F(126));
    pts->Destroy();
    out->Destroy();
}

TEST(SurfaceTextureCoordsTest, ImageLeftEdgeAndZeroWidth)
{
    DynArray* pts = OutlineList({{5, 0}, {5, 4}, {5, 8}});
    DynArray* out = nullptr;
    TextureScale scale;
    scale.mode = 0;
    scale.fitU = scale.fitV = 0;
    const IntRect image = {16, 0, 48, 32};
    ASSERT_EQ(ComputeSurfaceTextureCoords(pts, &out, image, image, scale, 0.0254, nullptr), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(At(out, i).u, F(16)) << "no width in u: every u is the left edge";
    // The image is 32 texels high, so v runs from 0 to 31 over the outline's height of 8, and the
    // point at 4 lands halfway, on 15.5.
    EXPECT_EQ(At(out, 1).v, F(15.5));
    EXPECT_EQ(At(out, 2).v, F(31));
    pts->Destroy();
    out->Destroy();
}

TEST(SurfaceTextureCoordsTest, WrongPointKindIsRefused)
{
    DynArray* pts = Points3D({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    DynArray* out = nullptr;
    TextureScale scale;
    EXPECT_LT(
        ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.0254, nullptr), 0);
    pts->Destroy();
    // The refused call may or may not have made a list, so it is destroyed if there is one.
    if (out)
        out->Destroy();
}

// A floor in world-aligned mode: before normalisation u = x * 1.03228 - 0.95; afterwards the
// extent maps onto the image, anchored at the plane's origin offset.
TEST(SurfaceTextureCoordsTest, WorldAlignedFloorFollowsXAndY)
{
    Transform frame, object;
    TexturePlane plane;
    plane.surfaceFrame = &frame;
    plane.objectTransform = &object;
    plane.normal[2] = 256;
    DynArray* pts = Points3D({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}});
    DynArray* out = nullptr;
    TextureScale scale;
    scale.fitU = scale.fitV = 0;
    ASSERT_EQ(ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.0254, &plane), 0);
    // The factors are floats widened to double, so the expected values carry the same rounding as
    // float constants would.
    const double k = double(1.03228f), s = double(0.95f);
    const double rangeU = 20 * k, rangeV = 10 * k;
    // The offset s is taken off after scaling and is not part of the range, so u does not start at
    // 0. At x = 0 it is -0.95 / 20.6456 * 63, about -2.90, and at x = 20 about 60.10.
    auto expectU = [&](double x) { return (x * k - s) / rangeU * 63; };
    auto expectV = [&](double y) { return (y * k - s) / rangeV * 63; };
    const double xs[4] = {0, 20, 20, 0}, ys[4] = {0, 0, 10, 10};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(At(out, i).u / 65536.0, expectU(xs[i]), 0.01) << i;
        EXPECT_NEAR(At(out, i).v / 65536.0, expectV(ys[i]), 0.01) << i;
    }
    // Turning by 90 degrees swaps the axes; a zero scale counts as 1.
    plane.rotation = 90;
    plane.scaleX = 0.0;
    ASSERT_EQ(ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.0254, &plane), 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::isfinite(At(out, i).u / 65536.0));
        // u' = v, v' = -u.
        const double u1 = ys[i] * k - s, v1 = -xs[i] * k - s;
        // The ranges swap along with the axes: u is now divided by the range of y and v by that of
        // x. No scale appears here although scaleX is 0, so the zero has to act as 1.
        EXPECT_NEAR(At(out, i).u / 65536.0, u1 / rangeV * 63, 0.05) << i;
        EXPECT_NEAR(At(out, i).v / 65536.0, v1 / rangeU * 63, 0.05) << i;
    }
    pts->Destroy();
    out->Destroy();
}

TEST(SurfaceTextureCoordsTest, DominantAxisTies)
{
    // |Nx| = |Ny|: y wins (u from x, v from z); |Nx| = |Nz| > |Ny|: x wins (u from y, v from z).
    Transform frame;
    TexturePlane plane;
    plane.surfaceFrame = &frame;
    TextureScale scale;
    scale.mode = 1; // plane projection without the world-aligned adjustments
    scale.fitU = scale.fitV = 0;
    DynArray* pts = Points3D({{0, 0, 0}, {8, 4, 2}});
    DynArray* out = nullptr;
    // The opposite signs show that the sizes of the components are compared, not their signed
    // values.
    plane.normal[0] = 100;
    plane.normal[1] = -100;
    ASSERT_EQ(ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.0254, &plane), 0);
    // The second point is the far end of the extent on both chosen axes, so it lands on the last
    // texel, 63.
    EXPECT_EQ(At(out, 1).u, F(63)) << "u from x";
    EXPECT_EQ(At(out, 1).v, F(63)) << "v from z";
    plane.normal[1] = 0;
    plane.normal[2] = 100;
    ASSERT_EQ(ComputeSurfaceTextureCoords(pts, &out, kImage64, kImage64, scale, 0.0254, &plane), 0);
    EXPECT_EQ(At(out, 1).u, F(63)) << "u from y";
    EXPECT_EQ(At(out, 1).v, F(63));
    pts->Destroy();
    out->Destroy();
}

} // namespace
