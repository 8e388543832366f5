// Objects in the design views through the views' own projection and outlines: a reviewed picture
// of a small scene in a top and a front view, and picking, handles, culling and drag feedback
// checked against the scene's geometry.
#include <gtest/gtest.h>

#include "editors/DesignOutline.h"
#include "editors/EditorHooks.h"
#include "editors/DesignViewState.h"
#include "model/DesignSurface.h"
#include "model/DesignTestWorld.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "platform/PortDrawing.h"
#include "platform/PortFixture.h"
#include "tests/editors/SelectionPixels.h"
#include "tests/model/SceneParts.h"
#include "win32/golden_util.h"

namespace {

constexpr int kPaneW = 200, kH = 150, kW = 2 * kPaneW;
constexpr Fixed kZoom = 2 << 16;

// Two boxes, a group of two and a decal on the second box's top; a far box outside both views.
struct Scene {
    DesignLayersWorld w{{"Walls", "Things"}, 0};
    DesignObject *a, *b, *group, *c, *d, *far;

    Scene()
    {
        w.layers[0].color = {0xC000, 0x3000, 0x3000};
        w.layers[0].SetFlag(kLayerColored, 1);
        w.layers[1].SetFlag(kLayerColored, 0);
        DesignObject* root = w.Root();
        a = w.Box(10, 10, 0, 30, 20);
        root->AddChild(a);
        b = w.Box(55, 30, 0, 25, 40);
        b->SetLayer(&w.layers[1], 0);
        b->SetColor({0x4000, 0xB000, 0x5000}, 0xFFFF, 1);
        root->AddChild(b);
        group = w.Group();
        root->AddChild(group);
        c = w.Box(15, 50, 0, 12, 12);
        d = w.Box(30, 52, 0, 10, 30);
        group->AddChild(c);
        group->AddChild(d);
        far = w.Box(500, 500, 0, 10, 10);
        root->AddChild(far);
        if (Surface* top = FaceFacing(b, 0, 0, 256)) {
            DynArray* square = OutlineList({{0, 0}, {0, 12}, {12, 12}, {12, 0}});
            SurfaceFeature* f = top->NewFeature();
            f->Init();
            f->MakePolygon(square, F(6), F(6));
            square->Destroy();
            top->AddFeature(f, 2);
            f->SetColor({0x1000, 0x1000, 0x9000}, 0xFFFF);
            decal = f;
        }
    }
    SurfaceFeature* decal = nullptr;
};

class DesignOutlineTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        OpenBitmapDC(kW, kH);
        // The top view on the left, the front view on the right (from 5 units below the
        // floor), both 100 x 75 units at two pixels a unit.
        top.number = 0;
        top.SetOrientation(1);
        top.Setup({0, 0, kPaneW, kH}, {0, 75, 100, 0}, 0, -kH, kZoom, 8);
        front.number = 1;
        front.SetOrientation(3);
        front.Setup({kPaneW, 0, kW, kH}, {0, 70, 100, -5}, -kPaneW, -kH + 10, kZoom, 8);
    }
    void TearDown() override
    {
        CloseBitmapDC();
        InstallEditingServices(nullptr);
        PortFixture::TearDown();
    }
    void DrawView(Scene& s, DesignViewState* view)
    {
        s.w.Root()->BuildOutlines(view);
        s.w.Root()->DrawTree(view);
    }
    // The top view drawn and its picture; the pen then black and XOR, as feedback draws.
    TestImage DrawTopForFeedback(Scene& s)
    {
        DrawView(s, &top);
        const TestImage before = Shot();
        PortSetPenMode(1);
        PortSetForeColor({0, 0, 0});
        return before;
    }
    TestImage Shot() const
    {
        TestImage im;
        im.width = kW;
        im.height = kH;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const COLORREF c = GetPixel(dc_, x, y);
                im.pixels.push_back(
                    uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
            }
        return im;
    }
    uint32_t At(int x, int y) const { return Shot().At(x, y); }
    // A pane pixel of the top view as the outlines keep it (absolute view pixels).
    IntPoint TopPixel(double wx, double wy) const { return {int32_t(wx * 2), int32_t(-wy * 2)}; }

    DesignViewState top, front;
};

TEST_F(DesignOutlineTest, TopAndFrontViewsMatchTheirReviewedPicture)
{
    Scene s;
    ASSERT_NE(s.decal, nullptr);
    DrawView(s, &top);
    DrawView(s, &front);
    // The first box is selected: its handles in both views.
    s.a->DrawEditHandles(&top);
    s.a->DrawEditHandles(&front);
    golden::Compare(Shot(), "design_views.png");
}

// Selecting an object adds its handles and keeps its edges: in the view that looks down on the
// boxes' outlines and in the one that sees their sides, filled in a layer's colour or their own,
// and for a group, whose members keep theirs. A rigid object's outline turns red.
TEST_F(DesignOutlineTest, ASelectedObjectKeepsItsEdgesBetweenItsHandles)
{
    struct Case {
        const char* what;
        DesignObject* Scene::*object;
        bool inFront;
        bool rigid = false;
    };
    const Case cases[] = {
        {"box in the layer's colour, top", &Scene::a, false},
        {"box in the layer's colour, front", &Scene::a, true},
        {"box in its own colour, top", &Scene::b, false},
        {"box in its own colour, front", &Scene::b, true},
        {"group, top", &Scene::group, false},
        {"rigid box, top", &Scene::a, false, true},
        {"rigid box, front", &Scene::a, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        if (c.rigid)
            (s.*c.object)->flags |= kDesignRigid;
        PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
        DrawView(s, &top);
        DrawView(s, &front);
        const TestImage plain = Shot();
        DesignViewState* view = c.inFront ? &front : &top;
        DesignObject* o = s.*c.object;
        EXPECT_EQ(o->DrawEditHandles(view), 0);
        const TestImage selected = Shot();
        auto* outline = dynamic_cast<DesignOutline*>(o->GetOutline(view));
        ASSERT_NE(outline, nullptr);
        std::vector<ViewPixel> vertices;
        for (int16_t i : outline->order) {
            const IntPoint p = outline->points[size_t(i)];
            vertices.push_back({p.x - view->GetOrigin().x, p.y - view->GetOrigin().y});
        }
        ASSERT_GE(vertices.size(), 4u);
        EXPECT_EQ(HandlesShown(plain, selected, vertices), int(vertices.size()));
        const uint32_t selection = c.rigid ? 0xFF0000u : 0u;
        const std::vector<ViewPixel> lost = EdgePixelsLost(plain, selected, vertices, selection);
        EXPECT_TRUE(lost.empty()) << lost.size() << " edge pixels lost, the first at "
                                  << lost.front().x << "," << lost.front().y;
        if (c.rigid) {
            EXPECT_GT(EdgePixelsIn(plain, selected, selection), 20);
        }
    }
}

TEST_F(DesignOutlineTest, FacesFillWhereTheGeometrySaysAndTheFarBoxIsNotProjected)
{
    Scene s;
    DrawView(s, &top);
    // Inside each box's top face, its colour; outside every object, white.
    EXPECT_EQ(At(2 * 25, kH - 2 * 25), 0xC03030u);
    EXPECT_EQ(At(2 * 60, kH - 2 * 35), 0x40B050u);
    EXPECT_EQ(At(2 * 95, kH - 2 * 5), 0xFFFFFFu);
    // The decal is framed on the box's top (a grey dotted frame), not filled.
    EXPECT_EQ(At(2 * 67, kH - 2 * 42), 0x40B050u);
    int framed = 0;
    for (int x = 2 * 56; x < 2 * 67; x++)
        framed += At(x, kH - 2 * 42) == 0x808080u;
    EXPECT_GT(framed, 0);
    // The box far outside the view was never projected.
    EXPECT_EQ(s.far->GetOutline(&top)->dirty, 1);
    EXPECT_EQ(s.a->GetOutline(&top)->dirty, 0);
    // The front view sees the boxes' sides: the tall one reaches 40 units up.
    DrawView(s, &front);
    EXPECT_EQ(At(kPaneW + 2 * 67, kH - 10 - 2 * 38), 0x40B050u);
    EXPECT_EQ(At(kPaneW + 2 * 67, kH - 10 - 2 * 42), 0xFFFFFFu);
}

TEST_F(DesignOutlineTest, PickingAnswersTheObjectUnderThePoint)
{
    Scene s;
    DrawView(s, &top);
    DesignObject* root = s.w.Root();
    struct Case {
        double x, y;
        DesignObject* want;
    };
    const Case cases[] = {
        {25, 25, s.a},
        {67, 42, s.b},
        // A member of a group picks the group.
        {21, 56, s.group},
        {35, 57, s.group},
        // Nothing there: the root answers itself.
        {95, 5, root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(root->PickAt(TopPixel(c.x, c.y), &top, 4), c.want);
    }
    // A grabbed corner of the first box: a vertex hit, the point moved onto it.
    IntPoint p = TopPixel(10, 10);
    p.x += 2;
    IntPoint out = {0, 0};
    EXPECT_EQ(s.a->HitTestHandles(&p, &out, &top), 1);
    EXPECT_EQ(out, TopPixel(10, 10));
    // Three pixels left of a corner misses it (the edge is hit instead); three right of it
    // hits, four does not.
    DesignOutline* o = static_cast<DesignOutline*>(s.a->GetOutline(&top));
    int16_t index = -1;
    const IntPoint corner = TopPixel(40, 40);
    IntPoint q = {corner.x - 3, corner.y};
    EXPECT_EQ(o->HitTestHandle(&q, &index, 1), 2);
    EXPECT_EQ(q, (IntPoint{corner.x - 3, corner.y}));
    q = {corner.x + 3, corner.y};
    EXPECT_EQ(o->HitTestHandle(&q, &index, 1), 1);
    EXPECT_EQ(q, corner);
    q = {corner.x + 4, corner.y};
    EXPECT_NE(o->HitTestHandle(&q, &index, 1), 1);
}

// An outline's culling bounds are whole view units: zooming or scrolling the view, which only
// re-projects the points, leaves them right. The far box is drawn and caught by a rubber band
// over the pane exactly when the view shows it.
TEST_F(DesignOutlineTest, CullingBoundsHoldInViewUnitsWhateverTheZoom)
{
    Scene s;
    DrawView(s, &top);
    DesignObject* root = s.w.Root();
    auto* distant = s.far->GetOutline(&top);
    ASSERT_NE(distant, nullptr);
    struct Case {
        const char* what;
        double zoom;
        IntRect world; // what the pane shows, top the larger y
        bool farSeen;
    };
    const Case cases[] = {
        {"a quarter pixel a unit, from the origin", 0.25, {0, 600, 800, 0}, true},
        {"two pixels a unit, from the origin", 2, {0, 75, 100, 0}, false},
        {"one pixel a unit, scrolled onto the far box", 1, {450, 560, 650, 410}, true},
        {"one pixel a unit, scrolled past it", 1, {520, 560, 720, 410}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fixed zoom = F(c.zoom);
        const int32_t ox = int32_t(c.world.left * c.zoom), oy = int32_t(-c.world.top * c.zoom);
        top.Setup({0, 0, kPaneW, kH}, c.world, ox, oy, zoom, 8);
        // The canvas re-projects after a change of zoom; the bounds are not made again.
        distant->SetDirty(1);
        EXPECT_EQ(distant->bounds, (IntRect{499, 511, 511, 499}));
        EXPECT_EQ(top.RectVisible(distant->bounds) != 0, c.farSeen);
        PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
        root->DrawTree(&top);
        const int px = int(505 * c.zoom) - ox, py = int(-505 * c.zoom) - oy;
        if (c.farSeen) {
            EXPECT_NE(At(px, py), 0xFFFFFFu) << px << "," << py;
        }
        DynArray* found = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 8);
        ASSERT_NE(found, nullptr);
        ModelObject* parent = nullptr;
        root->CollectHitsInRect(found, {ox, oy, ox + kPaneW, oy + kH}, &parent, &top, 4);
        bool caught = false;
        for (int32_t i = 0; i < found->GetCount(); i++)
            caught = caught || PtrAt<DesignObject>(found, i) == s.far;
        found->Destroy();
        EXPECT_EQ(caught, c.farSeen);
    }
}

TEST_F(DesignOutlineTest, DragFeedbackDrawsTheMovedOutlineAndASecondDrawErasesIt)
{
    Scene s;
    const TestImage before = DrawTopForFeedback(s);
    // Dragged 10 units right and 5 up.
    const IntPoint from = TopPixel(25, 25), to = TopPixel(35, 30);
    EXPECT_EQ(s.a->DrawReshapeFeedback(to.x, to.y, from.x, from.y, 0, 0, &top), 1);
    const TestImage moved = Shot();
    // The moved square runs from 20 to 50 units in x and from 15 to 45 in y; its top edge lies
    // on white paper and turns black, the unmoved box's inside keeps its colour.
    EXPECT_EQ(moved.At(2 * 35, kH - 2 * 45), 0u);
    EXPECT_EQ(before.At(2 * 35, kH - 2 * 45), 0xFFFFFFu);
    EXPECT_EQ(moved.At(2 * 30, kH - 2 * 30), before.At(2 * 30, kH - 2 * 30));
    s.a->DrawReshapeFeedback(to.x, to.y, from.x, from.y, 0, 0, &top);
    EXPECT_EQ(Shot().pixels, before.pixels);
    PortSetPenMode(7);
}

// A full turn draws the silhouette where it stands; the circle feedback is a ring of the
// outline's vertex count about its centre through the pointer.
TEST_F(DesignOutlineTest, RotatedAndCircleFeedbackFollowTheGeometry)
{
    Scene s;
    const TestImage before = DrawTopForFeedback(s);
    auto* o = static_cast<DesignOutline*>(s.a->GetOutline(&top));
    o->DrawOffset(0, 0);
    const TestImage still = Shot();
    o->DrawOffset(0, 0);
    EXPECT_EQ(Shot().pixels, before.pixels);
    o->DrawRotated(360 << 16, o->pixelCentre.x, o->pixelCentre.y);
    EXPECT_EQ(Shot().pixels, still.pixels);
    o->DrawRotated(360 << 16, o->pixelCentre.x, o->pixelCentre.y);
    // The box's centre is at 25, 25 units: pixel (50, 100) of the pane. Through a point 40
    // pixels to its right the four corners of the ring lie right, above, left and below.
    const IntPoint c = o->pixelCentre;
    EXPECT_EQ(c, TopPixel(25, 25));
    o->DrawCircleFeedback(c.x + 40, c.y, 0, 4, 0);
    const TestImage ring = Shot();
    const IntPoint corners[4] = {{90, 100}, {50, 60}, {10, 100}, {50, 140}};
    for (const IntPoint& q : corners) {
        EXPECT_EQ(before.At(q.x, q.y), 0xFFFFFFu) << q.x << "," << q.y;
        EXPECT_EQ(ring.At(q.x, q.y), 0u) << q.x << "," << q.y;
    }
    // Half way between two corners the ring runs straight across the box, inverting its fill.
    EXPECT_EQ(ring.At(70, 80), ~before.At(70, 80) & 0xFFFFFFu);
    PortSetPenMode(7);
}

// Inserting a vertex without the convexity check draws the two edges around the held vertex.
TEST_F(DesignOutlineTest, InsertedVertexFeedbackWithoutTheCheckKeepsTheOutline)
{
    Scene s;
    const TestImage before = DrawTopForFeedback(s);
    auto* o = static_cast<DesignOutline*>(s.a->GetOutline(&top));
    EXPECT_EQ(o->DrawInsertedVertex(0, 0, 1, 0), 1);
    // Entry 1 is the corner at (10, 40) units: its edges run down to (10, 10) and right to
    // (40, 40); under the XOR pen they invert the framed edge pixels back to the fill colour.
    int changed = 0;
    const TestImage after = Shot();
    for (size_t i = 0; i < after.pixels.size(); i++)
        changed += after.pixels[i] != before.pixels[i];
    EXPECT_GT(changed, 100);
    EXPECT_NE(after.At(2 * 10, kH - 2 * 25), before.At(2 * 10, kH - 2 * 25));
    EXPECT_NE(after.At(2 * 25, kH - 2 * 40), before.At(2 * 25, kH - 2 * 40));
    EXPECT_EQ(after.At(2 * 40, kH - 2 * 25), before.At(2 * 40, kH - 2 * 25));
    PortSetPenMode(7);
}

// A drop onto the first box's edge finds the box; far from every outline only the root.
TEST_F(DesignOutlineTest, DropTargetsAreFoundOnTheOutlinesEdges)
{
    Scene s;
    DrawView(s, &top);
    DesignObject* root = s.w.Root();
    EXPECT_EQ(root->FindTargetAt(nullptr, &top, TopPixel(10, 25), nullptr), s.a);
    IntPoint near = TopPixel(40, 25);
    near.x += 3;
    EXPECT_EQ(root->FindTargetAt(nullptr, &top, near, nullptr), s.a);
    EXPECT_EQ(root->FindTargetAt(nullptr, &top, TopPixel(95, 5), nullptr), root);
    // The dragged object is never its own target.
    EXPECT_EQ(root->FindTargetAt(s.b, &top, TopPixel(55, 40), nullptr), root);
    EXPECT_EQ(root->FindTargetAt(nullptr, &top, TopPixel(55, 40), nullptr), s.b);
}

} // namespace
