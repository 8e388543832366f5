// The surface editor's outlines: projection, hit tests with 3-unit handles, rectangle selection,
// handles drawn onto an offscreen, and the scratch lists.
#include <gtest/gtest.h>

#include <vector>

#include "DesignTestWorld.h"
#include "model/DesignSurface.h"
#include "model/FeatureOutline.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/RenderNode.h"
#include "model/ViewOutline.h"
#include "platform/PortDrawing.h"
#include "platform/PortFixture.h"

namespace {

// A surface view at zoom 2.
class SurfaceView : public ViewState {
public:
    int GetOrientation() const override { return orientation; }
    FixedPoint2 ProjectPoint(const FixedPoint3& p) const override { return {p.x, p.y}; }
    Fixed MapDepth(const FixedPoint3& p, int) const override { return p.z; }
    int MapOrientation(int) const override { return 3; }
    IntPoint ScaleToView(Fixed x, Fixed y) const override
    {
        return {int32_t((int64_t(x) * 2) >> 16), int32_t(-((int64_t(y) * 2) >> 16))};
    }
    int orientation = 8;
};

FeatureOutline* Square(SurfaceView* view, int32_t x, int32_t y, int32_t size)
{
    FeatureOutline* o = FeatureOutline::New();
    o->SetView(view);
    // Clockwise on the screen (y down): the inside view's outer side is the left.
    const IntPoint p[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (const IntPoint& q : p)
        o->points->Append(&q);
    o->dirty = 0;
    return o;
}

// The first surface of a 64-unit box added to w, carrying a 10-unit square feature at (20, 8)
// on the given side (*feature); null when that face has no surface.
DesignSurface* BoxWithSquareFeature(DesignLayersWorld& w, int side, DesignFeature** feature)
{
    DesignObject* box = w.Box(0, 0, 0, 64, 64);
    w.Root()->AddChild(box);
    auto* s
        = dynamic_cast<DesignSurface*>(box->GetSurface(box->GetRenderNode(0)->GetPolygon(0)->face));
    if (s == nullptr)
        return nullptr;
    DynArray* square = OutlineList({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    auto* f = static_cast<DesignFeature*>(s->NewFeature());
    f->Init();
    f->MakePolygon(square, F(20), F(8));
    square->Destroy();
    s->AddFeature(f, side);
    *feature = f;
    return s;
}

TEST(FeatureOutlineTest, HandlesReachThreeUnitsLeftAndAboveButNotRightAndBelow)
{
    SurfaceView view;
    FeatureOutline* o = Square(&view, 100, 100, 40);
    struct Case {
        IntPoint click;
        int want;
        int16_t index;
    };
    const Case cases[] = {
        // The square of a handle runs from 3 before it to 2 after it; then the edges, within
        // their box grown by 3.
        {{97, 100}, 1, 0},
        {{100, 97}, 1, 0},
        {{103, 100}, 2, 0},
        {{100, 103}, 2, 0},
        {{137, 102}, 1, 1},
        {{137, 103}, 2, 0},
        {{143, 100}, 2, 0},
        {{140, 120}, 2, 1},
        {{120, 103}, 2, 0},
        {{120, 104}, 8, -1},
        {{120, 120}, 8, -1},
        {{200, 120}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.click.x << "," << c.click.y);
        IntPoint p = c.click;
        o->hitIndex = -1;
        EXPECT_EQ(o->HitTest(&p, 0, 1), c.want);
        EXPECT_EQ(o->GetHitIndex(), c.index);
        if (c.want == 1) {
            EXPECT_EQ(p, o->GetPoint(c.index));
        }
        // With handles a miss leaves the outline selected.
        EXPECT_EQ(o->GetMark(), c.want == 0 ? kOutlineSelected : c.want);
    }
    // An edge hit moves the point onto the edge.
    IntPoint p = {120, 103};
    o->HitTest(&p, 0, 1);
    EXPECT_EQ(p, (IntPoint{120, 100}));
    o->Destroy();
}

TEST(FeatureOutlineTest, InsideTestsAndMarksWithoutHandles)
{
    SurfaceView view;
    FeatureOutline* o = Square(&view, 0, 0, 20);
    IntPoint in = {10, 10};
    o->SetMark(kOutlineSelected);
    // Flags 4 toggle: a click inside a selected outline clears it; outside leaves it.
    EXPECT_EQ(o->HitTest(&in, 4, 0), 8);
    EXPECT_EQ(o->GetMark(), 0);
    IntPoint out = {30, 10};
    o->SetMark(kOutlineSelected);
    EXPECT_EQ(o->HitTest(&out, 4, 0), 0);
    EXPECT_EQ(o->GetMark(), kOutlineSelected);
    // Without the flag the mark is the result.
    EXPECT_EQ(o->HitTest(&in, 0, 0), 8);
    EXPECT_EQ(o->GetMark(), 8);
    // Probe answers the same and leaves the mark.
    o->SetMark(1);
    EXPECT_EQ(o->Probe(&out, 0, 0), 0);
    EXPECT_EQ(o->GetMark(), 1);
    o->Destroy();

    // A triangle: a point beyond its first edge is outside though inside its bounding box.
    FeatureOutline* t = FeatureOutline::New();
    t->SetView(&view);
    for (IntPoint q : {IntPoint{0, 0}, IntPoint{40, 40}, IntPoint{0, 40}})
        t->points->Append(&q);
    t->dirty = 0;
    IntPoint corner = {30, 5};
    EXPECT_EQ(t->HitTest(&corner, 0, 0), 0);
    IntPoint inside = {5, 30};
    EXPECT_EQ(t->HitTest(&inside, 0, 0), 8);
    // Seen from outside the same points turn the other way: the outer side is the right.
    view.orientation = 7;
    EXPECT_EQ(t->HitTest(&inside, 0, 0), 0);
    t->Destroy();
}

TEST(FeatureOutlineTest, ProjectionScalesPlanePointsAndKeepsPlaneBounds)
{
    DesignLayersWorld w({"L"}, 0);
    DesignFeature* f = nullptr;
    DesignSurface* s = BoxWithSquareFeature(w, 2, &f);
    ASSERT_NE(s, nullptr);
    SurfaceView view;
    s->AttachEditor(&view);
    ASSERT_NE(f->editorOutline, nullptr);
    ASSERT_NE(f->editorPoints, nullptr);
    FeatureOutline* o = f->editorOutline;
    o->Project();
    ASSERT_EQ(o->CountPoints(), f->editorPoints->GetCount());
    int32_t lo = 1 << 30, hi = -(1 << 30);
    for (int32_t i = 0; i < o->CountPoints(); i++) {
        FixedPoint2 e = {0, 0};
        f->editorPoints->GetItem(i, &e);
        const IntPoint v = o->GetPoint(i);
        EXPECT_EQ(v.x, int32_t((int64_t(e.x) * 2) >> 16));
        EXPECT_EQ(v.y, int32_t(-((int64_t(e.y) * 2) >> 16)));
        lo = std::min(lo, e.x >> 16);
        hi = std::max(hi, e.x >> 16);
    }
    EXPECT_EQ(o->minX, lo);
    EXPECT_EQ(o->maxX, hi);
    EXPECT_EQ(o->dirty, 0);
    // Its own bounds as the rectangle: contained.
    EXPECT_TRUE(o->ContainedIn({o->minX, o->maxY, o->maxX, o->minY}));
    EXPECT_FALSE(o->ContainedIn({o->minX + 1, o->maxY, o->maxX, o->minY}));
    // Selection by rectangle with the mode filter.
    DynArray* selection = DynArray::Create(0, int32_t(sizeof(DesignFeature*)), 4);
    s->SelectInRect(selection, {-1000, 1000, 1000, -1000}, 4);
    EXPECT_EQ(selection->GetCount(), 1);
    EXPECT_EQ(o->GetMark(), kOutlineSelected);
    f->editFlags = kFeatureEditHidden;
    selection->SetCount(0);
    s->SelectInRect(selection, {-1000, 1000, 1000, -1000}, 4);
    EXPECT_EQ(selection->GetCount(), 0);
    s->SelectInRect(selection, {-1000, 1000, 1000, -1000}, 2);
    EXPECT_EQ(selection->GetCount(), 1);
    selection->Destroy();
    // A click on it finds it (the inside view shows side 2's features).
    f->editFlags = 0;
    IntPoint centre = {o->centerX, o->centerY};
    EXPECT_EQ(s->FindFeatureAt(&centre, 0, 0, 7), f);
    s->DetachEditor();
    EXPECT_EQ(f->editorOutline, nullptr);
}

TEST(FeatureOutlineTest, ScratchListsOffsetAndClamp)
{
    DynArray* points = DynArray::Create(0, int32_t(sizeof(IntPoint)), 4);
    for (IntPoint p : {IntPoint{-40000, 40000}, IntPoint{5, 6}, IntPoint{-32766, -32767}})
        points->Append(&p);
    const DynArray* out = OffsetPoints(points, 0, 0);
    ASSERT_EQ(out->GetCount(), 3);
    IntPoint q;
    out->GetItem(0, &q);
    EXPECT_EQ(q, (IntPoint{-32767, 40000}));
    out->GetItem(2, &q);
    EXPECT_EQ(q, (IntPoint{-32766, -32767}));
    out = OffsetPoints(points, 5, 6);
    out->GetItem(1, &q);
    EXPECT_EQ(q, (IntPoint{0, 0}));
    DynArray* indices = DynArray::Create(0, 2, 4);
    for (int16_t i : {1, 0, 7})
        indices->Append(&i);
    out = GatherIndexed(points, indices, 1, 1);
    ASSERT_EQ(out->GetCount(), 2); // index 7 names no point
    out->GetItem(0, &q);
    EXPECT_EQ(q, (IntPoint{4, 5}));
    indices->Destroy();
    points->Destroy();
    FreeOutlineScratch();
}

class FeatureOutlineDrawTest : public PortFixture {};

// Handles are 5 x 5 squares inverted onto the port, only for points inside the view.
TEST_F(FeatureOutlineDrawTest, HandlesAreFiveByFiveSquaresInsideTheView)
{
    K_Offscreen* port = NewOffscreen(40, 30, 32);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            port->SetPixel(x, y, Rgb(255, 255, 255));
    SetCurrentDC(port->GetDC());
    SurfaceView view;
    view.rect = {0, 0, 30, 30};
    FeatureOutline* o = FeatureOutline::New();
    o->SetView(&view);
    for (IntPoint p : {IntPoint{5, 5}, IntPoint{20, 10}, IntPoint{35, 10}})
        o->points->Append(&p);
    o->dirty = 0;
    o->DrawHandles();
    SetCurrentDC(nullptr);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            const bool want
                = (x >= 3 && x < 8 && y >= 3 && y < 8) || (x >= 18 && x < 23 && y >= 8 && y < 13);
            const RGB16 c = port->GetPixel(x, y);
            EXPECT_EQ(c.red == 0, want) << x << "," << y;
        }
    o->Destroy();
    port->Dispose();
}

// The corner tool's rubber band on a 30-unit square: with an edge held, the held corner is
// joined to the pointer and on to the next corner when the pointer lies in the quadrilateral
// of the corner before, the held corner, the corner two after and the next corner (the
// platform's four-sided test), else straight to the next corner; with a corner held, the
// corner before, the held corner and the next are joined.
TEST_F(FeatureOutlineDrawTest, InsertFeedbackBendsTheHeldEdgeOnlyInsideTheQuadrilateral)
{
    struct Case {
        const char* what;
        int16_t mark, held;
        IntPoint pointer;
        int answer;
        std::vector<IntPoint> inked, clear;
    };
    // Corners (10, 10), (40, 10), (40, 40), (10, 40), clockwise on the screen; edge 0 is the
    // top, edge 3 the left side.
    const Case cases[] = {
        {"top edge, pointer inside the quadrilateral", kOutlineEdgeHeld, 0, {24, 46}, 1,
            {{17, 28}, {32, 28}}, {{25, 10}}},
        {"top edge, pointer outside it", kOutlineEdgeHeld, 0, {24, 4}, 0, {{25, 10}},
            {{17, 7}, {32, 7}}},
        {"left side, pointer inside the quadrilateral", kOutlineEdgeHeld, 3, {56, 4}, 1,
            {{33, 22}, {33, 7}}, {{10, 25}}},
        {"right side, pointer outside it", kOutlineEdgeHeld, 1, {46, 24}, 0, {{40, 25}},
            {{43, 17}, {43, 32}}},
        {"top left corner held", kOutlinePointHeld, 0, {24, 4}, 1, {{10, 25}, {25, 10}},
            {{40, 25}, {25, 40}, {17, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K_Offscreen* port = NewOffscreen(60, 60, 32);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++)
                port->SetPixel(x, y, Rgb(255, 255, 255));
        SetCurrentDC(port->GetDC());
        PortSetPenMode(1);
        PortSetForeColor({0, 0, 0});
        SurfaceView view;
        FeatureOutline* o = Square(&view, 10, 10, 30);
        o->SetMark(c.mark);
        o->hitIndex = c.held;
        EXPECT_EQ(o->DrawInsertFeedback(c.pointer.x, c.pointer.y), c.answer);
        SetCurrentDC(nullptr);
        // A line passes through a point when it inks that pixel or one beside it.
        auto inked = [&](IntPoint p) {
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if (port->GetPixel(p.x + dx, p.y + dy).red == 0)
                        return true;
            return false;
        };
        for (IntPoint p : c.inked)
            EXPECT_TRUE(inked(p)) << "no line through " << p.x << "," << p.y;
        for (IntPoint p : c.clear)
            EXPECT_FALSE(inked(p)) << "a line through " << p.x << "," << p.y;
        o->Destroy();
        port->Dispose();
    }
}

std::vector<std::vector<IntPoint>> g_texturedPoints;
std::vector<std::vector<FixedPoint2>> g_texturedCoords;

int RecordTexturing(const OutlineTexturing& d)
{
    g_texturedPoints.push_back(*d.points);
    g_texturedCoords.push_back(*d.coords);
    return 0;
}

// A textured feature hands the textured drawing its pane points and its coordinates scaled by
// the image's height; in the outside view both come the other way round. Without the drawing,
// or on the other side's outline, nothing is handed over.
TEST_F(FeatureOutlineDrawTest, TexturedOutlinesHandTheirPointsAndScaledCoordinates)
{
    DesignLayersWorld w({"L"}, 0);
    DesignFeature* f = nullptr;
    DesignSurface* s = BoxWithSquareFeature(w, 1, &f);
    ASSERT_NE(s, nullptr);
    auto* texture = new TextureEntry();
    texture->image = new TextureImage(kImageMemory);
    K_Offscreen* picture = NewOffscreen(16, 32, 32);
    ASSERT_EQ(texture->image->source->SetPixelsFrom(picture), 0);
    picture->Dispose();
    texture->repeatY = F(1.5);
    f->SetTexture(texture);
    f->textureCoords->SetCount(0);
    const FixedPoint2 unit[4] = {{0, 0}, {0, F(1)}, {F(1), F(1)}, {F(1), 0}};
    for (const FixedPoint2& c : unit)
        f->textureCoords->Append(&c);
    K_Offscreen* port = NewOffscreen(200, 200, 32);
    SetCurrentDC(port->GetDC());
    SurfaceView view;
    view.rect = {0, 0, 200, 200};
    s->AttachEditor(&view);
    FeatureOutline* o = f->editorOutline;
    ASSERT_NE(o, nullptr);
    g_texturedPoints.clear();
    g_texturedCoords.clear();
    // Without the textured drawing the outline is drawn plain.
    o->Draw();
    EXPECT_TRUE(g_texturedPoints.empty());
    OutlineTextureHook = RecordTexturing;
    o->Draw();
    ASSERT_EQ(g_texturedPoints.size(), 1u);
    ASSERT_EQ(g_texturedPoints[0].size(), 4u);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(g_texturedPoints[0][size_t(i)], o->GetPoint(i)) << i;
        // 32 rows times a repeat of 1.5.
        EXPECT_EQ(g_texturedCoords[0][size_t(i)].x, unit[i].x * 48) << i;
        EXPECT_EQ(g_texturedCoords[0][size_t(i)].y, unit[i].y * 48) << i;
    }
    // The outside view hands both lists reversed.
    view.orientation = 7;
    o->dirty = 1;
    o->Draw();
    ASSERT_EQ(g_texturedPoints.size(), 2u);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(g_texturedPoints[1][size_t(3 - i)], o->GetPoint(i)) << i;
        EXPECT_EQ(g_texturedCoords[1][size_t(3 - i)].y, unit[i].y * 48) << i;
    }
    OutlineTextureHook = nullptr;
    s->DetachEditor();
    SetCurrentDC(nullptr);
    f->SetTexture(nullptr);
    delete texture->image;
    texture->image = nullptr;
    texture->Destroy();
    port->Dispose();
}

} // namespace
