// The design window of the running editor: its view pane lays out the rulers, their corner and
// the canvas in every orientation, snaps the pointer to the rulers, keeps the guides dragged out
// of them (undone and redone from the Edit menu's key), zooms about the clicked point within the
// rulers' scales, and scrolls while a drag leaves the canvas, up to the world's edge.
#include "tests/editors/EditorWindowsFixture.h"

#include "editors/DesignViewPane.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/DesignDocumentServices.h"
#include "framework/LayersWindoid.h"
#include "model/ChangeGroup.h"
#include "platform/Preferences.h"
#include "tests/support/WaitUntil.h"
#include "win32/golden_util.h"

namespace {

constexpr Fixed ViewPaneF(double v) { return Fixed(v * 65536.0); }

class ViewPaneShellTest : public DesignViewShellTest {
protected:
    void TearDown() override
    {
        DesignViewShellTest::TearDown();
        Undo_Clear();
    }
    RECT Client() const
    {
        RECT r{};
        GetClientRect(child->GetDesignWindow()->GetHWND(), &r);
        return r;
    }
    // A drag along a ruler, `across` pixels into its band.
    void DragRuler(Ruler* ruler, int from, int to)
    {
        auto at = [&](int along) {
            return ruler->GetOrientation() == 2 ? POINT{15, along} : POINT{along, 15};
        };
        const POINT a = at(from), b = at(to), m = at((from + to) / 2);
        Press(ruler, a.x, a.y);
        MoveTo(ruler, m.x, m.y);
        MoveTo(ruler, b.x, b.y);
        Release(ruler, b.x, b.y);
    }
    // The design window and, beside it, the windoid of its tool palette and colour bar.
    TestImage WindowPicture()
    {
        Window* tools = child->GetToolWindoid();
        return golden::WindowPicture(
            {child->GetDesignWindow()->GetHWND(), tools ? tools->GetHWND() : nullptr});
    }
    // The first tick of a ruler at or past a pixel.
    static RulerTick TickFrom(const Ruler* ruler, int pixel)
    {
        for (const RulerTick& t : ruler->Ticks())
            if (t.kind != kTickMarker && t.position >= pixel)
                return t;
        ADD_FAILURE() << "no tick from " << pixel;
        return RulerTick{kTickMinor, int16_t(pixel), 0};
    }
    uint32_t PixelOf(Pane* pane, int x, int y)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        const POINT p = OnDesktop(pane, x, y);
        return shot.At(p.x, p.y) & 0xFFFFFF;
    }

};

TEST_F(ViewPaneShellTest, TheDocumentOpensInItsDesignWindowWithRulersAroundTheCanvas)
{
    Open();
    const Window* window = child->GetDesignWindow();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(Caption(window->GetHWND()), "Top View");
    const std::vector<Pane*>& panes = window->Panes();
    auto has = [&](const Pane* p) { return std::find(panes.begin(), panes.end(), p) != panes.end(); };
    EXPECT_TRUE(has(view->GetHorizontalRuler()));
    EXPECT_TRUE(has(view->GetVerticalRuler()));
    EXPECT_TRUE(has(view->GetRulerCorner()));
    EXPECT_TRUE(has(canvas));
    // The preferences' defaults reach the view: white canvas, snapping rulers in inches.
    EXPECT_EQ(view->GetHorizontalRuler()->GetFlags(4), 1);
    EXPECT_EQ(view->GetHorizontalRuler()->GetUnitRecord().code, 0);
    // Closing the document takes the window and its panes away.
    Frame()->Close();
    Pump();
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(ViewPaneShellTest, LayoutAndRulerAxesFollowEachOrientation)
{
    Open();
    Ruler* h = view->GetHorizontalRuler();
    Ruler* v = view->GetVerticalRuler();
    struct Case {
        int orientation;
        const char* title;
        int hAxis, vAxis, hFlags;
    };
    const Case cases[] = {
        {1, "Top View", 1, 2, 4},
        {2, "Bottom View", 1, 2, 8},
        {3, "Front View", 1, 3, 4},
        {4, "Back View", 1, 3, 8},
        {5, "Right View", 2, 3, 4},
        {6, "Left View", 2, 3, 8},
    };
    for (int resized = 0; resized < 2; resized++) {
        if (resized) {
            // A smaller window: every pane follows.
            RECT bounds{20, 20, 420, 330};
            child->PlaceWindow(bounds.left, bounds.top, bounds.right, bounds.bottom);
            Pump();
        }
        const RECT c = Client();
        const int band = h->Band() + 2;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.title);
            view->SetOrientation(k.orientation);
            Pump();
            EXPECT_EQ(Caption(child->GetDesignWindow()->GetHWND()), k.title);
            EXPECT_EQ(h->GetAxis(), k.hAxis);
            EXPECT_EQ(v->GetAxis(), k.vAxis);
            EXPECT_EQ(h->GetAxisFlags(), k.hFlags);
            EXPECT_EQ(v->GetAxisFlags(), 4);
            const RECT hr = h->FrameRect(), vr = v->FrameRect();
            const RECT cr = view->GetRulerCorner()->FrameRect(), kr = canvas->FrameRect();
            EXPECT_EQ(hr.left, band);
            EXPECT_EQ(hr.top, 0);
            // The design view's depth ruler stands in a windoid of its own: the horizontal
            // ruler and the canvas reach the window's right edge, the view switch is under the
            // canvas.
            EXPECT_EQ(hr.right, c.right);
            EXPECT_EQ(hr.bottom, band);
            EXPECT_EQ(vr.left, 0);
            EXPECT_EQ(vr.top, band);
            EXPECT_EQ(vr.right, band);
            EXPECT_EQ(vr.bottom, c.bottom);
            EXPECT_EQ(cr.left, 0);
            EXPECT_EQ(cr.top, 0);
            EXPECT_EQ(cr.right, band);
            EXPECT_EQ(cr.bottom, band);
            EXPECT_EQ(kr.left, band);
            EXPECT_EQ(kr.top, band);
            EXPECT_EQ(kr.right, c.right);
            EXPECT_EQ(kr.bottom, c.bottom - kViewSwitchRowHeight);
            EXPECT_EQ(canvas->GetViewState()->GetOrientation(), k.orientation);
        }
    }
}

TEST_F(ViewPaneShellTest, ThePointerSnapsToTheRulersTicks)
{
    Open();
    Ruler* h = view->GetHorizontalRuler();
    Ruler* v = view->GetVerticalRuler();
    ASSERT_EQ(h->GetFlags(4), 1);
    // Pixels next to a tick go onto it, and read its value on both rulers.
    for (int offset : {-1, 0, 1}) {
        SCOPED_TRACE(offset);
        const RulerTick tick = TickFrom(h, 60);
        const RulerTick tickV = TickFrom(v, 50);
        int32_t hx = tick.position, vy = tickV.position;
        const Fixed wantX = h->SnapPosition(&hx), wantY = v->SnapPosition(&vy);
        Press(canvas, tick.position + offset, tickV.position + offset);
        EXPECT_EQ(canvas->GetLastWorldPoint().x, wantX);
        EXPECT_EQ(canvas->GetLastWorldPoint().y, wantY);
        EXPECT_EQ(h->IndicatorPixel(), tick.position);
        EXPECT_EQ(v->IndicatorPixel(), tickV.position);
        Release(canvas, tick.position + offset, tickV.position + offset);
    }
    // With snapping off the pixel keeps its own value.
    h->SetFlags(0, 4);
    v->SetFlags(0, 4);
    const int x = TickFrom(h, 60).position + 1;
    Click(canvas, x, 40);
    EXPECT_EQ(canvas->GetLastWorldPoint().x, h->PixelToWorld(x, 1));
    EXPECT_EQ(canvas->GetLastWorldPoint().y, v->PixelToWorld(40, 1));
}

TEST_F(ViewPaneShellTest, AGuideDraggedOutOfARulerShowsOnTheCanvasAndUndoesFromTheEditMenu)
{
    Open();
    Ruler* h = view->GetHorizontalRuler();
    Ruler* v = view->GetVerticalRuler();
    // Guides are there to drag once the preferences show them.
    EXPECT_EQ(h->GetFlags(1) & kRulerGuides, 0);
    Preferences* preferences = Model()->GetPreferences();
    preferences->Editor()->flags |= kShowGuides;
    Model()->ApplyPreferences(preferences, 1);
    Pump();
    ASSERT_NE(h->GetFlags(1) & kRulerGuides, 0);
    int start = 0, end = 0;
    h->EndBox(&start, &end);
    const RulerTick target = TickFrom(h, 80);
    DragRuler(h, start + 7, target.position + 1);
    ASSERT_EQ(view->MarkerCount(), 1);
    RulerMarker* guide = view->MarkerAt(0);
    EXPECT_EQ(guide->axis, 1);
    int32_t px = target.position;
    const Fixed first = h->SnapPosition(&px);
    EXPECT_EQ(guide->position, first);
    EXPECT_EQ(h->GuideCount(), 1);
    EXPECT_EQ(v->GuideCount(), 0);
    // The canvas draws it down its whole height, in the guide colour of the preferences.
    const RGB16 colour = Model()->GetPreferences()->Editor()->guide;
    const uint32_t want = ((colour.red >> 8) << 16) | ((colour.green >> 8) << 8) | (colour.blue >> 8);
    const int column = h->GuideRef(0)->pixel;
    EXPECT_EQ(PixelOf(canvas, column, 20), want);
    EXPECT_EQ(PixelOf(canvas, column, canvas->FrameRect().bottom - canvas->FrameRect().top - 40),
        want);
    EXPECT_EQ(PixelOf(canvas, column + 3, 20), 0xFFFFFFu);

    // Moved along the ruler, then undone and redone with Ctrl+Z.
    const RulerTick later = TickFrom(h, 150);
    DragRuler(h, column, later.position);
    int32_t lp = later.position;
    const Fixed moved = h->SnapPosition(&lp);
    EXPECT_EQ(view->MarkerAt(0)->position, moved);
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(view->MarkerCount(), 1);
    EXPECT_EQ(view->MarkerAt(0)->position, first);
    EXPECT_EQ(PixelOf(canvas, h->GuideRef(0)->pixel, 20), want);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(view->MarkerAt(0)->position, moved);

    // A guide down the vertical ruler is kept on its own axis.
    int vStart = 0, vEnd = 0;
    v->EndBox(&vStart, &vEnd);
    DragRuler(v, vStart + 7, 61);
    ASSERT_EQ(view->MarkerCount(), 2);
    EXPECT_EQ(view->MarkerAt(1)->axis, 2);
    EXPECT_EQ(v->GuideCount(), 1);
    EXPECT_EQ(h->GuideCount(), 1);
    golden::Compare(WindowPicture(), "view_pane.png");

    // Dropped back into its end box the horizontal guide goes; undo brings it back.
    h->EndBox(&start, &end);
    DragRuler(h, h->GuideRef(0)->pixel, start + 7);
    EXPECT_EQ(view->MarkerCount(), 1);
    EXPECT_EQ(h->GuideCount(), 0);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(view->MarkerCount(), 2);
    EXPECT_EQ(h->GuideCount(), 1);
}

TEST_F(ViewPaneShellTest, ZoomToolsKeepTheClickedPointAndStayWithinTheRulersScales)
{
    Open();
    const int x = 150, y = 90;
    view->DoToolCommand(kToolZoomIn, 0, 1); // the palette's Zoom In
    const double before = view->GetZoom();
    const FixedPoint2 under = canvas->ScreenToWorld(x, y, 1);
    Click(canvas, x, y);
    EXPECT_DOUBLE_EQ(view->GetZoom(), before * 2);
    EXPECT_EQ(canvas->GetZoom(), ViewPaneF(view->GetZoom()));
    // The clicked point is still under the pointer, within a pixel's rounding.
    const ScrollPoint at = canvas->WorldToScreen(under.x, under.y, 1);
    EXPECT_NEAR(at.x, x, 1);
    EXPECT_NEAR(at.y, y, 1);
    // The rulers follow the canvas: same scale, same origin.
    EXPECT_EQ(view->GetHorizontalRuler()->GetScale(), view->GetZoom());
    EXPECT_EQ(view->GetVerticalRuler()->GetScale(), view->GetZoom());
    EXPECT_EQ(view->GetHorizontalRuler()->Origin(), canvas->GetWorldOrigin().x);
    EXPECT_EQ(view->GetVerticalRuler()->Origin(), canvas->GetWorldOrigin().y);

    // Ctrl turns Zoom In into Zoom Out; Zoom Out stops at the coarsest scale the rulers have.
    Click(canvas, x, y, VK_CONTROL);
    EXPECT_DOUBLE_EQ(view->GetZoom(), before);
    view->DoToolCommand(kToolZoomOut, 0, 1);
    double last = view->GetZoom();
    for (int i = 0; i < 20; i++) {
        Click(canvas, x, y);
        if (view->GetZoom() == last)
            break;
        EXPECT_LT(view->GetZoom(), last);
        last = view->GetZoom();
    }
    EXPECT_EQ(view->GetZoom(), last);
    EXPECT_EQ(canvas->GetZoom(), ViewPaneF(last));
    // Far out, the world's edge is inside the canvas: what lies beyond is greyed.
    const RECT limits = canvas->GetPixelLimits();
    const int width = canvas->FrameRect().right - canvas->FrameRect().left;
    ASSERT_LT(limits.right, width - 20);
    EXPECT_EQ(limits.right, canvas->WorldToScreen(kScrollWorldExtent, 0, 1).x);
    EXPECT_EQ(PixelOf(canvas, limits.right - 4, 30), 0xFFFFFFu);
    const uint32_t a = PixelOf(canvas, limits.right + 6, 30), b = PixelOf(canvas, limits.right + 7, 30);
    EXPECT_NE(a, b); // the grey pattern
}

TEST_F(ViewPaneShellTest, ADragLeavingTheCanvasScrollsItUpToTheWorldsEdge)
{
    Open();
    view->DoToolCommand(kToolRectangle, 0, 1);
    const int width = canvas->FrameRect().right - canvas->FrameRect().left;
    const FixedPoint2 start = canvas->GetWorldOrigin();
    Press(canvas, 100, 60);
    MoveTo(canvas, width + 30, 60);
    // Held outside, the canvas keeps scrolling right, a line step at a time.
    ASSERT_TRUE(testwait::WaitUntil([&] {
        Pump(20);
        return canvas->GetWorldOrigin().x > start.x + ViewPaneF(200);
    }));
    EXPECT_EQ(canvas->GetWorldOrigin().y, start.y);
    EXPECT_EQ(view->GetHorizontalRuler()->Origin(), canvas->GetWorldOrigin().x);
    // ... until the world's edge, and no further.
    Fixed last = canvas->GetWorldOrigin().x;
    ASSERT_TRUE(testwait::WaitUntil([&] {
        Pump(50);
        const Fixed now = canvas->GetWorldOrigin().x;
        const bool stopped = now == last;
        last = now;
        return stopped && now > ViewPaneF(4000);
    }));
    EXPECT_LE(canvas->GetWorldOrigin().x, ViewPaneF(4800));
    Release(canvas, width + 30, 60);
    // Back inside, a drag scrolls nothing.
    const FixedPoint2 settled = canvas->GetWorldOrigin();
    Press(canvas, 100, 60);
    MoveTo(canvas, 140, 80);
    Release(canvas, 140, 80);
    EXPECT_EQ(canvas->GetWorldOrigin().x, settled.x);
    EXPECT_EQ(canvas->GetWorldOrigin().y, settled.y);
    // Below the canvas it scrolls down the world.
    const int height = canvas->FrameRect().bottom - canvas->FrameRect().top;
    Press(canvas, 100, 60);
    MoveTo(canvas, 100, height + 30);
    ASSERT_TRUE(testwait::WaitUntil([&] {
        Pump(20);
        return canvas->GetWorldOrigin().y < settled.y - ViewPaneF(100);
    }));
    Release(canvas, 100, height + 30);
}

} // namespace

namespace {

TEST_F(ViewPaneShellTest, TheScrollBarsMoveTheCanvasAndTheRulersTogether)
{
    Open();
    RECT r;
    GetWindowRect(canvas->GetHWND(), &r);
    const int hBar = GetSystemMetrics(SM_CYHSCROLL), hArrow = GetSystemMetrics(SM_CXHSCROLL);
    const int vBar = GetSystemMetrics(SM_CXVSCROLL), vArrow = GetSystemMetrics(SM_CYVSCROLL);
    auto click = [&](POINT p) {
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y);
        TestMouseUp(p.x, p.y);
        Pump();
    };
    const FixedPoint2 before = canvas->GetWorldOrigin();
    const int width = r.right - r.left - vBar, height = r.bottom - r.top - hBar;
    // The right arrow: one line step, an eighth of the canvas's width, further right.
    click(POINT{r.right - vBar - hArrow / 2, r.bottom - hBar / 2});
    const FixedPoint2 right = canvas->GetWorldOrigin();
    EXPECT_NEAR(FixedToDouble(right.x - before.x), (r.right - r.left) / 8.0, 2.0);
    EXPECT_EQ(right.y, before.y);
    EXPECT_EQ(view->GetHorizontalRuler()->Origin(), right.x);
    // The down arrow: down the world, towards smaller y.
    click(POINT{r.right - vBar / 2, r.bottom - hBar - vArrow / 2});
    const FixedPoint2 down = canvas->GetWorldOrigin();
    EXPECT_NEAR(FixedToDouble(right.y - down.y), (r.bottom - r.top) / 8.0, 2.0);
    EXPECT_EQ(down.x, right.x);
    EXPECT_EQ(view->GetVerticalRuler()->Origin(), down.y);
    // The rulers' labels and the canvas agree on the world point under a pixel.
    const FixedPoint2 under = canvas->ScreenToWorld(width / 2, height / 2, 1);
    EXPECT_NEAR(under.x, view->GetHorizontalRuler()->PixelToWorld(width / 2, 1), 0x10000);
    EXPECT_NEAR(under.y, view->GetVerticalRuler()->PixelToWorld(height / 2, 1), 0x10000);
}

} // namespace

namespace {

TEST_F(ViewPaneShellTest, TheToolPaletteAndColourBarStandInTheirWindoidAndDriveTheView)
{
    Open();
    Window* tools = child->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    ToolPalettePane* palette = view->toolPane;
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(view->colourBar, nullptr);
    EXPECT_EQ(palette->GetWindow(), tools);
    EXPECT_EQ(view->colourBar->GetWindow(), tools);
    // The colour bar runs under the palettes' column (the modifier and shape palettes hang
    // under the main one), as wide as it, 15 pixels high over its last row.
    const RECT p = palette->FrameRect(), c = view->colourBar->FrameRect();
    auto* designPane = dynamic_cast<DesignPane*>(view);
    ASSERT_NE(designPane, nullptr);
    RECT column;
    designPane->GetPaletteColumn(&column);
    EXPECT_GT(column.bottom, p.bottom);
    EXPECT_EQ(c.left, p.left);
    EXPECT_EQ(c.right, p.right);
    EXPECT_EQ(c.top, column.bottom - 1);
    EXPECT_EQ(c.bottom - c.top, 15);
    RECT client;
    GetClientRect(tools->GetHWND(), &client);
    EXPECT_EQ(client.right, p.right);
    EXPECT_GE(client.bottom, c.bottom - 1);

    // The palette's Zoom In button (its first) makes the canvas zoom in where it is clicked.
    ButtonGroup* group = view->MainGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetId(0), 180);
    RECT b;
    group->GetButtonRect(0, &b);
    Click(palette, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(view->GetCurrentTool(), 180);
    EXPECT_EQ(group->FirstDown(), 0);
    const double before = view->GetZoom();
    Click(canvas, 120, 100);
    EXPECT_DOUBLE_EQ(view->GetZoom(), before * 2);
    // And the Select tool (its third) ends that: a click zooms no more.
    group->GetButtonRect(2, &b);
    Click(palette, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(view->GetCurrentTool(), 56);
    Click(canvas, 120, 100);
    EXPECT_DOUBLE_EQ(view->GetZoom(), before * 2);
    // A double click on the colour bar makes its colour the view's.
    view->colourBar->SetColor(RGB16{0x1100, 0x2200, 0x3300});
    const POINT at = OnDesktop(view->colourBar, 10, 7);
    TestAdvanceClock(1000);
    TestMouseMove(at.x, at.y);
    TestClick(at.x, at.y);
    TestClick(at.x, at.y);
    Pump();
    EXPECT_EQ(view->colour.green, 0x2200);
}

} // namespace

namespace {

TEST_F(ViewPaneShellTest, LayerActionsGoThroughTheViewToItsDocumentAfterTheQuestion)
{
    Open();
    DesignDocument* d = Model();
    Layer* second = d->AddLayer("Walls");
    ASSERT_NE(second, nullptr);
    // The view works on the list of the frame's Layers windoid.
    ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
    Pump();
    ASSERT_NE(FindLayerList(Frame()), nullptr);
    auto pressOk = [] { PressBoxButton("OK"); };
    const int32_t before = d->layers->GetCount();
    // Cancel keeps the layer; OK deletes it, and the document counts as changed.
    ScriptBox(IDCANCEL);
    EXPECT_EQ(view->OnLayerAction(second, 4, 0), 0);
    EXPECT_EQ(d->layers->GetCount(), before);
    const std::vector<BoxEntry> asked = BoxLog();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().text.find("Are you sure you want to delete this layer?"),
        std::string::npos);
    d->SetDirty(0);
    TestAdvanceClock(1000);
    pressOk();
    EXPECT_EQ(view->OnLayerAction(second, 4, 0), 1);
    EXPECT_EQ(d->layers->GetCount(), before - 1);
    EXPECT_TRUE(d->IsDirty());
    // Moving the selection is asked first too; refused, nothing moves.
    ScriptBox(IDCANCEL);
    EXPECT_EQ(view->OnLayerAction(d->LayerAt(0), 5, 0), 0);
    EXPECT_NE(BoxLog().back().text.find("Move selected objects to this layer?"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ViewPaneShellTest, AGuideDraggedPastTheRulersEndScrollsTheCanvas)
{
    Open();
    Preferences* preferences = Model()->GetPreferences();
    preferences->Editor()->flags |= kShowGuides;
    Model()->ApplyPreferences(preferences, 1);
    Pump();
    Ruler* h = view->GetHorizontalRuler();
    int start = 0, end = 0;
    h->EndBox(&start, &end);
    const FixedPoint2 before = canvas->GetWorldOrigin();
    Press(h, start + 7, 15);
    MoveTo(h, start - 40, 15);
    MoveTo(h, h->GetLength() + 25, 15);
    ASSERT_TRUE(testwait::WaitUntil([&] {
        Pump(20);
        return canvas->GetWorldOrigin().x > before.x + ViewPaneF(100);
    }));
    // The ruler moved with the canvas, and nothing scrolled up or down.
    EXPECT_EQ(h->Origin(), canvas->GetWorldOrigin().x);
    EXPECT_EQ(canvas->GetWorldOrigin().y, before.y);
    Release(h, h->GetLength() + 25, 15);
}

} // namespace
