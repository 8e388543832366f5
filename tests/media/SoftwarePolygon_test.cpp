#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "media/MediaServices.h"
#include "platform/Polygon2D.h"
#include "platform/PortFixture.h"

namespace {

constexpr int kW = 48, kH = 40;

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

class SoftwarePolygonTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        InstallMediaServices();
        WindowOffscreen = NewOffscreen(kW, kH, 32);
        SetFlashGraphicsEnabled(1);
        ASSERT_NE(WindowOffscreen->GetFastFlag(), 0);
        shared_ = Polygon2D::New();
    }
    void TearDown() override
    {
        shared_->Destroy();
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        RemoveMediaServices();
        PortFixture::TearDown();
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
        {"other turning sense", {0, 0, 40, 30}, {{5, 5}, {12, 18}, {20, 6}}, true},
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

} // namespace
