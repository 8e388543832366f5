#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "PortFixture.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "win32/testing.h"

namespace {

constexpr int kW = 40, kH = 30;

void ExpectPoints(const std::vector<IntPoint>& got, const std::vector<IntPoint>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
    }
}

TEST(PolygonPointsTest, DeviceListsDropRepeatsInBothOrders)
{
    PolygonOriginHook = [] { return POINT{100, 200}; };
    const std::vector<IntPoint> in = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 0}};
    ExpectPoints(PolygonToDevice(in, 1), {{100, 200}, {110, 200}, {110, 190}});
    ExpectPoints(PolygonToDevice(in, 0), {{100, 200}, {110, 190}, {110, 200}});
    const std::vector<IntPoint> array = {{5, 5}, {0, 0}, {10, 0}};
    ExpectPoints(
        IndexedPolygonToDevice(array, {1, 2, 2, 0}, 1), {{100, 200}, {110, 200}, {105, 195}});
    ExpectPoints(CopyPolygonToScratch(in, 1), {{0, 0}, {10, 10}, {10, 0}, {0, 0}, {0, 0}});
    PolygonOriginHook = nullptr;
    ExpectPoints(PolygonToDevice({{3, 4}, {5, 6}, {7, 1}}, 1), {{3, -4}, {5, -6}, {7, -1}});
    const std::vector<FixedPoint2> flipped = FlipPolygonY({{0, 0}, {1 << 16, 99 << 16}}, 100, 0);
    EXPECT_EQ(flipped[0].y, 0x630000);
    EXPECT_EQ(flipped[1].y, 0);
    EXPECT_EQ(FlipPolygonY({{0, 0}, {1 << 16, 99 << 16}}, 100, 1)[0].x, 1 << 16);
}

// Draws on a white 32-bit bitmap through the current DC, view origin at the bottom left.
class PolygonDrawingTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        TestResetDesktop();
        InitGraphics(nullptr);
        OpenBitmapDC(kW, kH);
        PolygonOriginHook = [] { return POINT{0, kH - 1}; };
    }
    void TearDown() override
    {
        PolygonOriginHook = nullptr;
        CloseBitmapDC();
        ShutdownGraphics();
        PortFixture::TearDown();
    }
    uint32_t Pixel(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    std::set<std::pair<int, int>> NonWhite() const
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Pixel(x, y) != 0xFFFFFF)
                    s.insert({x, y});
        return s;
    }
};

TEST_F(PolygonDrawingTest, UnboundedClipFillsAndFramesAsGdiDoes)
{
    Polygon2D unbounded;
    const RGB16 red{0xFF00, 0, 0}, blue{0, 0, 0xFF00};
    const std::vector<IntPoint> tri = {{5, 5}, {30, 5}, {15, 25}};
    EXPECT_EQ(unbounded.DrawPolygon(tri, 12, 0, 0, &red, &blue, 1, nullptr), 1);
    const auto drawn = NonWhite();
    EXPECT_EQ(Pixel(5, kH - 6), uint32_t(RGB(0, 0, 0xFF))); // the frame is on top
    EXPECT_EQ(Pixel(15, kH - 10), uint32_t(RGB(0xFF, 0, 0)));
    // The same polygon filled with the port's pen and its closed frame of 4 points, in the order
    // given, drawn by hand cover the same pixels.
    PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
    const POINT pts[4] = {{5, kH - 6}, {30, kH - 6}, {15, kH - 26}, {5, kH - 6}};
    PortSetForeColor(red);
    Polygon(dc_, pts, 4);
    PortSetForeColor(blue);
    Polyline(dc_, pts, 4);
    EXPECT_EQ(NonWhite(), drawn);
}

// View points of device points (the fixture's origin is the bottom left).
std::vector<IntPoint> View(const std::vector<IntPoint>& device)
{
    std::vector<IntPoint> v;
    for (const IntPoint& p : device)
        v.push_back({p.x, kH - 1 - p.y});
    return v;
}

TEST_F(PolygonDrawingTest, BoundedClipCutsAndOutsideDrawsNothing)
{
    Polygon2D unbounded;
    Polygon2D* clip = unbounded.IntersectRect({10, 5, 30, 20}); // device rectangle
    ASSERT_NE(clip, nullptr);
    const RGB16 black{0, 0, 0};
    const std::vector<IntPoint> big = {{0, 0}, {39, 0}, {39, 29}, {0, 29}};
    EXPECT_EQ(clip->DrawPolygon(big, 8, 0, 0, &black, nullptr, 1, nullptr), 1);
    // The fill is the clip's rectangle drawn with the port's pen: its edges included.
    std::set<std::pair<int, int>> want;
    for (int y = 5; y <= 20; ++y)
        for (int x = 10; x <= 30; ++x)
            want.insert({x, y});
    EXPECT_EQ(NonWhite(), want);
    PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
    const std::vector<IntPoint> away = {{32, 0}, {39, 0}, {39, 3}};
    EXPECT_EQ(clip->DrawPolygon(away, 12, 0, 0, &black, &black, 1, nullptr), 0);
    EXPECT_TRUE(NonWhite().empty());
    clip->Destroy();
}

// A frame through a clip runs along the outline of what is left: where the clip cut the
// polygon, along the clip's edges.
TEST_F(PolygonDrawingTest, FramesThroughAClipFollowTheCutOutline)
{
    Polygon2D unbounded;
    Polygon2D* clip = unbounded.IntersectRect({10, 5, 30, 20}); // device rectangle
    ASSERT_NE(clip, nullptr);
    const RGB16 black{0, 0, 0};
    // A rectangle covering the whole bitmap: its frame is the clip's rectangle.
    const std::vector<IntPoint> big = {{0, 0}, {39, 0}, {39, 29}, {0, 29}};
    EXPECT_EQ(clip->DrawPolygon(big, 4, 0, 0, nullptr, &black, 1, nullptr), 1);
    std::set<std::pair<int, int>> ring;
    for (int x = 10; x <= 30; ++x)
        ring.insert({x, 5}), ring.insert({x, 20});
    for (int y = 5; y <= 20; ++y)
        ring.insert({10, y}), ring.insert({30, y});
    EXPECT_EQ(NonWhite(), ring);

    // A triangle whose base lies below the clip and whose sides leave it at x 10 and x 30:
    // its frame has lines along x 10, x 30 and y 20, and nothing outside the clip.
    PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
    const std::vector<IntPoint> tri = View({{20, 0}, {40, 26}, {0, 26}});
    EXPECT_EQ(clip->DrawPolygon(tri, 4, 0, 0, nullptr, &black, 1, nullptr), 1);
    const auto drawn = NonWhite();
    for (int y = 14; y <= 19; ++y) {
        EXPECT_TRUE(drawn.count({10, y})) << "x 10, y " << y;
        EXPECT_TRUE(drawn.count({30, y})) << "x 30, y " << y;
    }
    for (int x = 11; x <= 29; ++x)
        EXPECT_TRUE(drawn.count({x, 20})) << "y 20, x " << x;
    for (const auto& [x, y] : drawn) {
        EXPECT_TRUE(x >= 10 && x <= 30 && y >= 5 && y <= 20) << x << "," << y;
        EXPECT_FALSE(x > 10 && x < 30 && y > 13 && y < 20) << "inside: " << x << "," << y;
    }
    clip->Destroy();
}

TEST_F(PolygonDrawingTest, GreyPatternFramesInMiddleGreyAndRestoreTheFillColour)
{
    Polygon2D unbounded;
    const RGB16 red{0xFF00, 0, 0};
    const std::vector<IntPoint> square = {{5, 5}, {20, 5}, {20, 20}, {5, 20}};
    const int pattern = GetPatternNumber();
    unbounded.DrawPolygon(square, 4, 0, 3, &red, nullptr, 1, nullptr);
    EXPECT_EQ(Pixel(12, kH - 1 - 5), 0x808080u);
    EXPECT_EQ(PortGetForeColor().red, 0xFF00);
    EXPECT_EQ(GetPatternNumber(), pattern);
    unbounded.DrawPolygon(square, 4, 0, 3, nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(PortGetForeColor().red, 0);
}

struct Scene {
    Polygon2D* clip;
    std::vector<std::vector<IntPoint>> polygons;
    std::vector<PickRecord> records;
    int drawn = 0;
};

int DrawScene(void* context)
{
    auto* s = static_cast<Scene*>(context);
    const RGB16 black{0, 0, 0};
    for (size_t i = 0; i < s->polygons.size(); ++i)
        s->drawn
            += s->clip->DrawPolygon(s->polygons[i], 8, 0, 0, &black, nullptr, 1, &s->records[i]);
    return 77;
}

TEST_F(PolygonDrawingTest, PickingAnswersTheFrontMostPolygonUnderThePoint)
{
    Polygon2D unbounded;
    int a = 1, b = 2, c = 3;
    Scene scene{&unbounded,
        {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{10, 0}, {30, 0}, {30, 20}, {10, 20}},
            {{32, 0}, {39, 0}, {39, 8}}},
        {{&a, nullptr, nullptr, 0, 0}, {&b, nullptr, nullptr, 1, 2}, {&c, nullptr, &c, -1, -1}}};
    PickRecord out{};
    // Device (15, 19) is view (15, 10): under both squares; the second was drawn last.
    EXPECT_EQ(PickByDrawing(DrawScene, &scene, 15, kH - 1 - 10, &out), 77);
    EXPECT_EQ(out.object, &b);
    EXPECT_EQ(out.side, 2);
    EXPECT_EQ(IsPickMode(), 0);
    EXPECT_TRUE(NonWhite().empty()); // nothing drawn while picking
    EXPECT_EQ(PickByDrawing(DrawScene, &scene, 5, kH - 1 - 10, &out), 77);
    EXPECT_EQ(out.object, &a);
    // Only a transparent polygon under the point: nothing is picked.
    PickIsTransparentHook = [](const PickRecord& r) { return r.featureData ? 1 : 0; };
    EXPECT_EQ(PickByDrawing(DrawScene, &scene, 37, kH - 1 - 2, &out), 77);
    EXPECT_EQ(out.object, nullptr);
    EXPECT_EQ(out.surface, -1);
    PickIsTransparentHook = nullptr;
    // A bounded clip: a polygon outside it cannot be picked.
    Polygon2D* clip = unbounded.IntersectRect({0, 0, 12, kH - 1});
    scene.clip = clip;
    EXPECT_EQ(PickByDrawing(DrawScene, &scene, 15, kH - 1 - 10, &out), 77);
    EXPECT_EQ(out.object, nullptr);
    EXPECT_EQ(PickByDrawing(DrawScene, &scene, 11, kH - 1 - 10, &out), 77);
    EXPECT_EQ(out.object, &b);
    clip->Destroy();
}

} // namespace

namespace {

TEST(PolygonPointsTest, RectangleClipShiftsCutsAndNegates)
{
    PolygonOriginHook = [] { return POINT{10, 20}; };
    const IntRect rect = {10, 20, 60, 70}; // (0, 0, 50, 50) after the origin
    const std::vector<IntPoint> inside = {{15, 25}, {40, 25}, {30, 50}};
    const std::vector<IntPoint> in = ClipPolygonToRect(inside, rect, 2, 3);
    ASSERT_EQ(in.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(in[i].x, inside[i].x - 10 - 2);
        EXPECT_EQ(in[i].y, -(inside[i].y - 20 - 3));
    }
    EXPECT_TRUE(ClipPolygonToRect({{100, 100}, {120, 100}, {110, 130}}, rect, 0, 0).empty());
    // A square across the right edge is cut at x = 50.
    const std::vector<IntPoint> cut = ClipIndexedPolygonToRect(
        {{40, 30}, {80, 30}, {80, 50}, {40, 50}}, {0, 1, 2, 3}, rect, 0, 0);
    const std::vector<IntPoint> want = {{30, -10}, {50, -10}, {50, -30}, {30, -30}};
    ASSERT_EQ(cut.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(cut[i].x, want[i].x) << i;
        EXPECT_EQ(cut[i].y, want[i].y) << i;
    }
    PolygonOriginHook = nullptr;
}

// The clip keeps its working lists between calls: an answer passed back in as the polygon, and
// calls of either kind in turn, give what the same points in a list of their own give.
TEST(PolygonPointsTest, RectangleClipTakesItsOwnAnswerAndRepeats)
{
    PolygonOriginHook = [] { return POINT{0, 0}; };
    const IntRect rect = {0, 0, 50, 50};
    // A diamond over every edge of the rectangle: four cutting passes.
    const std::vector<IntPoint> diamond = {{25, -20}, {70, 25}, {25, 70}, {-20, 25}};
    const std::vector<IntPoint> first = ClipPolygonToRect(diamond, rect, 0, 0);
    ASSERT_EQ(first.size(), 8u);
    std::vector<IntPoint> flipped;
    for (const IntPoint& p : first)
        flipped.push_back({p.x, -p.y});
    const std::vector<IntPoint> fromCopy = ClipPolygonToRect(flipped, rect, 0, 0);
    ASSERT_EQ(ClipPolygonToRect(diamond, rect, 0, 0).size(), 8u);
    const std::vector<IntPoint>& own = ClipPolygonToRect(diamond, rect, 0, 0);
    std::vector<IntPoint> ownFlipped = own;
    for (IntPoint& p : ownFlipped)
        p.y = -p.y;
    const std::vector<IntPoint> again = ClipPolygonToRect(ownFlipped, rect, 0, 0);
    const std::vector<IntPoint> indexed
        = ClipIndexedPolygonToRect(diamond, {0, 1, 2, 3, 7, -1}, rect, 0, 0);
    const std::vector<IntPoint> last = ClipPolygonToRect(diamond, rect, 0, 0);
    auto same = [](const std::vector<IntPoint>& a, const std::vector<IntPoint>& b) {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](const IntPoint& p, const IntPoint& q) { return p.x == q.x && p.y == q.y; });
    };
    EXPECT_TRUE(same(fromCopy, first));
    EXPECT_TRUE(same(again, first));
    EXPECT_TRUE(same(indexed, first));
    EXPECT_TRUE(same(last, first));
    const std::vector<IntPoint> expected
        = ClipPolygonToRect(std::vector<IntPoint>(first), rect, 0, 0);
    const std::vector<IntPoint>& self = ClipPolygonToRect(diamond, rect, 0, 0);
    const std::vector<IntPoint> fromSelf = ClipPolygonToRect(self, rect, 0, 0);
    EXPECT_TRUE(same(fromSelf, expected));
    PolygonOriginHook = nullptr;
}

} // namespace
