// The observer's clipping at the view planes: crossings, carried values, and polygons cut to the
// view with their new corners projected onto its edges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "walkview/Observer.h"
#include "walkview/ObserverView.h"

namespace {

struct Viewer : TestWorld {
    Observer* obs = new Observer();
    ObserverView* view;
    Viewer()
    {
        EXPECT_EQ(obs->Init(world), 0);
        obs->SetViewSize(160, 100);
        obs->SetLens(15, 35);
        view = obs->GetView();
        view->centreX = 160;
        view->centreY = 100;
    }
    ~Viewer() { obs->Destroy(); }
};

TEST(ObserverClipTest, CrossingsAndCarriedValuesLieWhereThePlaneCuts)
{
    const CameraPoint p = {0, 6400, 0, 0}, q = {-12800, 6400, 640, 0};
    struct Case {
        int64_t a, b;
        CameraPoint want;
    } cases[] = {
        {1, -1, {-6400, 6400, 320, 0}},
        {3, -1, {-9600, 6400, 480, 0}},
        {0, -5, {0, 6400, 0, 0}},
        // Plane values far beyond 32 bits (far points, large shifts) still divide exactly.
        {int64_t(1) << 40, -(int64_t(1) << 40), {-6400, 6400, 320, 0}},
    };
    for (const Case& c : cases) {
        const CameraPoint x = Observer::ClipCrossing(p, q, c.a, c.b);
        EXPECT_EQ(x.x, c.want.x) << c.a << " " << c.b;
        EXPECT_EQ(x.y, c.want.y);
        EXPECT_EQ(x.z, c.want.z);
        EXPECT_EQ(Observer::InterpolateValue(0, 0x100000, c.a, c.b),
            int32_t(std::lround(double(c.a) / double(c.a - c.b) * 0x100000)));
    }
    Fixed u, v;
    Observer::InterpolateTexCoord(0, 0x40000, 0x80000, 0, 1, -3, &u, &v);
    EXPECT_EQ(u, 0x20000);
    EXPECT_EQ(v, 0x30000);
}

// A triangle with one corner beyond the right plane becomes a quadrilateral whose two new
// corners sit on the view's right edge; one wholly behind the eye is gone.
TEST(ObserverClipTest, PolygonsAreCutToTheViewPlanes)
{
    Viewer w;
    const int16_t at[3] = {0, 0, 0};
    w.obs->SetPosition(at);
    auto polygon = [](std::initializer_list<std::array<double, 3>> pts) {
        DynArray* list = DynArray::Create(0, sizeof(FixedPoint3), 4);
        for (const auto& p : pts) {
            const FixedPoint3 f = {F(p[0]), F(p[1]), F(p[2])};
            list->Append(&f);
        }
        return list;
    };
    std::vector<IntPoint> out;
    DynArray* inside = polygon({{-10, 100, 10}, {10, 100, 10}, {0, 100, -10}});
    ASSERT_EQ(w.view->ProjectWorldPolygon(inside, &out), 0);
    EXPECT_EQ(out.size(), 3u);
    DynArray* cut = polygon({{-10, 100, 10}, {400, 100, 0}, {-10, 100, -10}});
    ASSERT_EQ(w.view->ProjectWorldPolygon(cut, &out), 0);
    ASSERT_EQ(out.size(), 4u);
    int onEdge = 0;
    for (const IntPoint& p : out)
        onEdge += p.x == w.view->centreX + w.obs->edgeX;
    EXPECT_EQ(onEdge, 2);
    DynArray* behind = polygon({{-10, -100, 10}, {10, -100, 10}, {0, -100, -10}});
    EXPECT_EQ(w.view->ProjectWorldPolygon(behind, &out), -1);
    // Around the eye on every side: cut by all four planes, a many-sided polygon comes out.
    DynArray* ring = DynArray::Create(0, sizeof(FixedPoint3), 4);
    for (int i = 0; i < 40; i++) {
        const double a = 2 * M_PI * i / 40;
        const FixedPoint3 f = {F(900 * std::cos(a)), F(50), F(900 * std::sin(a))};
        ring->Append(&f);
    }
    ASSERT_EQ(w.view->ProjectWorldPolygon(ring, &out), 0);
    for (const IntPoint& p : out) {
        EXPECT_LE(std::abs(p.x - w.view->centreX), w.obs->edgeX + 1);
        EXPECT_LE(std::abs(p.y - w.view->centreY), w.obs->edgeY + 1);
    }
    for (DynArray* l : {inside, cut, behind, ring})
        l->Destroy();
}

} // namespace
