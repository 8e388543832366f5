#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/gridwork/MediaServices.h"
#include "platform/Polygon2D.h"
#include "MediaPortFixture.h"
#include "platform/PortFixture.h"
#include "tests/media/CoverageOracle.h"

namespace {

constexpr int kPolyW = 48, kPolyH = 40;
// The drawing origin the tests' panes have: view points are (x - kPolyOriginX, kPolyOriginY - y).
constexpr int kPolyOriginX = 7, kPolyOriginY = kPolyH - 5;

std::vector<IntPoint> PolyView(const std::vector<IntPoint>& device)
{
    std::vector<IntPoint> out;
    for (const IntPoint& p : device)
        out.push_back({p.x - kPolyOriginX, kPolyOriginY - p.y});
    return out;
}

struct DPoint {
    double x, y;
};

// Keeps the part of the polygon on the inside of the directed line a -> b (clockwise outlines on
// the screen: inside is to the right when y grows downward).
std::vector<DPoint> HalfPlane(const std::vector<DPoint>& poly, DPoint a, DPoint b)
{
    auto side = [&](DPoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    std::vector<DPoint> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const DPoint p = poly[i], q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        if (sp >= 0)
            out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            const double t = sp / (sp - sq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return out;
}

double Area(const std::vector<DPoint>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const DPoint u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

std::vector<DPoint> ToDouble(const std::vector<FixedPoint2>& v)
{
    std::vector<DPoint> out;
    for (const FixedPoint2& p : v)
        out.push_back({p.x / 65536.0, p.y / 65536.0});
    return out;
}

// Distance of a point from the polygon's boundary, 0 on it; inside when `inside` is set.
double Distance(const std::vector<DPoint>& poly, DPoint p, bool* inside)
{
    double best = 1e9;
    bool in = true;
    for (size_t i = 0; i < poly.size(); ++i) {
        const DPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-6 * std::sqrt(len2))
            in = false;
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    *inside = in;
    return best;
}

class SoftwarePolygonTest : public MediaPortFixture {
protected:
    void SetUp() override
    {
        MediaPortFixture::SetUp();
        WindowOffscreen = NewOffscreen(kPolyW, kPolyH, 32);
        SetFlashGraphicsEnabled(1);
        ASSERT_NE(WindowOffscreen->GetFastFlag(), 0);
        shared_ = Polygon2D::New();
        PolygonOriginHook = [] { return POINT{kPolyOriginX, kPolyOriginY}; };
    }
    void TearDown() override
    {
        PolygonOriginHook = nullptr;
        shared_->Destroy();
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        MediaPortFixture::TearDown();
    }
    Polygon2D* shared_ = nullptr;
};

TEST_F(SoftwarePolygonTest, RectangleOutlineStopsOneUnitInsideItsRightAndBottomEdges)
{
    EXPECT_NE(shared_->GetMode(), 0u);
    Polygon2D* r = shared_->IntersectRect({2, 3, 30, 20});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCount(), 0); // no slices in software mode
    const SoftClipBox b = r->GetBox();
    EXPECT_EQ(b.minX, 2 << 16);
    EXPECT_EQ(b.minY, 3 << 16);
    EXPECT_EQ(b.maxX, (30 << 16) - 1);
    EXPECT_EQ(b.maxY, (20 << 16) - 1);
    const SoftClipBox outer = r->GetOuterBox();
    EXPECT_EQ(outer.maxX, b.maxX);
    EXPECT_EQ(outer.minY, b.minY);
    ASSERT_EQ(r->GetOutline().size(), 4u);
    EXPECT_EQ(r->GetOutline()[2].x, (30 << 16) - 1);
    EXPECT_EQ(r->GetOutline()[2].y, (20 << 16) - 1);
    r->Destroy();

    EXPECT_EQ(shared_->IntersectRect({5, 3, 5, 20}), nullptr); // zero width
    EXPECT_EQ(shared_->IntersectRect({5, 3, 9, 3}), nullptr); // zero height
}

TEST_F(SoftwarePolygonTest, IntersectionsMatchAHalfPlaneClipper)
{
    struct Case {
        const char* name;
        IntRect clip;
        std::vector<IntPoint> subject; // clockwise on the screen unless the case says otherwise
        bool empty;
    };
    const std::vector<Case> cases = {
        {"inside", {0, 0, 40, 30}, {{5, 5}, {20, 6}, {12, 18}}, false},
        {"crosses two sides", {10, 10, 30, 25}, {{0, 12}, {36, 4}, {38, 28}, {4, 22}}, false},
        {"diamond over square", {10, 10, 30, 30}, {{20, 4}, {36, 20}, {20, 36}, {4, 20}}, false},
        {"covers the clip", {10, 10, 20, 20}, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, false},
        {"wholly outside", {10, 10, 20, 20}, {{25, 25}, {35, 25}, {30, 35}}, true},
        {"touches an edge", {10, 10, 20, 20}, {{20, 12}, {30, 12}, {30, 18}, {20, 18}}, true},
        {"zero width", {0, 0, 40, 30}, {{10, 5}, {10, 20}, {10, 25}}, true},
        {"other turning sense", {0, 0, 40, 30}, {{5, 5}, {12, 18}, {20, 6}}, false},
        {"other turning sense, cut", {10, 10, 30, 25}, {{4, 22}, {38, 28}, {36, 4}, {0, 12}},
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon2D* clip = shared_->IntersectRect(c.clip);
        ASSERT_NE(clip, nullptr);
        Polygon2D* r = clip->IntersectPoints(c.subject);
        // Oracle: the subject cut by the clip's four edges, the clip ending one unit short of
        // its right and bottom edges as the software rectangle does.
        std::vector<DPoint> want;
        for (const IntPoint& p : c.subject)
            want.push_back({double(p.x), double(p.y)});
        if (Area(want) < 0) // either turning sense stands for the same region
            std::reverse(want.begin(), want.end());
        const std::vector<DPoint> box = ToDouble(clip->GetOutline());
        for (size_t i = 0; i < box.size() && !want.empty(); ++i)
            want = HalfPlane(want, box[i], box[(i + 1) % box.size()]);
        if (c.empty) {
            EXPECT_EQ(r, nullptr);
            EXPECT_LT(Area(want), 0.5); // nothing left, or only of the other turning sense
        } else {
            ASSERT_NE(r, nullptr);
            const std::vector<DPoint> got = ToDouble(r->GetOutline());
            EXPECT_NEAR(Area(got), Area(want), 0.05);
            for (const DPoint& p : got) {
                bool inside = false;
                EXPECT_LT(Distance(want, p, &inside), 0.01) << p.x << "," << p.y;
            }
            for (const DPoint& p : want) {
                bool inside = false;
                EXPECT_LT(Distance(got, p, &inside), 0.01) << p.x << "," << p.y;
            }
            // One equation per edge: zero at both ends of its edge, negative inside.
            const std::vector<PolygonEdgeEquation>& eq = r->GetEdgeEquations();
            ASSERT_EQ(eq.size(), got.size());
            DPoint mid{0, 0};
            for (const DPoint& p : got)
                mid = {mid.x + p.x / double(got.size()), mid.y + p.y / double(got.size())};
            for (size_t i = 0; i < eq.size(); ++i) {
                auto value = [&](DPoint p) {
                    return eq[i].a / 65536.0 * p.x + eq[i].b / 65536.0 * p.y + eq[i].c / 65536.0;
                };
                const double scale = std::hypot(eq[i].a / 65536.0, eq[i].b / 65536.0);
                EXPECT_LT(std::fabs(value(got[(i + got.size() - 1) % got.size()])), 0.01 * scale)
                    << i;
                EXPECT_LT(std::fabs(value(got[i])), 0.01 * scale) << i;
                EXPECT_LT(value(mid), 0) << i;
            }
            const SoftClipBox outer = r->GetOuterBox();
            EXPECT_EQ(outer.minX, c.clip.left << 16);
            EXPECT_EQ(outer.maxY, (c.clip.bottom << 16) - 1);
            r->Destroy();
        }
        clip->Destroy();
    }
}

TEST_F(SoftwarePolygonTest, PickModeAndSuspendedFlashGraphicsMakeGdiPolygons)
{
    SuspendFlashGraphics(1);
    Polygon2D* p = Polygon2D::New();
    EXPECT_EQ(p->GetMode(), 0u);
    p->Destroy();
    SuspendFlashGraphics(0);
    PickRecord out{};
    const int pickMode = PickByDrawing(
        [](void*) {
            Polygon2D* q = Polygon2D::New();
            const int mode = int(q->GetMode());
            q->Destroy();
            return mode;
        },
        nullptr, 0, 0, &out);
    EXPECT_EQ(pickMode, 0);
    Polygon2D* s = Polygon2D::New();
    EXPECT_NE(s->GetMode(), 0u);
    s->Destroy();
}

std::set<std::pair<int, int>> Covered(K_Offscreen* o)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kPolyH; ++y)
        for (int x = 0; x < kPolyW; ++x)
            if (const RGB16 c = o->GetPixel(x, y); c.red != 0xFFFF || c.green != 0xFFFF)
                out.insert({x, y});
    return out;
}

std::string Picture(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b)
{
    std::string s;
    for (int y = 0; y < kPolyH; ++y) {
        for (int x = 0; x < kPolyW; ++x) {
            const bool ia = a.count({x, y}) != 0, ib = b.count({x, y}) != 0;
            s += ia && ib ? '#' : ia ? 'a' : ib ? 'b' : '.';
        }
        s += '\n';
    }
    return s;
}

std::vector<IntPoint> Corners(const IntRect& r)
{
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// The points in the order that turns clockwise on the screen.
std::vector<IntPoint> Clockwise(std::vector<IntPoint> points)
{
    std::vector<DPoint> d;
    for (const IntPoint& p : points)
        d.push_back({double(p.x), double(p.y)});
    if (Area(d) < 0)
        std::reverse(points.begin(), points.end());
    return points;
}

// The part of the polygon the clip outlines leave, exactly (clockwise on the screen); empty when
// they share no area.
std::vector<DPoint> Region(
    const std::vector<IntPoint>& poly, const std::vector<std::vector<IntPoint>>& clips)
{
    std::vector<DPoint> part;
    for (const IntPoint& p : Clockwise(poly))
        part.push_back({double(p.x), double(p.y)});
    for (const std::vector<IntPoint>& ring : clips)
        for (size_t i = 0; i < ring.size() && !part.empty(); ++i) {
            const IntPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            part = HalfPlane(part, {double(a.x), double(a.y)}, {double(b.x), double(b.y)});
        }
    if (part.size() < 3 || Area(part) <= 1e-9)
        part.clear();
    return part;
}

// Distance from p to the nearest side of the closed outline.
double DistanceToSides(const std::vector<IntPoint>& poly, DPoint p)
{
    std::vector<DPoint> d;
    for (const IntPoint& q : poly)
        d.push_back({double(q.x), double(q.y)});
    bool inside = false;
    return Distance(d, p, &inside);
}

// Each mode draws by its own rule. Software mode: the painters fill the pixels whose centre lies
// inside the polygon and the clip (a centre on an edge goes by their rule and 16.16 steps) and
// frame the polygon's own sides, never the clip's. GDI mode: the outline of what the clip leaves,
// cut on whole pixels, filled with the port's pen and framed along every side, the clip's
// included. The two need not agree where a centre lies on an edge.
TEST_F(SoftwarePolygonTest, EachModeFillsAndFramesByItsOwnRule)
{
    struct Case {
        const char* name;
        std::vector<IntPoint> points; // device points
        std::vector<IntPoint> clip = Corners({0, 0, kPolyW, kPolyH});
        // A second outline the clip is cut down to, as the walk view narrows its clips.
        std::vector<IntPoint> narrowed = {};
    };
    const std::vector<Case> cases = {
        {"rectangle", {{4, 4}, {20, 4}, {20, 15}, {4, 15}}},
        {"triangle", {{10, 2}, {30, 12}, {6, 25}}},
        {"triangle in a small clip", {{8, 0}, {32, 12}, {8, 24}}, Corners({10, 6, 24, 20})},
        {"hexagon cut by the frame", {{16, -8}, {36, -8}, {56, 32}, {36, 72}, {16, 72}, {-4, 32}}},
        {"thin sliver", {{3, 3}, {40, 10}, {40, 11}}},
        {"touching the first", {{20, 4}, {30, 4}, {30, 15}, {20, 15}}},
        {"zero width", {{10, 5}, {10, 20}, {10, 30}}},
        {"zero height", {{4, 9}, {30, 9}, {40, 9}}},
        // 45-degree edges run through a pixel centre on every row.
        {"diamond", {{20, 4}, {34, 18}, {20, 32}, {6, 18}}},
        {"diamond cut on whole pixels", {{20, 4}, {34, 18}, {20, 32}, {6, 18}},
            Corners({10, 8, 30, 26})},
        {"diamond cut off centre", {{20, 4}, {34, 18}, {20, 32}, {6, 18}},
            Corners({13, 11, 29, 23})},
        // Edges three pixels across per row, or one across per three rows, meet pixel centres
        // too; the frame cuts the first one where no 16.16 value lies.
        {"shallow edges cut by the frame", {{-4, 2}, {41, 17}, {20, 36}, {2, 30}}},
        {"steep edge", {{5, 1}, {15, 31}, {2, 30}}},
        {"touching the clip from outside", {{30, 8}, {40, 8}, {40, 20}, {30, 20}},
            Corners({10, 8, 30, 26})},
        {"covering the clip", {{-20, -20}, {60, -20}, {60, 60}, {-20, 60}},
            Corners({10, 8, 30, 26})},
        {"clip cut across a 45-degree corner", {{2, 20}, {20, 2}, {44, 26}, {26, 38}},
            Corners({5, 4, 40, 33})},
        // Clips made from points, not rectangles: their own edges meet pixel centres too.
        {"pentagon in a clip of 45-degree edges", {{3, 6}, {40, 2}, {45, 30}, {20, 38}, {2, 26}},
            {{24, 0}, {46, 22}, {24, 44}, {2, 22}}},
        {"square in a clip of 45-degree edges", {{9, 9}, {38, 9}, {38, 34}, {9, 34}},
            {{24, 3}, {43, 22}, {24, 41}, {5, 22}}},
        {"triangle in a clip of slope-three edges", {{0, 0}, {47, 0}, {47, 39}, {0, 39}},
            {{1, 4}, {43, 18}, {13, 38}}},
        {"rectangle in a clip narrowed to a diamond", {{2, 2}, {44, 2}, {44, 36}, {2, 36}},
            Corners({4, 3, 40, 33}), {{24, 0}, {46, 22}, {24, 44}, {2, 22}}},
        // Slivers a clip leaves less than a pixel of.
        {"tip just inside the clip", {{0, 0}, {21, 12}, {0, 14}}, Corners({20, 8, 40, 26})},
        {"sliver along the clip's top", {{4, 7}, {44, 8}, {4, 9}}, Corners({10, 8, 30, 26})},
        {"sliver across a clip corner", {{25, 2}, {34, 13}, {33, 13}}, Corners({10, 8, 30, 26})},
        {"hair-thin tip inside the clip", {{0, 11}, {21, 12}, {0, 12}}, Corners({20, 8, 40, 26})},
        {"hair-thin tip over the clip's edge", {{0, 10}, {41, 11}, {0, 12}},
            Corners({40, 4, 48, 26})},
        {"thin wedge into a diamond clip", {{0, 21}, {3, 22}, {0, 23}},
            {{24, 0}, {46, 22}, {24, 44}, {2, 22}}},
        {"diamond in a diamond narrowed by a triangle", {{20, 4}, {34, 18}, {20, 32}, {6, 18}},
            {{24, 0}, {46, 22}, {24, 44}, {2, 22}}, {{1, 4}, {43, 18}, {13, 38}}},
    };
    const RGB16 black{0, 0, 0}, red{0xFFFF, 0, 0};
    auto clear = [] {
        for (int y = 0; y < kPolyH; ++y)
            for (int x = 0; x < kPolyW; ++x)
                WindowOffscreen->SetPixel(x, y, Rgb(255, 255, 255));
    };
    // Each pixel as drawn: '.' untouched, '#' fill, 'r' frame.
    auto drawn = [] {
        std::string s;
        for (int y = 0; y < kPolyH; ++y) {
            for (int x = 0; x < kPolyW; ++x) {
                const RGB16 c = WindowOffscreen->GetPixel(x, y);
                s += c.green == 0xFFFF ? '.' : c.red == 0xFFFF ? 'r' : '#';
            }
            s += '\n';
        }
        return s;
    };
    for (const Case& c : cases)
        for (const int flags : {8, 12, 4})
            for (int forward = 0; forward <= 1; ++forward) {
                SCOPED_TRACE(std::string(c.name) + (forward ? "" : ", reversed") + ", flags "
                    + std::to_string(flags));
                std::vector<std::vector<IntPoint>> clips = {c.clip};
                if (!c.narrowed.empty())
                    clips.push_back(c.narrowed);
                for (std::vector<IntPoint>& ring : clips)
                    ring = Clockwise(ring);
                const std::vector<DPoint> region = Region(c.points, clips);
                // The clip as the mode makes it: cut from the open polygon, then narrowed.
                auto makeClip = [&c](Polygon2D* open) {
                    Polygon2D* clip = open->IntersectPoints(c.clip);
                    if (clip && !c.narrowed.empty()) {
                        Polygon2D* narrower = clip->IntersectPoints(c.narrowed);
                        clip->Destroy();
                        clip = narrower;
                    }
                    return clip;
                };

                SetFlashGraphicsEnabled(0);
                Polygon2D* open = Polygon2D::New();
                Polygon2D* gdiClip = makeClip(open);
                ASSERT_NE(gdiClip, nullptr);
                EXPECT_EQ(gdiClip->GetMode(), 0u);
                SetCurrentDC(WindowOffscreen->GetDC());
                clear();
                const int gdiAnswer = gdiClip->DrawPolygon(
                    PolyView(c.points), flags, 0, 0, &black, &red, forward, nullptr);
                const std::string gdi = drawn();
                SetCurrentDC(nullptr);
                gdiClip->Destroy();
                open->Destroy();

                clear();
                SetFlashGraphicsEnabled(1);
                Polygon2D* softClip = makeClip(shared_);
                ASSERT_NE(softClip, nullptr);
                EXPECT_NE(softClip->GetMode(), 0u);
                softClip->DrawPolygon(
                    PolyView(c.points), flags, 0, 0, &black, &red, forward, nullptr);
                const std::string soft = drawn();
                softClip->Destroy();

                // Where each pixel's centre lies against what the clip leaves.
                auto where = [&region](int x, int y, bool* inside) {
                    if (region.empty()) {
                        *inside = false;
                        return 1e9;
                    }
                    return Distance(region, {x + 0.5, y + 0.5}, inside);
                };
                auto pixel = [](const std::string& picture, int x, int y) {
                    if (x < 0 || y < 0 || x >= kPolyW || y >= kPolyH)
                        return '.';
                    return picture[size_t(y * (kPolyW + 1) + x)];
                };
                int softFrame = 0, gdiFrame = 0;
                for (int y = 0; y < kPolyH; ++y)
                    for (int x = 0; x < kPolyW; ++x) {
                        bool inside = false;
                        const double d = where(x, y, &inside);
                        const bool tie = d < 1.0 / 256;
                        const char sp = pixel(soft, x, y), gp = pixel(gdi, x, y);
                        const std::string at = std::to_string(x) + "," + std::to_string(y);
                        // Software mode.
                        if ((flags & 8) && inside && !tie) {
                            EXPECT_NE(sp, '.') << "software mode left a gap at " << at;
                        }
                        if (sp == '#') {
                            EXPECT_TRUE((flags & 8) && (inside || tie))
                                << "software mode spilled at " << at;
                        }
                        if (sp == 'r') {
                            ++softFrame;
                            EXPECT_TRUE(flags & 4);
                            EXPECT_LE(DistanceToSides(c.points, {x + 0.5, y + 0.5}), 1.0)
                                << "software frame off the polygon's sides at " << at;
                            bool held = true;
                            for (const std::vector<IntPoint>& clipRing : clips) {
                                std::vector<DPoint> ring;
                                for (const IntPoint& v : clipRing)
                                    ring.push_back({double(v.x), double(v.y)});
                                bool in = false;
                                held = held
                                    && (Distance(ring, {x + 0.5, y + 0.5}, &in) <= 1.0 || in);
                            }
                            EXPECT_TRUE(held) << "software frame outside the clip at " << at;
                        }
                        // GDI mode: cuts truncated to whole pixels (an edge's point at a height
                        // is taken from another such point) and the pen move edges by up to two
                        // pixels; a polygon without area is drawn as the pen's line along it.
                        constexpr double kGdiSlack = 2.0;
                        const double gd
                            = region.empty() ? DistanceToSides(c.points, {x + 0.5, y + 0.5}) : d;
                        if ((flags & 8) && inside && d > kGdiSlack) {
                            EXPECT_NE(gp, '.') << "GDI mode left a gap at " << at;
                        }
                        if (gp != '.') {
                            EXPECT_TRUE(inside || gd <= kGdiSlack) << "GDI mode spilled at " << at;
                        }
                        if (gp == 'r') {
                            ++gdiFrame;
                            EXPECT_TRUE(flags & 4);
                            EXPECT_LE(gd, kGdiSlack) << "GDI frame off the cut outline at " << at;
                        }
                    }
                // The GDI frame runs all the way round what the clip leaves.
                if ((flags & 4) && Area(region) >= 4) {
                    EXPECT_EQ(gdiAnswer, 1);
                    for (size_t i = 0; i < region.size(); ++i) {
                        const DPoint a = region[i], b = region[(i + 1) % region.size()];
                        const int steps = int(std::hypot(b.x - a.x, b.y - a.y) * 2) + 1;
                        for (int k = 0; k <= steps; ++k) {
                            const double px = a.x + (b.x - a.x) * k / steps;
                            const double py = a.y + (b.y - a.y) * k / steps;
                            bool near = false;
                            for (int y = std::max(0, int(py) - 2);
                                 y <= std::min(kPolyH - 1, int(py) + 2) && !near; ++y)
                                for (int x = std::max(0, int(px) - 2);
                                     x <= std::min(kPolyW - 1, int(px) + 2) && !near; ++x)
                                    near = pixel(gdi, x, y) == 'r'
                                        && std::hypot(x + 0.5 - px, y + 0.5 - py) <= 2.1;
                            EXPECT_TRUE(
                                near || px < 0.5 || py < 0.5 || px > kPolyW - 1 || py > kPolyH - 1)
                                << "no GDI frame near " << px << "," << py;
                        }
                    }
                }
                if (gdiAnswer == 0) {
                    EXPECT_EQ(gdi.find_first_not_of(".\n"), std::string::npos);
                }
                // The software frame runs along the polygon's own sides wherever the clip holds
                // them well inside, away from the corners where a side's end is left out. A fill
                // of a polygon on one row draws nothing, not even its frame.
                if ((flags & 4) && !((flags & 8) && DoubledArea(c.points) == 0)) {
                    const std::vector<IntPoint> ring = Clockwise(c.points);
                    for (size_t i = 0; i < ring.size(); ++i) {
                        const DPoint a{double(ring[i].x), double(ring[i].y)};
                        const IntPoint& e = ring[(i + 1) % ring.size()];
                        const DPoint b{double(e.x), double(e.y)};
                        const double length = std::hypot(b.x - a.x, b.y - a.y);
                        for (double t = 1.5; t < length - 1.5; t += 0.5) {
                            const DPoint q{
                                a.x + (b.x - a.x) * t / length, a.y + (b.y - a.y) * t / length};
                            bool held = q.x > 1 && q.y > 1 && q.x < kPolyW - 1 && q.y < kPolyH - 1;
                            for (const std::vector<IntPoint>& clipRing : clips) {
                                std::vector<DPoint> d;
                                for (const IntPoint& v : clipRing)
                                    d.push_back({double(v.x), double(v.y)});
                                bool in = false;
                                held = held && Distance(d, q, &in) >= 1.5 && in;
                            }
                            if (!held)
                                continue;
                            bool near = false;
                            for (int y = int(q.y) - 2; y <= int(q.y) + 2 && !near; ++y)
                                for (int x = int(q.x) - 2; x <= int(q.x) + 2 && !near; ++x)
                                    near = pixel(soft, x, y) == 'r'
                                        && std::hypot(x + 0.5 - q.x, y + 0.5 - q.y) <= 1.2;
                            EXPECT_TRUE(near) << "no software frame near " << q.x << "," << q.y;
                        }
                    }
                }
                if ((flags & 4) && Area(region) >= 4) {
                    EXPECT_GT(gdiFrame, 0);
                }
            }
}

// Polygons sharing an edge neither overlap nor leave a gap: together they cover what the
// rectangle they make covers.
TEST_F(SoftwarePolygonTest, TouchingPolygonsTileWithoutOverlapOrGap)
{
    const RGB16 black{0, 0, 0};
    Polygon2D* clip = shared_->IntersectRect({0, 0, kPolyW, kPolyH});
    ASSERT_NE(clip, nullptr);
    auto draw = [&](const std::vector<std::vector<IntPoint>>& parts) {
        for (int y = 0; y < kPolyH; ++y)
            for (int x = 0; x < kPolyW; ++x)
                WindowOffscreen->SetPixel(x, y, Rgb(255, 255, 255));
        for (const auto& part : parts)
            clip->DrawPolygon(PolyView(part), 8, 0, 0, &black, nullptr, 1, nullptr);
        return Covered(WindowOffscreen);
    };
    const auto whole = draw({{{3, 4}, {37, 4}, {37, 29}, {3, 29}}});
    EXPECT_EQ(whole.size(), 34u * 25u);
    // Four triangles meeting at an inner point.
    const std::vector<std::vector<IntPoint>> parts = {{{3, 4}, {37, 4}, {21, 17}},
        {{37, 4}, {37, 29}, {21, 17}}, {{37, 29}, {3, 29}, {21, 17}}, {{3, 29}, {3, 4}, {21, 17}}};
    const auto together = draw(parts);
    EXPECT_EQ(together, whole) << Picture(together, whole);
    size_t sum = 0;
    for (const auto& part : parts)
        sum += draw({part}).size();
    EXPECT_EQ(sum, whole.size()); // no pixel is covered twice
    clip->Destroy();
}

} // namespace
