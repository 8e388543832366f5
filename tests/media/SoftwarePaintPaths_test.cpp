// Software-mode drawing paths through the painters the media services install, checked pixel
// by pixel against a centre-sampling oracle: the shaded (textured-slot) painter with per-vertex
// levels, unbounded clips, depth-only fills, and the shade tables the colour start-up builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/gridwork/MediaServices.h"
#include "platform/Polygon2D.h"
#include "platform/PortFixture.h"
#include "tests/media/CoverageOracle.h"
#include "raster/PainterDepth.h"
#include "raster/PainterShade.h"
#include "walkview/DepthBuffer.h"

namespace {

constexpr int kW = 48, kH = 40;

// 1 when the centre of pixel (x, y) lies inside the polygon or on its edge.
int CentreNotOutside(const std::vector<IntPoint>& poly, int x, int y)
{
    int64_t area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    const int64_t cx = 2 * x + 1, cy = 2 * y + 1;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const int64_t side
            = int64_t(b.x - a.x) * (cy - 2 * a.y) - int64_t(b.y - a.y) * (cx - 2 * a.x);
        if (side != 0 && (side > 0) != (area > 0))
            return 0;
    }
    return 1;
}

// The drawing origin of the tests' panes: view points are (x - kOriginX, kOriginY - y).
constexpr int kOriginX = 4, kOriginY = kH - 6;

std::vector<IntPoint> View(const std::vector<IntPoint>& device)
{
    std::vector<IntPoint> out;
    for (const IntPoint& p : device)
        out.push_back({p.x - kOriginX, kOriginY - p.y});
    return out;
}

// The level of a pixel by barycentric interpolation at its centre (triangles).
double LevelAt(const std::vector<IntPoint>& t, const double levels[3], int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    const double d
        = double(t[1].y - t[2].y) * (t[0].x - t[2].x) + double(t[2].x - t[1].x) * (t[0].y - t[2].y);
    const double a
        = (double(t[1].y - t[2].y) * (px - t[2].x) + double(t[2].x - t[1].x) * (py - t[2].y)) / d;
    const double b
        = (double(t[2].y - t[0].y) * (px - t[2].x) + double(t[0].x - t[2].x) * (py - t[2].y)) / d;
    return a * levels[0] + b * levels[1] + (1 - a - b) * levels[2];
}

uint8_t Darken(uint16_t channel, int level)
{
    return uint8_t(((channel >> 8) * (31 - level) + 15) / 31);
}

// The part of a polygon on the inside of each edge of a convex clip (both of one turning
// sense), in doubles.
std::vector<std::pair<double, double>> ClipByHalfPlanes(
    std::vector<std::pair<double, double>> poly, const std::vector<std::pair<double, double>>& clip)
{
    double sense = 0;
    for (size_t i = 0; i < clip.size(); ++i) {
        const auto a = clip[i], b = clip[(i + 1) % clip.size()];
        sense += a.first * b.second - b.first * a.second;
    }
    for (size_t e = 0; e < clip.size() && !poly.empty(); ++e) {
        const auto a = clip[e], b = clip[(e + 1) % clip.size()];
        auto side = [&](std::pair<double, double> q) {
            const double c = (b.first - a.first) * (q.second - a.second)
                - (b.second - a.second) * (q.first - a.first);
            return sense > 0 ? c : -c;
        };
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto p = poly[i], q = poly[(i + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                out.push_back(
                    {p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)});
            }
        }
        poly.swap(out);
    }
    return poly;
}

double AreaOf(const std::vector<std::pair<double, double>>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto u = p[i], v = p[(i + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return a / 2;
}

std::vector<std::pair<double, double>> Outline(const Polygon2D& p)
{
    std::vector<std::pair<double, double>> out;
    for (const FixedPoint2& q : p.GetOutline())
        out.push_back({q.x / 65536.0, q.y / 65536.0});
    return out;
}

class SoftwarePaintPathsTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        InstallMediaServices();
        UseDisplay(32); // the colour start-up again, now with the shade tables
        WindowOffscreen = NewOffscreen(kW, kH, 32);
        SetFlashGraphicsEnabled(1);
        ASSERT_NE(WindowOffscreen->GetFastFlag(), 0);
        open_ = Polygon2D::New();
        PolygonOriginHook = [] { return POINT{kOriginX, kOriginY}; };
        Clear();
    }
    void TearDown() override
    {
        PolygonOriginHook = nullptr;
        if (open_)
            open_->Destroy();
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        PortFixture::TearDown();
        RemoveMediaServices();
    }
    static void Clear()
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                WindowOffscreen->SetPixel(x, y, Rgb(255, 255, 255));
    }
    static std::map<std::pair<int, int>, RGB16> Drawn()
    {
        std::map<std::pair<int, int>, RGB16> out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (const RGB16 c = WindowOffscreen->GetPixel(x, y);
                    c.red != 0xFFFF || c.green != 0xFFFF || c.blue != 0xFFFF)
                    out[{x, y}] = c;
        return out;
    }
    // Every pixel whose centre lies inside is drawn and every one whose centre lies outside is
    // not; a centre exactly on an edge goes by the painters' rule and their 16.16 steps.
    static void ExpectCoverage(const std::map<std::pair<int, int>, RGB16>& drawn,
        const std::vector<IntPoint>& poly, const IntRect& frame = {0, 0, kW, kH})
    {
        int inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inFrame
                    = x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
                const int want = inFrame ? CentreSide(poly, x, y) : 0;
                if (want < 0)
                    continue;
                inside += want;
                EXPECT_EQ(drawn.count({x, y}) != 0, want == 1) << x << "," << y;
            }
        EXPECT_GT(inside, 20);
    }
    Polygon2D* open_ = nullptr;
    // A palette index whose red channel is full, so that every level has its own red value.
    static int BrightRedIndex()
    {
        const ColorEnvironment* env8 = GetColorEnvironment(8);
        for (int i = 0; i < 256; ++i)
            if (env8->IndexToColor16(i).red >> 8 == 0xFF)
                return i;
        return -1;
    }
};

TEST_F(SoftwarePaintPathsTest, ColourStartUpBuildsTheShadeTablesAndShutdownFreesThem)
{
    EXPECT_NE(ShadeDeviceRows, nullptr);
    ShutdownColorEnvironments();
    EXPECT_EQ(ShadeDeviceRows, nullptr);
    EXPECT_EQ(InitColorEnvironments(), 1);
    EXPECT_NE(ShadeDeviceRows, nullptr);
}

TEST_F(SoftwarePaintPathsTest, UniformLevelsFillTheCoveredPixelsInTheShadedColour)
{
    Polygon2D* clip = open_->IntersectRect({0, 0, kW, kH});
    ASSERT_NE(clip, nullptr);
    const int index = BrightRedIndex();
    ASSERT_GE(index, 0);
    const RGB16 base = GetColorEnvironment(8)->IndexToColor16(index);
    struct Case {
        const char* name;
        std::vector<IntPoint> points;
        int level;
        int forward;
    };
    const std::vector<Case> cases = {
        {"triangle", {{4, 3}, {41, 9}, {13, 36}}, 0, 1},
        {"quad, reversed", {{6, 30}, {40, 35}, {37, 5}, {9, 8}}, 7, 0},
        {"counter-clockwise pentagon", {{20, 2}, {5, 14}, {11, 37}, {35, 33}, {44, 12}}, 20, 1},
        {"darkest", {{3, 3}, {30, 4}, {29, 30}, {4, 28}}, 31, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const std::vector<uint32_t> words(c.points.size(), uint32_t(c.level) << 16);
        const TextureInfo texture{&words, uint8_t(index)};
        EXPECT_EQ(clip->DrawPolygon(View(c.points), 8, &texture, 0, 0, nullptr, nullptr, c.forward,
                      nullptr, nullptr),
            1);
        const auto drawn = Drawn();
        ExpectCoverage(drawn, c.points);
        for (const auto& [p, colour] : drawn) {
            EXPECT_EQ(colour.red >> 8, Darken(base.red, c.level)) << p.first << "," << p.second;
            EXPECT_EQ(colour.green >> 8, Darken(base.green, c.level));
            EXPECT_EQ(colour.blue >> 8, Darken(base.blue, c.level));
        }
        // The same polygon by indices into a shuffled array draws the same pixels.
        std::vector<IntPoint> array(c.points.rbegin(), c.points.rend());
        std::vector<int16_t> indices;
        for (size_t i = 0; i < c.points.size(); ++i)
            indices.push_back(int16_t(c.points.size() - 1 - i));
        Clear();
        clip->DrawIndexedPolygon(
            View(array), indices, 8, &texture, 0, 0, nullptr, nullptr, c.forward, nullptr, nullptr);
        EXPECT_EQ(Drawn().size(), drawn.size());
    }
    clip->Destroy();
}

TEST_F(SoftwarePaintPathsTest, LevelsAreInterpolatedFromTheirOwnVertices)
{
    Polygon2D* clip = open_->IntersectRect({0, 0, kW, kH});
    ASSERT_NE(clip, nullptr);
    const int index = BrightRedIndex();
    const std::vector<IntPoint> tri = {{3, 2}, {45, 6}, {10, 37}};
    std::vector<int> redOfLevel(32);
    for (int l = 0; l < 32; ++l)
        redOfLevel[size_t(l)] = Darken(0xFF00, l);
    for (int forward = 0; forward <= 1; ++forward) {
        SCOPED_TRACE(forward);
        Clear();
        // The second corner is listed twice; the repeat is dropped with its word, which is
        // the later one in the forward order and the earlier one in the reversed order.
        const std::vector<IntPoint> pts = {tri[0], tri[1], tri[1], tri[2]};
        const std::vector<uint32_t> words = {0, 31u << 16, 24u << 16, 15u << 16};
        const double levels[3] = {0, forward ? 31.0 : 24.0, 15};
        const TextureInfo texture{&words, uint8_t(index)};
        clip->DrawPolygon(
            View(pts), 8, &texture, 0, 0, nullptr, nullptr, forward, nullptr, nullptr);
        const auto drawn = Drawn();
        ExpectCoverage(drawn, tri);
        for (const auto& [p, colour] : drawn) {
            int level = -1;
            for (int l = 0; l < 32; ++l)
                if (redOfLevel[size_t(l)] == colour.red >> 8)
                    level = l;
            ASSERT_GE(level, 0) << p.first << "," << p.second;
            // The painters sample levels from the span's left end, not the pixel centre, and
            // dither between the two levels around the value: within the change over one pixel
            // in each direction plus one level.
            const double at = LevelAt(tri, levels, p.first, p.second);
            const double slack = 1.0 + std::fabs(LevelAt(tri, levels, p.first + 1, p.second) - at)
                + std::fabs(LevelAt(tri, levels, p.first, p.second + 1) - at);
            EXPECT_NEAR(level, at, slack) << p.first << "," << p.second;
        }
    }
    clip->Destroy();
}

TEST_F(SoftwarePaintPathsTest, AnUnboundedClipDrawsInsideTheOffscreen)
{
    Polygon2D* open = Polygon2D::New();
    ASSERT_NE(open->GetMode(), 0u);
    ASSERT_EQ(open->IsBounded(), 0);
    const RGB16 black{0, 0, 0};
    const std::vector<IntPoint> big = {{-9, -5}, {70, 8}, {20, 60}};
    EXPECT_EQ(open->DrawPolygon(View(big), 8, 0, 0, &black, nullptr, 1, nullptr), 1);
    ExpectCoverage(Drawn(), big);
    // The shaded path too.
    Clear();
    const std::vector<uint32_t> words(3, 0);
    const TextureInfo texture{&words, uint8_t(BrightRedIndex())};
    open->DrawPolygon(View(big), 8, &texture, 0, 0, nullptr, nullptr, 1, nullptr, nullptr);
    ExpectCoverage(Drawn(), big);
    open->Destroy();
}

TEST_F(SoftwarePaintPathsTest, DepthOnlyFillWritesTheCoveredCellsAndNoPixel)
{
    Polygon2D* clip = open_->IntersectRect({0, 0, kW, kH});
    ASSERT_NE(clip, nullptr);
    // Nothing in the editor turns depth buffering on; the test does, to see the cells.
    SetDepthBufferCapability(1);
    const int request = SetDepthBufferRequest(1);
    SetDepthRenderPort(WindowOffscreen);
    ASSERT_EQ(PrepareDepthBuffers(WindowOffscreen), 0);
    for (int y = 0; y < kH; ++y)
        std::fill(DepthBuffer.rowTable[y], DepthBuffer.rowTable[y] + kW, 0xDEADBEEFu);
    const std::vector<IntPoint> tri = {{2, 2}, {40, 5}, {10, 30}};
    auto records = [](std::vector<int32_t> depths) {
        std::vector<uint8_t> out(depths.size() * 14, 0x77);
        for (size_t i = 0; i < depths.size(); ++i)
            std::memcpy(&out[i * 14 + 6], &depths[i], 4);
        return out;
    };
    const std::vector<uint8_t> level = records({0x123456, 0x123456, 0x123456});
    const VertexRecords r = PackedVertexRecords(level.data(), 3);
    const int write = DepthBuffer.writeFullBuffer, test = DepthBuffer.testFullBuffer;
    EXPECT_EQ(clip->FillDepthOnly(View(tri), {0, 1, 2}, 8, 1, &r), 1);
    EXPECT_TRUE(Drawn().empty());
    // The records' depth passes the cleared test row: covered cells take it, no other changes.
    int covered = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int want = CentreCovered(tri, x, y);
            covered += want;
            EXPECT_EQ(DepthBuffer.rowTable[y][x], want ? 0x123456u : 0xDEADBEEFu) << x << "," << y;
        }
    EXPECT_GT(covered, 100);
    // Depths that differ per vertex are interpolated between them.
    const std::vector<uint8_t> slope = records({0x10000, 0x30000, 0x20000});
    const VertexRecords rs = PackedVertexRecords(slope.data(), 3);
    EXPECT_EQ(clip->FillDepthOnly(View(tri), {0, 1, 2}, 8, 1, &rs), 1);
    std::set<uint32_t> seen;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (CentreCovered(tri, x, y)) {
                const uint32_t z = DepthBuffer.rowTable[y][x];
                EXPECT_GE(z, 0x10000u - 0x800) << x << "," << y;
                EXPECT_LE(z, 0x30000u + 0x800) << x << "," << y;
                seen.insert(z);
            }
    EXPECT_GT(seen.size(), 50u);
    // Both routing switches are back as they were.
    EXPECT_EQ(DepthBuffer.writeFullBuffer, write);
    EXPECT_EQ(DepthBuffer.testFullBuffer, test);
    FinishDepthBuffers(WindowOffscreen);
    SetDepthRenderPort(nullptr);
    SetDepthBufferRequest(request);
    SetDepthBufferCapability(0);
    // The buffers go with the test: a later test's start-up forgets them without freeing.
    FreeDepthBuffers(kFreeDepthRows | kFreeFullDepthBuffer);
    clip->Destroy();
}

TEST_F(SoftwarePaintPathsTest, TwoSoftwarePolygonsIntersectAsHalfPlanesCutThem)
{
    struct Case {
        const char* name;
        std::vector<IntPoint> a, b; // clockwise on the screen
        bool empty;
    };
    const std::vector<Case> cases = {
        {"square and diamond", {{10, 10}, {30, 10}, {30, 30}, {10, 30}},
            {{20, 4}, {36, 20}, {20, 36}, {4, 20}}, false},
        {"triangle inside", {{2, 2}, {40, 2}, {40, 35}, {2, 35}}, {{8, 6}, {30, 12}, {12, 30}},
            false},
        {"slanted overlap", {{0, 5}, {30, 0}, {36, 20}, {6, 28}}, {{18, 8}, {46, 14}, {40, 38}},
            false},
        {"apart", {{2, 2}, {12, 2}, {12, 12}, {2, 12}}, {{20, 20}, {30, 20}, {25, 30}}, true},
        {"touching edges", {{2, 2}, {12, 2}, {12, 12}, {2, 12}},
            {{12, 2}, {22, 2}, {22, 12}, {12, 12}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon2D* a = open_->IntersectPoints(c.a);
        Polygon2D* b = open_->IntersectPoints(c.b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(a->GetMode(), 0u);
        const auto want = ClipByHalfPlanes(Outline(*b), Outline(*a));
        Polygon2D* r = a->Intersect(b); // consumes b
        if (c.empty) {
            EXPECT_EQ(r, nullptr);
            EXPECT_LT(std::fabs(AreaOf(want)), 0.01);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_NE(r->GetMode(), 0u);
            EXPECT_NEAR(AreaOf(Outline(*r)), AreaOf(want), 0.01);
            EXPECT_EQ(r->GetEdgeEquations().size(), r->GetOutline().size());
            // It clips like the polygon it stands for: drawing a big square through it covers
            // what the two polygons share. Its edges are cut in 16.16, so a centre exactly on
            // one may go either way.
            Clear();
            const RGB16 black{0, 0, 0};
            r->DrawPolygon(View({{-4, -4}, {60, -4}, {60, 60}, {-4, 60}}), 8, 0, 0, &black, nullptr,
                1, nullptr);
            for (const auto& [p, colour] : Drawn()) {
                (void)colour;
                EXPECT_TRUE(CentreNotOutside(c.a, p.first, p.second)) << p.first << "," << p.second;
                EXPECT_TRUE(CentreNotOutside(c.b, p.first, p.second)) << p.first << "," << p.second;
            }
            EXPECT_GT(Drawn().size(), 0.8 * AreaOf(want));
            r->Destroy();
        }
        a->Destroy();
    }
    // An unbounded polygon answers the other; a GDI polygon cut by a software one is software.
    Polygon2D* b = open_->IntersectPoints({{5, 5}, {20, 5}, {12, 20}});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(open_->Intersect(b), b);
    SetFlashGraphicsEnabled(0);
    Polygon2D* gdiOpen = Polygon2D::New();
    Polygon2D* gdi = gdiOpen->IntersectRect({0, 0, 10, 10});
    SetFlashGraphicsEnabled(1);
    ASSERT_NE(gdi, nullptr);
    EXPECT_EQ(gdi->GetMode(), 0u);
    Polygon2D* mixed = b->Intersect(gdi);
    ASSERT_NE(mixed, nullptr);
    EXPECT_NE(mixed->GetMode(), 0u);
    const auto want = ClipByHalfPlanes(Outline(*b), {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_NEAR(AreaOf(Outline(*mixed)), AreaOf(want), 0.01);
    mixed->Destroy();
    b->Destroy();
    gdiOpen->Destroy();
}

} // namespace
