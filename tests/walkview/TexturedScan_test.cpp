/*
 * Checks the scan converter that fills textured polygons, mostly by drawing into memory and
 * reading the pixels back. Scene supplies a 32-bit destination, a clip outline and a texture whose
 * texels store their own u and v, so a drawn pixel tells which texel it came from. Floor projects
 * a ground plane and can invert that projection exactly, and WorstError compares the two. Later
 * tests call the span set-up, the mip level choice and the slab limit directly. The render tables
 * must be initialised before drawing and freed afterwards, which Scene does in its constructor and
 * destructor.
 */
#include "walkview/TexturedScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/MemoryOffscreen.h"
#include "platform/ColorEnvironment.h"
#include "raster/SpanFormatChoice.h"
#include "walkview/DepthBuffer.h"
#include "walkview/RenderTables.h"

namespace {

// Conversion to Fixed cuts towards zero, so half a unit is added away from zero to round to
// nearest: 2/3 becomes 43691 and -2/3 becomes -43691.
constexpr Fixed Fx(double v) { return Fixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// Memory pixels of 32 bits (blue, green, red, 0).
class Offscreen32 : public MemoryOffscreen {
public:
    // The depth argument is ignored; storage is one plane of 32 bits with 4 bytes a pixel. The
    // width is kept to at least 1, so empty bounds still get a row.
    int Init(const RECT* b, int, const void*, int32_t) override
    {
        const int w = std::max(1, int(b->right - b->left));
        return InitStorage(b, 32, w, 4 * w, 1, 32);
    }
};

// The descriptor points at the texture inside the same object, so a copied Scene would still refer
// to the original's texture.
struct Scene {
    Offscreen32 dest;
    Offscreen32 texture;
    SoftClipPolygon clip;
    TextureDesc desc;
    int w, h;
    Scene(int width = 320, int height = 240) : w(width), h(height)
    {
        EXPECT_EQ(InitRenderTables(), 0);
        RECT db = {0, 0, w, h}, tb = {0, 0, 256, 256};
        EXPECT_EQ(dest.Init(&db, 32, nullptr, 0), 0);
        EXPECT_EQ(texture.Init(&tb, 32, nullptr, 0), 0);
        // Texel (u, v) holds u in blue, v in green and a marker in red.
        const PixelMap& tm = texture.GetPixelMap();
        // A side of 256 lets u and v each fill exactly one byte, so both can be read back without
        // loss.
        for (int v = 0; v < 256; v++)
            for (int u = 0; u < 256; u++)
                reinterpret_cast<uint32_t*>(tm.rowTable[v])[u] = uint32_t(u | v << 8 | 0x55 << 16);
        Clear();
        const FixedPoint2 corners[4] = {{0, 0}, {Fx(w), 0}, {Fx(w), Fx(h)}, {0, Fx(h)}};
        clip.SetOutline(corners, 4);
        desc.levels[0] = &texture;
    }
    ~Scene() { FreeRenderTables(); }
    void Clear()
    {
        const PixelMap& dm = dest.GetPixelMap();
        // White has 0xFFFF in its upper half where a texel has 0x0055, so an untouched pixel never
        // passes for a drawn one.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                reinterpret_cast<uint32_t*>(dm.rowTable[y])[x] = 0xFFFFFFFFu;
    }
    uint32_t At(int x, int y) const
    {
        return reinterpret_cast<const uint32_t*>(dest.GetPixelMap().rowTable[y])[x];
    }
    static bool Drawn(uint32_t p) { return (p >> 16) == 0x55; }
    int CountDrawn() const
    {
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                n += Drawn(At(x, y));
        return n;
    }
};

// A floor seen from just above it: camera at height hgt, focal length f, centre (cx, cy).
struct Floor {
    // With these values the far edge at 400 ahead falls on row 120 + 1600 / 400 = 124. The near
    // edge at 5 ahead falls on row 440, well below a port 240 high, so the polygon also needs
    // clipping.
    double f = 160, cx = 160, cy = 120, hgt = 10;
    double x0 = -50, x1 = 50, y0 = 5, y1 = 400;
    double U(double X) const { return (X - x0) * 255.0 / (x1 - x0); }
    double V(double Y) const { return (Y - y0) * 255.0 / (y1 - y0); }
    void Corner(double X, double Y, ClipVertex* p, TexCoord* t) const
    {
        p->x = Fx(cx + f * X / Y);
        p->y = Fx(cy + f * hgt / Y);
        // z is the focal length over the distance, in 16.16, so a greater z is nearer: 2097152 at
        // 5 ahead and 26214 at 400 ahead.
        p->z = int32_t(f * 65536.0 / Y);
        t->u = Fx(U(X));
        t->v = Fx(V(Y));
    }
    // The exact texture coordinates at a screen point (double precision).
    void Exact(double sx, double sy, double* u, double* v) const
    {
        // Solves Corner's equations backwards: row 152 is 32 below the horizon, so Y = 1600 / 32 =
        // 50. A point on the horizon, sy = cy, would divide by zero, and callers have to keep
        // below it.
        const double Y = f * hgt / (sy - cy);
        const double X = (sx - cx) * Y / f;
        *u = U(X);
        *v = V(Y);
    }
};

// Distance in texels from the drawn texel to the texels the pixel's square covers exactly.
double WorstError(const Scene& s, const Floor& fl, int* drawn)
{
    // The result is 0 when each drawn texel touches the area its pixel covers. Pixels that were
    // not drawn are passed over, so the caller must also look at the count in drawn; an empty
    // picture would otherwise score perfectly.
    double worst = 0;
    *drawn = 0;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            const uint32_t p = s.At(x, y);
            // Rows down to just below the horizon are left out, because Exact divides by the
            // distance from it.
            if (!Scene::Drawn(p) || y <= fl.cy + 1)
                continue;
            ++*drawn;
            // The four corners bound the range of u and v over the pixel, as both change steadily
            // along its sides.
            double umin = 1e9, umax = -1e9, vmin = 1e9, vmax = -1e9;
            for (double dy : {0.0, 1.0})
                for (double dx : {0.0, 1.0}) {
                    double u, v;
                    fl.Exact(x + dx, y + dy, &u, &v);
                    umin = std::min(umin, u), umax = std::max(umax, u);
                    vmin = std::min(vmin, v), vmax = std::max(vmax, v);
                }
            const double tu = p & 0xFF, tv = (p >> 8) & 0xFF;
            // Texel tu covers tu to tu + 1, and the error is the gap between that and the pixel's
            // range. For a range of 10.2 to 11.4, texel 13 is off by 13 - 11.4 = 1.6, while texel
            // 11 overlaps it and counts as 0.
            const double eu = std::max({0.0, umin - (tu + 1), tu - umax});
            const double ev = std::max({0.0, vmin - (tv + 1), tv - vmax});
            worst = std::max({worst, eu, ev});
        }
    return worst;
}

// The corners run far left, far right, near right, near left, which is clockwise on the screen;
// the other direction draws nothing. With flatDepth they share one z, so the mapping becomes
// linear across the polygon.
void DrawFloor(Scene& s, const Floor& fl, bool flatDepth)
{
    ClipVertex p[4];
    TexCoord t[4];
    fl.Corner(fl.x0, fl.y1, &p[0], &t[0]);
    fl.Corner(fl.x1, fl.y1, &p[1], &t[1]);
    fl.Corner(fl.x1, fl.y0, &p[2], &t[2]);
    fl.Corner(fl.x0, fl.y0, &p[3], &t[3]);
    if (flatDepth)
        for (ClipVertex& v : p)
            v.z = 0x10000;
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, p, 4, &s.clip, &s.desc), 0);
}

TEST(TexturedScanTest, GrazingFloorStaysCloseToThePerspectiveMapping)
{
    Scene s;
    Floor fl;
    DrawFloor(s, fl, false);
    int drawn = 0;
    const double split = WorstError(s, fl, &drawn);
    EXPECT_GT(drawn, 20000);
    // Every row of the floor is drawn from edge to edge.
    for (int y = int(fl.cy) + 6; y < s.h; y++) {
        // The floor's edges are worked out at the row's centre and drawn in by a pixel or two, so
        // rounding at the slanted sides does not matter. Row 126 gives Y = 1600 / 6.5, about 246,
        // edges at 127.5 and 192.5, and a check of columns 129 to 190.
        const double Y = fl.f * fl.hgt / (y + 0.5 - fl.cy);
        const double left = fl.cx + fl.f * fl.x0 / Y, right = fl.cx + fl.f * fl.x1 / Y;
        for (int x = std::max(0, int(left) + 2); x < std::min(s.w, int(right) - 1); x++)
            ASSERT_TRUE(Scene::Drawn(s.At(x, y))) << x << "," << y;
    }
    EXPECT_GT(g_splitFragments, 10);
    // The same polygon mapped linearly: the oracle must see the difference.
    s.Clear();
    DrawFloor(s, fl, true);
    int drawnFlat = 0;
    const double flat = WorstError(s, fl, &drawnFlat);
    EXPECT_GT(flat, 20.0);
    // Two texels is the most the split mapping may stray, against more than 20 for the linear one.
    EXPECT_LE(split, 2.0) << "flat mapping error " << flat;
    std::printf("grazing floor: worst texel error %.3f split, %.3f linear, %d fragments\n", split,
        flat, int(g_splitFragments));
    RecordProperty("split_error", std::to_string(split));
}

// Fragments share their crossing points: inside the polygon no pixel is left out. The wall's
// lines of constant depth are vertical, so it is cut into columns; the floor into slabs.
TEST(TexturedScanTest, FragmentsLeaveNoGaps)
{
    Scene s;
    const double f = 160, cx = 160, cy = 120;
    auto project
        = [&](double X, double Y, double Z, double u, double v, ClipVertex* p, TexCoord* t) {
              p->x = Fx(cx + f * X / Y);
              p->y = Fx(cy - f * Z / Y);
              p->z = int32_t(f * 65536.0 / Y);
              t->u = Fx(u);
              t->v = Fx(v);
          };
    ClipVertex p[4];
    TexCoord t[4];
    // A wall on the left at x = -30 from 5 to 400 ahead, 10 below to 60 above the eye.
    project(-30, 5, 60, 0, 0, &p[0], &t[0]);
    project(-30, 400, 60, 255, 0, &p[1], &t[1]);
    project(-30, 400, -10, 255, 255, &p[2], &t[2]);
    project(-30, 5, -10, 0, 255, &p[3], &t[3]);
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, p, 4, &s.clip, &s.desc), 0);
    EXPECT_GT(g_splitFragments, 3);
    const double xFar = cx + f * -30 / 400; // 148
    // Rows near the top and bottom of the port are left out of the check.
    for (int y = 20; y < 220; y++) {
        // Between the top edge (z = 60) and the bottom edge (z = -10), at column x.
        for (int x = 0; x < int(xFar) - 1; x++) {
            // Turns the projection round to find how far ahead the wall is at this column's
            // centre. Column 139 gives Y = -4800 / -20.5, about 234, so the wall spans rows 79.0
            // to 126.8. Rows 81 to 125 must be drawn, rows up to 77 and from 128 on must not, and
            // the rows between may go either way.
            const double Y = f * -30 / (x + 0.5 - cx);
            const double top = cy - f * 60 / Y, bottom = cy + f * 10 / Y;
            if (y > top + 1 && y < bottom - 1) {
                ASSERT_TRUE(Scene::Drawn(s.At(x, y))) << x << "," << y;
            }
            if (y < top - 1 || y > bottom + 1) {
                ASSERT_FALSE(Scene::Drawn(s.At(x, y))) << x << "," << y;
            }
        }
    }
}

TEST(TexturedScanTest, ScreenParallelSquareMapsExactly)
{
    Scene s;
    // Equal z at all corners makes the mapping linear, and 64 texels over 64 pixels make it one to
    // one, so the result can be compared exactly.
    ClipVertex p[4] = {{Fx(10), Fx(20), 5000}, {Fx(74), Fx(20), 5000}, {Fx(74), Fx(84), 5000},
        {Fx(10), Fx(84), 5000}};
    TexCoord t[4] = {{0, 0}, {Fx(64), 0}, {Fx(64), Fx(64)}, {0, Fx(64)}};
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, p, 4, &s.clip, &s.desc), 0);
    for (int y = 20; y < 84; y++)
        for (int x = 10; x < 74; x++)
            // u is taken at the span's left edge, v at the row's centre; both round to the
            // nearest texel.
            ASSERT_EQ(s.At(x, y), uint32_t((x - 10) | (y - 19) << 8 | 0x55 << 16)) << x << "," << y;
    // The fill takes in the left and top edges and leaves out the right and bottom ones, so
    // polygons that share an edge do not draw it twice.
    EXPECT_FALSE(Scene::Drawn(s.At(9, 50)));
    EXPECT_FALSE(Scene::Drawn(s.At(74, 50)));
    EXPECT_FALSE(Scene::Drawn(s.At(30, 19)));
    EXPECT_FALSE(Scene::Drawn(s.At(30, 84)));
}

// 8-bit destination and texture: the shade tables' palette maps, alternating per pixel and
// per row. Level 0 keeps every index; level 31 turns each into the palette's black.
TEST(TexturedScanTest, PaletteDestinationsShadeThroughTheMaps)
{
    // Nothing is drawn into this scene; it is here because its constructor and destructor set up
    // and free the render tables.
    Scene s;
    InitColorEnvironments();
    ASSERT_EQ(ShadeTables::Build(), 1);
    IndexedOffscreen dest, texture;
    RECT db = {0, 0, 40, 30}, tb = {0, 0, 16, 16};
    ASSERT_EQ(dest.Init(&db, 8, nullptr, 0), 0);
    ASSERT_EQ(texture.Init(&tb, 8, nullptr, 0), 0);
    // Each of the 256 texels holds a different index, so the square below runs the whole palette
    // through the maps.
    for (int v = 0; v < 16; v++)
        for (int u = 0; u < 16; u++)
            texture.GetPixelMap().rowTable[v][u] = uint8_t(v * 16 + u);
    TextureDesc d;
    d.levels[0] = &texture;
    SoftClipPolygon clip;
    const FixedPoint2 corners[4] = {{0, 0}, {Fx(40), 0}, {Fx(40), Fx(30)}, {0, Fx(30)}};
    clip.SetOutline(corners, 4);
    ClipVertex p[4]
        = {{Fx(4), Fx(4), 900}, {Fx(20), Fx(4), 900}, {Fx(20), Fx(20), 900}, {Fx(4), Fx(20), 900}};
    TexCoord t[4] = {{0, 0}, {Fx(16), 0}, {Fx(16), Fx(16)}, {0, Fx(16)}};
    for (int shade : {0, 255}) {
        // Filled again for each shade, so the pixels looked at outside the square are judged
        // afresh.
        for (int y = 0; y < 30; y++)
            std::memset(dest.GetPixelMap().rowTable[y], 0xEE, 40);
        d.shade = shade;
        EXPECT_EQ(ScanConvertTexturedPolygon(&dest, t, p, 4, &clip, &d), 0);
        const int level = shade >> 3 > 31 ? 31 : shade >> 3;
        for (int y = 4; y < 20; y++)
            for (int x = 4; x < 20; x++) {
                // v is sampled at the row's centre and rounds up, so row 4 shows texel row 1. Row
                // 19 reaches 16, which wraps round to texel row 0.
                const uint8_t texel = uint8_t(((y - 3) & 15) * 16 + (x - 4));
                // Maps 12 and 13 on rows of the first row's parity, 14 and 15 on the others;
                // A on the 1st, 3rd ... pixel of the span.
                const int slot = 12 + ((y - 4) & 1) * 2 + ((x - 4) & 1);
                const auto* map = static_cast<const uint8_t*>(ShadeDeviceRows[level][slot]);
                ASSERT_EQ(dest.GetPixelMap().rowTable[y][x], map[texel]) << x << "," << y;
                if (shade == 0) {
                    ASSERT_EQ(map[texel], texel);
                }
            }
        EXPECT_EQ(dest.GetPixelMap().rowTable[3][10], 0xEE);
        EXPECT_EQ(dest.GetPixelMap().rowTable[10][20], 0xEE);
    }
    ShadeTables::Free();
    ShutdownColorEnvironments();
}

// With a full depth buffer in frame, spans write their depth and a farther polygon drawn later
// stays behind; out of frame every test passes.
TEST(TexturedScanTest, SpansTestAndWriteTheFullDepthBuffer)
{
    Scene s;
    // The depth buffer's state is global. It is reset, tied to this destination and switched on
    // before it is prepared; the end of the test undoes this, so later tests draw without it.
    DepthBuffersReset();
    SetDepthRenderPort(&s.dest);
    SetDepthBufferCapability(1);
    ASSERT_EQ(PrepareDepthBuffers(&s.dest), 0);
    ClipVertex nearSq[4] = {{Fx(10), Fx(10), 5000}, {Fx(50), Fx(10), 5000}, {Fx(50), Fx(50), 5000},
        {Fx(10), Fx(50), 5000}};
    TexCoord t[4] = {{0, 0}, {Fx(40), 0}, {Fx(40), Fx(40)}, {0, Fx(40)}};
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, nearSq, 4, &s.clip, &s.desc), 0);
    EXPECT_EQ(DepthBuffer.rowTable[20][30], 5000u);
    // A pixel outside the square keeps 0, the farthest value there is, so whatever is drawn there
    // next passes the test.
    EXPECT_EQ(DepthBuffer.rowTable[5][30], 0u);
    ClipVertex farSq[4] = {{Fx(30), Fx(30), 4000}, {Fx(70), Fx(30), 4000}, {Fx(70), Fx(70), 4000},
        {Fx(30), Fx(70), 4000}};
    TexCoord t2[4]
        = {{Fx(100), Fx(100)}, {Fx(140), Fx(100)}, {Fx(140), Fx(140)}, {Fx(100), Fx(140)}};
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t2, farSq, 4, &s.clip, &s.desc), 0);
    // The squares overlap from 30 to 50. At (40, 40) the nearer one shows u = 40 - 10 = 30, where
    // the farther one would have left 100 + 10 = 110.
    EXPECT_EQ(s.At(40, 40) & 0xFF, 30u) << "the nearer square stays in front";
    EXPECT_EQ(s.At(60, 60) & 0xFF, 130u) << "the farther square shows where nothing is nearer";
    EXPECT_EQ(DepthBuffer.rowTable[60][60], 4000u);
    FinishDepthBuffers(&s.dest);
    SetDepthBufferCapability(0);
    SetDepthRenderPort(nullptr);
    FreeDepthBuffers(kFreeFullDepthBuffer);
}

TEST(TexturedScanTest, FlatDrawingClipsToThePort)
{
    Scene s;
    DynArray* pts = DynArray::Create(0, sizeof(DevicePoint), 4);
    DynArray* tcs = DynArray::Create(0, sizeof(TexCoord), 4);
    const DevicePoint corners[4] = {{300, 200}, {340, 200}, {340, 260}, {300, 260}};
    const TexCoord coords[4] = {{0, 0}, {Fx(40), 0}, {Fx(40), Fx(60)}, {0, Fx(60)}};
    for (int i = 0; i < 4; i++) {
        pts->Append(&corners[i]);
        tcs->Append(&coords[i]);
    }
    // Without a clip polygon the port itself is the limit. Of the columns from 300 to 340 and rows
    // from 200 to 260, 20 by 40 lie inside 320 by 240.
    EXPECT_EQ(DrawTexturedPolygon(&s.desc, &s.dest, tcs, pts, nullptr), 0);
    // The lists are locked during drawing, and each lock has to be released again before the call
    // returns.
    EXPECT_EQ(pts->GetLockCount(), 0);
    EXPECT_EQ(tcs->GetLockCount(), 0);
    EXPECT_EQ(s.CountDrawn(), 20 * 40) << "only the part inside the port";
    EXPECT_EQ(s.At(319, 239) & 0xFF, 19u);
    // A list of the wrong kind is refused without touching its lock.
    DynArray* wrong = DynArray::Create(4, 12, 4);
    EXPECT_EQ(DrawTexturedPolygon(&s.desc, &s.dest, tcs, wrong, nullptr), 0);
    EXPECT_EQ(wrong->GetLockCount(), 0);
    wrong->Destroy();
    pts->Destroy();
    tcs->Destroy();
}

TEST(TexturedScanTest, DegenerateAndCounterClockwiseDrawNothing)
{
    Scene s;
    TexCoord t[3] = {{0, 0}, {Fx(10), 0}, {0, Fx(10)}};
    // All three points lie on one row, so the polygon has no area. That is not an error and
    // returns 0.
    ClipVertex flat[3] = {{Fx(10), Fx(20), 100}, {Fx(50), Fx(20), 100}, {Fx(80), Fx(20), 100}};
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, flat, 3, &s.clip, &s.desc), 0);
    ClipVertex ccw[3] = {{Fx(10), Fx(20), 100}, {Fx(10), Fx(60), 100}, {Fx(60), Fx(20), 100}};
    ScanConvertTexturedPolygon(&s.dest, t, ccw, 3, &s.clip, &s.desc);
    // Counted before the last polygon, so it covers the flat and the counter-clockwise one.
    EXPECT_EQ(s.CountDrawn(), 0);
    ClipVertex outside[3]
        = {{Fx(-50), Fx(-50), 100}, {Fx(-10), Fx(-50), 100}, {Fx(-10), Fx(-10), 100}};
    // A polygon wholly outside the port answers 1, which sets it apart from one that is merely
    // empty.
    EXPECT_EQ(ScanConvertTexturedPolygon(&s.dest, t, outside, 3, &s.clip, &s.desc), 1);
}

TEST(TexturedScanTest, SetupFlipsShadesAndFormats)
{
    Scene s;
    TexCoord t[2] = {{Fx(10), Fx(3)}, {Fx(0), Fx(255)}};
    TextureDesc d;
    d.levels[0] = &s.texture;
    d.flipH = 1;
    SpanSetup out{};
    SetupTextureSpans(&d, &s.dest, &s.texture, t, 2, &out);
    // The coordinates are changed in place and mirrored about the last texel: 255 - 10 = 245.
    EXPECT_EQ(t[0].u, Fx(245));
    EXPECT_EQ(t[0].v, Fx(3));
    EXPECT_EQ(out.format, SpanFormat32From32);
    EXPECT_EQ(out.destKind, 15);
    EXPECT_EQ(out.keyColor, 0x00FFFFFFu);
    EXPECT_EQ(out.fill, SpanFillTable[SpanFillIndex(SpanPowerOfTwo, SpanFormat32From32)]);
    // Swap with both flips: v mirrored, u untouched after the swap.
    TexCoord q[1] = {{Fx(10), Fx(3)}};
    // flipH is still set from above. The swap comes first and turns (10, 3) into (3, 10);
    // mirroring v then gives 255 - 10 = 245.
    d.swapAxes = 1;
    d.flipV = 1;
    SetupTextureSpans(&d, &s.dest, &s.texture, q, 1, &out);
    EXPECT_EQ(q[0].u, Fx(3));
    EXPECT_EQ(q[0].v, Fx(245));
    // The level is the shade divided by 8 and held at 31: 8 gives 1, while 1000 would give 125 and
    // is cut to 31. A count of 0 is passed below, as the coordinates no longer matter.
    const int shades[][2] = {{0, 0}, {7, 0}, {8, 1}, {255, 31}, {1000, 31}};
    for (auto& c : shades) {
        d.shade = c[0];
        SetupTextureSpans(&d, &s.dest, &s.texture, q, 0, &out);
        EXPECT_EQ(out.shadeLevel, c[1]) << c[0];
    }
}

// Memory pixels of any layout: `planes` planes of `bits` bits each (0 bits: a depth-0 port).
class LayoutOffscreen : public MemoryOffscreen {
public:
    LayoutOffscreen(int planes, int bits) : planes_(planes), bits_(bits) {}
    int Init(const RECT* b, int, const void*, int32_t) override
    {
        const int w = std::max(1, int(b->right - b->left));
        // Rounds up to whole bytes: 16 pixels of 1 bit take 2 bytes. A 0-bit port still gets 1
        // byte, so its storage is not empty.
        const int rowBytes = std::max(1, (w * bits_ + 7) / 8);
        return InitStorage(b, planes_ * bits_, w, rowBytes, planes_, bits_);
    }

private:
    int planes_, bits_;
};

// The walk view's set-up takes each pair of destination and texture layouts to the filler the
// table gives, with the destination kind and key colour that go with it.
TEST(TexturedScanTest, SetupChoosesTheFormatOfEachLayoutPair)
{
    EXPECT_EQ(InitRenderTables(), 0);
    struct Case {
        // Two layouts can share a total depth and still differ: 4 planes of 1 bit and 1 plane of 4
        // bits are both 4 deep. Where a filler exists the key goes by the texture's bits, but the
        // device context rows have 0x00FFFFFF whatever the texture.
        int destPlanes, destBits, texPlanes, texBits, format, kind;
        uint32_t key;
    } cases[] = {
        {1, 0, 1, 8, SpanFormat8From8, 3, 0xFFFFFFFF},
        {1, 0, 1, 32, SpanFormat8From8, 3, 0x00FFFFFF},
        {1, 4, 1, 8, SpanFormatPacked4From8, 2, 0xFFFFFFFF},
        {4, 1, 1, 8, SpanFormatPlanarFrom8, 7, 0xFFFFFFFF},
        {4, 1, 4, 1, SpanFormatPlanarFromPlanar, 8, 0xFFFFFFFF},
        {1, 8, 1, 8, SpanFormat8From8, 3, 0xFFFFFFFF},
        {1, 8, 1, 16, SpanFormat8From16, 10, 0x7FFF7FFF},
        {1, 16, 1, 8, SpanFormat16From8, 4, 0xFFFFFFFF},
        {1, 16, 1, 16, SpanFormat16From16, 11, 0x7FFF7FFF},
        {1, 24, 1, 8, SpanFormat24From8, 5, 0xFFFFFFFF},
        {1, 24, 1, 16, SpanFormat24From16, 12, 0x7FFF7FFF},
        {1, 24, 1, 24, SpanFormat24From24, 14, 0x00FFFFFF},
        {1, 32, 1, 8, SpanFormat32From8, 6, 0xFFFFFFFF},
        {1, 32, 1, 16, SpanFormat32From16, 13, 0x7FFF7FFF},
        {1, 32, 1, 32, SpanFormat32From32, 15, 0x00FFFFFF},
        // Pairs no filler takes: through the device contexts.
        {1, 32, 1, 24, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {1, 16, 1, 32, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {1, 8, 1, 24, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {1, 4, 1, 16, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {1, 4, 4, 1, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {4, 1, 1, 4, SpanFormatDeviceContext, 9, 0x00FFFFFF},
        {4, 1, 1, 16, SpanFormatDeviceContext, 9, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        LayoutOffscreen dest(c.destPlanes, c.destBits), texture(c.texPlanes, c.texBits);
        const RECT db = {0, 0, 16, 4}, tb = {0, 0, 8, 8};
        ASSERT_EQ(dest.Init(&db, 0, nullptr, 0), 0);
        ASSERT_EQ(texture.Init(&tb, 0, nullptr, 0), 0);
        TextureDesc d;
        d.levels[0] = &texture;
        // Keying adds SpanKeyColor to the filler index, and the 8 by 8 texture adds
        // SpanPowerOfTwo; both are in the index expected below.
        d.keyed = 1;
        TexCoord t[1] = {{0, 0}};
        SpanSetup out{};
        SetupTextureSpans(&d, &dest, &texture, t, 1, &out);
        const std::string pair = std::to_string(c.destPlanes) + "x" + std::to_string(c.destBits)
            + " <- " + std::to_string(c.texPlanes) + "x" + std::to_string(c.texBits);
        EXPECT_EQ(out.format, c.format) << pair;
        // The raster side's own choice has to agree with the set-up's. It takes bits before
        // planes, the reverse of the order in Case.
        EXPECT_EQ(SpanFormatFor(&dest, c.texBits, c.texPlanes), c.format) << pair;
        EXPECT_EQ(out.destKind, c.kind) << pair;
        EXPECT_EQ(out.keyColor, c.key) << pair;
        EXPECT_EQ(out.fill, SpanFillTable[SpanFillIndex(SpanKeyColor | SpanPowerOfTwo, c.format)])
            << pair;
    }
    FreeRenderTables();
}

TEST(TexturedScanTest, LevelChoiceHalvesTheStep)
{
    // Neither offscreen is given storage; the test compares their addresses and reads no pixels.
    Offscreen32 a, b;
    TextureDesc d;
    d.levels[0] = &a;
    d.levels[1] = &b;
    d.levelCount = 2;
    d.levelBias = 0x10000;
    SpanRecord span{};
    // A step of 3 texels a pixel calls for a smaller image, and with two levels the choice stops
    // at level 1. The step, the position and the size are all halved: u goes from 40 to 20, and a
    // size of 64 by 32 becomes 32 by 16 with masks 31 and 15.
    span.du = 3 * 65536;
    span.dv = 65536;
    span.u = 40 * 65536;
    span.width = 64;
    span.height = 32;
    int32_t cache = -1;
    EXPECT_EQ(ChooseMipLevel(&span, &d, &cache), 1);
    EXPECT_EQ(cache, 1);
    EXPECT_EQ(span.du, 3 * 32768);
    EXPECT_EQ(span.u, 20 * 65536);
    EXPECT_EQ(span.width, 32);
    EXPECT_EQ(span.uMask, 31);
    EXPECT_EQ(span.vMask, 15);
    EXPECT_EQ(span.texture, &b);
    // A level count of 11 is answered with level 0, although the step would still call for a
    // smaller image.
    d.levelCount = 11;
    EXPECT_EQ(ChooseMipLevel(&span, &d, &cache), 0);
}

TEST(TexturedScanTest, SlabLimitKeepsToTheLowerVertex)
{
    // The limit comes out one below the greater of the two depths, 2000 - 1, and so stays above
    // the lower vertex.
    ClipVertex a = {0, 0, 1000}, b = {Fx(10), 0, 2000};
    EXPECT_EQ(SlabLimit(a, b), 1999u);
    // Here the greater depth comes first and falls to a quarter over 100 pixels. The limit has to
    // lie strictly between the two, so that it cuts the edge.
    ClipVertex near = {0, 0, 4000000}, far = {Fx(100), 0, 1000000};
    const uint32_t lim = SlabLimit(near, far);
    EXPECT_LT(lim, 4000000u);
    EXPECT_GT(lim, 1000000u);
}

} // namespace
