// Surface polygons texture-mapped into an offscreen, checked texel by texel against the exact
// mapping worked out in the test.
#include <gtest/gtest.h>

#include <cmath>

#include "WalkTestSupport.h"
#include "platform/Polygon2D.h"
#include "walkview/Observer.h"
#include "walkview/ObserverView.h"

namespace {

constexpr int kW = 96, kH = 96, kTex = 16;

// Texel (u, v) carries u in red and v in blue, so a drawn pixel tells which texel it shows.
RGB16 Marked(int u, int v) { return Rgb8(uint8_t(u * 16), 0x80, uint8_t(v * 16)); }
int TexelU(const RGB16& c) { return ((c.red >> 8) + 8) / 16; }
int TexelV(const RGB16& c) { return ((c.blue >> 8) + 8) / 16; }

// The exact texture coordinate of the test's affine mapping at a point of the screen.
struct Mapping {
    double u0 = 0.37, v0 = 5.21, ux = 0.23, uy = 0.061, vx = -0.047, vy = 0.19;
    double U(double x, double y) const { return u0 + ux * (x - 10) + uy * (y - 20); }
    double V(double x, double y) const { return v0 + vx * (x - 10) + vy * (y - 20); }
};

struct Lists {
    DynArray* coords = DynArray::Create(0, sizeof(TexCoord), 4);
    DynArray* points = DynArray::Create(0, sizeof(DevicePoint), 4);
    DynArray* records = DynArray::Create(0, sizeof(ProjectedVertex), 4);
    ~Lists()
    {
        coords->Destroy();
        points->Destroy();
        records->Destroy();
    }
    void Add(int x, int y, const Mapping& m)
    {
        const DevicePoint p = {x, y};
        const TexCoord t
            = {Fixed(std::lround(m.U(x, y) * 65536)), Fixed(std::lround(m.V(x, y) * 65536))};
        // Every corner at one depth: the mapping stays affine.
        const ProjectedVertex r = {0, 0, 100, 0x40000, 0, 0};
        points->Append(&p);
        coords->Append(&t);
        records->Append(&r);
    }
};

class SurfaceTextureTest : public WalkFixture {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        UseWalkDisplay(32);
        dest = NewOffscreen(kW, kH, 32);
        // Clip polygons are software outlines while the painters draw into this offscreen.
        WindowOffscreen = dest;
        SetFlashGraphicsEnabled(1);
        texture = MakeTexture(kTex, kTex, Marked);
        clip = Polygon2D::New();
    }
    void TearDown() override
    {
        clip->Destroy();
        SetFlashGraphicsEnabled(0);
        WindowOffscreen = nullptr;
        FreeTexture(texture);
        dest->Dispose();
        WalkFixture::TearDown();
    }
    void Clear()
    {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                dest->SetPixel(x, y, RGB16{0, 0xFFFF, 0});
    }
    bool Drawn(int x, int y) { return dest->GetPixel(x, y).green >> 8 != 0xFF; }
    // The rectangle from (10, 20) to (74, 84), clockwise on the screen.
    int DrawRectangle(const Mapping& m, int mirror, int32_t shade)
    {
        Clear();
        Lists l;
        l.Add(10, 20, m);
        l.Add(74, 20, m);
        l.Add(74, 84, m);
        l.Add(10, 84, m);
        return DrawSurfaceTexturePolygon(
            dest, l.coords, l.points, l.records, clip, texture, mirror, shade);
    }

    K_Offscreen* dest = nullptr;
    TextureEntry* texture = nullptr;
    Polygon2D* clip = nullptr;
};

// Spans start on the left edge and round to the nearest texel; rows are sampled at their centre.
int Expected(double t) { return int(std::floor(t + 0.5)) & (kTex - 1); }
bool NearBoundary(double t) { return std::fabs(t + 0.5 - std::floor(t + 0.5) - 0.5) > 0.49; }

TEST_F(SurfaceTextureTest, EveryPixelShowsTheTexelOfTheExactMapping)
{
    const Mapping m;
    struct Case {
        const char* what;
        int mirror;
    } cases[] = {{"as mapped", 0}, {"mirrored along u", 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(DrawRectangle(m, c.mirror, 0), 0) << c.what;
        int checked = 0;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const bool inside = x >= 10 && x < 74 && y >= 20 && y < 84;
                ASSERT_EQ(Drawn(x, y), inside) << c.what << " at " << x << "," << y;
                if (!inside)
                    continue;
                double u = m.U(x, y + 0.5);
                const double v = m.V(x, y + 0.5);
                if (c.mirror)
                    u = (kTex - 1) - u;
                if (NearBoundary(u) || NearBoundary(v))
                    continue;
                const RGB16 p = dest->GetPixel(x, y);
                ASSERT_EQ(TexelU(p), Expected(u)) << c.what << " at " << x << "," << y;
                ASSERT_EQ(TexelV(p), Expected(v)) << c.what << " at " << x << "," << y;
                checked++;
            }
        EXPECT_GT(checked, 64 * 64 * 9 / 10) << c.what;
    }
}

TEST_F(SurfaceTextureTest, ClipPolygonBoundsTheDrawing)
{
    Polygon2D* all = Polygon2D::New();
    Polygon2D* narrow = all->IntersectRect({30, 0, 50, kH});
    ASSERT_NE(narrow, nullptr);
    Clear();
    Lists l;
    const Mapping m;
    for (auto [x, y] : {std::pair{10, 20}, {74, 20}, {74, 84}, {10, 84}})
        l.Add(x, y, m);
    EXPECT_EQ(
        DrawSurfaceTexturePolygon(dest, l.coords, l.points, l.records, narrow, texture, 0, 0), 0);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            ASSERT_EQ(Drawn(x, y), x >= 30 && x < 50 && y >= 20 && y < 84) << x << "," << y;
    narrow->Destroy();
    all->Destroy();
}

TEST_F(SurfaceTextureTest, ShadeDarkensOnlyLitTextures)
{
    const Mapping m;
    ASSERT_EQ(DrawRectangle(m, 0, 0), 0);
    const RGB16 bright = dest->GetPixel(40, 50);
    ASSERT_EQ(DrawRectangle(m, 0, 200), 0);
    const RGB16 dark = dest->GetPixel(40, 50);
    EXPECT_LT(dark.red, bright.red);
    EXPECT_LT(dark.blue, bright.blue);
    texture->flags[1] = 0; // not lit: the shade is not applied
    ASSERT_EQ(DrawRectangle(m, 0, 200), 0);
    const RGB16 unlit = dest->GetPixel(40, 50);
    EXPECT_EQ(unlit.red, bright.red);
    EXPECT_EQ(unlit.blue, bright.blue);
}

TEST_F(SurfaceTextureTest, NothingToDrawAnswersWithoutTouchingPixels)
{
    Clear();
    Lists l;
    const Mapping m;
    l.Add(10, 20, m);
    l.Add(74, 20, m);
    // Two points, then a texture without a frame: nothing is drawn.
    EXPECT_EQ(
        DrawSurfaceTexturePolygon(dest, l.coords, l.points, l.records, clip, texture, 0, 0), 0);
    l.Add(74, 84, m);
    TextureEntry bare;
    EXPECT_EQ(DrawSurfaceTexturePolygon(dest, l.coords, l.points, l.records, clip, &bare, 0, 0), 0);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            ASSERT_FALSE(Drawn(x, y));
}

} // namespace
