// The six design views of the running editor: the view-switch buttons and the orientation
// commands turn the view and keep its middle where it was on the screen, and its zoom; the depth
// ruler shows the depth axis with world 0 in its middle and the depth range as its range marker,
// and ignores the mouse while its view is inactive; the view commands zoom, step the grid and
// scroll to the origin, and none runs during a drag; a view's picture export writes BMP and PNG
// files that hold the view's own pixels; and a small imported level looks as reviewed from three
// sides.
#include "tests/framework/DesignShellFixture.h"

#include "apps/gridwork/ProgramWiring.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignViewPane.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/InfoBarWindoid.h"
#include "editors/ViewMenu.h"
#include "game/ImportReport.h"
#include "codecs/BmpFile.h"
#include "codecs/ImageImporter.h"
#include "codecs/PngImporter.h"
#include "media/ViewPictureExport.h"
#include "model/ChangeGroup.h"
#include "model/DocumentEvents.h"
#include "model/ValueChange.h"
#include "framework/Ruler.h"
#include "tests/model/ModelTestSupport.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "tests/support/StreamBytes.h"
#include "win32/golden_util.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr Fixed DesignViewF(double v) { return Fixed(v * 65536.0); }

class DesignViewPaneTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallGridworkWindows();
        InstallViewPictureExport();
        ImportReportShownHook = ClickDialogOk;
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        ImportReportShownHook = nullptr;
        RemoveViewPictureExport();
        RemoveGridworkWindows();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        Undo_Clear();
    }
    // The front document's design window and its panes.
    void Find()
    {
        ASSERT_NE(Model(), nullptr);
        child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(child, nullptr);
        view = dynamic_cast<DesignPane*>(child->GetViewPane());
        ASSERT_NE(view, nullptr);
        canvas = dynamic_cast<DesignCanvas*>(view->GetCanvas());
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(canvas->GetHWND(), nullptr);
        ASSERT_NE(view->GetDepthRuler(), nullptr);
        ASSERT_NE(view->GetViewSwitch(), nullptr);
    }
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        Find();
    }
    // A press of the view-switch button and its release.
    void SwitchButton(int index)
    {
        RECT r{};
        view->GetViewSwitch()->GetPalette()->GetButtonRect(index, &r);
        Click(view->GetViewSwitch(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Command(int32_t code)
    {
        PostFrameCommand(code);
        Pump();
        Pump();
    }
    std::string Title() { return Caption(child->GetDesignWindow()->GetHWND()); }
    TestImage WindowPicture() { return golden::WindowPicture(child->GetDesignWindow()->GetHWND()); }
    // The canvas's pixels on the desktop, from its top left corner.
    TestImage CanvasPicture(int width, int height)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        const POINT p = OnDesktop(canvas, 0, 0);
        return golden::Crop(shot, RECT{p.x, p.y, p.x + width, p.y + height});
    }

    DesignWindowChild* child = nullptr;
    DesignPane* view = nullptr;
    DesignCanvas* canvas = nullptr;
};

// A guide set on a ruler is kept with the document, and the rulers of the reopened level show
// the guides the file holds.
TEST_F(DesignViewPaneTest, GuidesKeptInTheDocumentShowOnTheRulersWhenItIsOpenedAgain)
{
    Open();
    DefaultPreferences* defaults = Model()->GetPreferences()->Defaults();
    ASSERT_EQ(defaults->MarkerCount(), 0);
    // A guide at x = 40 on the horizontal ruler, as the ruler hands a new one to the view.
    auto* guide = new RulerMarker();
    guide->Init();
    guide->position = F(40);
    guide->axis = 1;
    guide->kind = RulerMarker::kGuide;
    view->GuideList()->Append(&guide);
    view->RulerMarkerChanged(RulerMarker::kGuide, guide);
    ASSERT_EQ(defaults->MarkerCount(), 1);
    EXPECT_EQ(defaults->markers[0].position, F(40));
    EXPECT_EQ(defaults->markers[0].axis, 1);
    AddTetrahedron(0, 8);
    const std::filesystem::path file = dir / "guides.GWX";
    TestScriptFileName(file.string().c_str());
    FileMenuItem('A');
    ASSERT_EQ(TestScriptsLeft(), 0);
    ScriptBox(IDNO);
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);

    TestScriptFileName(file.string().c_str());
    Chord(VK_CONTROL, 'O');
    Pump();
    Find();
    ASSERT_EQ(view->MarkerCount(), 1);
    EXPECT_EQ(view->MarkerAt(0)->position, F(40));
    EXPECT_EQ(view->GetHorizontalRuler()->GuideCount(), 1);
    EXPECT_EQ(view->GetVerticalRuler()->GuideCount(), 0);
}

TEST_F(DesignViewPaneTest, TheSwitchButtonsAndCommandsTurnTheViewKeepingItsMiddleAndZoom)
{
    Open();
    DesignRuler* depth = view->GetDepthRuler();
    EXPECT_EQ(Title(), "Top View");
    EXPECT_EQ(view->GetViewSwitch()->GetPalette()->FirstDown(), 0);
    // A zoom of its own, kept by every view the pane turns to.
    view->SetZoom(view->GetZoom() * 2, 1);
    Pump();
    const double zoom = view->GetZoom();
    struct Case {
        int button; // -1: the command instead
        int32_t command;
        int orientation;
        const char* title;
        int hAxis, vAxis, depthAxis, down;
    };
    const Case cases[] = {
        {1, 0, 3, "Front View", 1, 3, 2, 1},
        {2, 0, 5, "Right View", 2, 3, 1, 2},
        {-1, kCommandViewOpposite, 6, "Left View", 2, 3, 1, -1},
        {-1, kCommandViewBottom, 2, "Bottom View", 1, 2, 3, -1},
        {-1, kCommandViewBack, 4, "Back View", 1, 3, 2, -1},
        {-1, kCommandViewLeft, 6, "Left View", 2, 3, 1, -1},
        {-1, kCommandViewRight, 5, "Right View", 2, 3, 1, 2},
        {0, 0, 1, "Top View", 1, 2, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        // The world point in the middle of the canvas stays under the same pixel.
        const ScrollPoint extent = canvas->VisibleExtent();
        const ScrollPoint middle{extent.x / 2, extent.y / 2};
        const FixedPoint2 seen = canvas->ScreenToWorld(middle.x, middle.y, 1);
        FixedPoint3 world = canvas->GetViewState()->ViewToWorld(seen.x, seen.y);
        // At the middle of the depth range along the depth axis of the view left.
        const int along = canvas->GetViewState()->GetDepthAxis();
        Fixed upper = 0, lower = 0;
        view->GetDepthRange(along, &upper, &lower);
        (along == 1 ? world.x : along == 2 ? world.y : world.z) = lower + (upper - lower) / 2;
        if (k.button >= 0)
            SwitchButton(k.button);
        else
            Command(k.command);
        EXPECT_EQ(canvas->GetViewState()->GetOrientation(), k.orientation);
        EXPECT_EQ(Title(), k.title);
        EXPECT_EQ(view->GetHorizontalRuler()->GetAxis(), k.hAxis);
        EXPECT_EQ(view->GetVerticalRuler()->GetAxis(), k.vAxis);
        EXPECT_EQ(depth->GetAxis(), k.depthAxis);
        EXPECT_EQ(view->GetViewSwitch()->GetPalette()->FirstDown(), k.down);
        // No other button stays down (highlighted) beside it.
        ButtonPalette* buttons = view->GetViewSwitch()->GetPalette();
        int downs = 0;
        for (int i = 0; i < buttons->GetCount(); i++)
            downs += buttons->GetState(i) != 0 ? 1 : 0;
        EXPECT_EQ(downs, k.down >= 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
        const FixedPoint2 now = canvas->GetViewState()->ProjectPoint(world);
        const ScrollPoint at = canvas->WorldToScreen(now.x, now.y, 1);
        // The axis the two views share keeps its pixel (within the rulers' alignment).
        if (k.hAxis == 1 || k.hAxis == 2) {
            EXPECT_NEAR(at.x, middle.x, 1);
        }
        EXPECT_NEAR(at.y, middle.y, 1);
    }
    // A code that is no orientation is left to others.
    EXPECT_EQ(view->DoViewCommand(FourCC('V', 'X', 'Y', 'Z'), 0), 0);
}

TEST_F(DesignViewPaneTest, TheDepthRulerShowsTheDepthAxisWithItsRangeAndSleepsWhileInactive)
{
    Open();
    DesignRuler* depth = view->GetDepthRuler();
    ASSERT_TRUE(depth->IsAttached());
    // In the depth windoid, which it fills.
    Window* windoid = depth->GetWindow();
    ASSERT_NE(windoid, nullptr);
    EXPECT_EQ(windoid, FindInfoBarWindoid(Frame()));
    EXPECT_NE(windoid, child->GetDesignWindow());
    RECT client{};
    windoid->GetBounds(&client);
    const RECT d = depth->FrameRect();
    EXPECT_TRUE(EqualRect(&d, &client));
    // World 0 in its middle.
    const int length = d.bottom - d.top;
    EXPECT_NEAR(depth->ValueToPixel(0, 1), length / 2, 1);
    EXPECT_GT(depth->ValueToPixel(DesignViewF(16), 1), depth->ValueToPixel(DesignViewF(32), 1));
    // Its range marker is the preferences' depth range along z.
    DefaultPreferences* defaults = Model()->GetPreferences()->Defaults();
    defaults->from = FixedPoint3{DesignViewF(-10), DesignViewF(-20), DesignViewF(8)};
    defaults->to = FixedPoint3{DesignViewF(10), DesignViewF(20), DesignViewF(40)};
    defaults->change = 1;
    view->ApplyPreferences(Model()->GetPreferences(), 0);
    RulerMarker* range = depth->GetMarker(3);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->axis, 3);
    EXPECT_EQ(range->position, DesignViewF(8));
    EXPECT_EQ(range->secondPosition, DesignViewF(40));
    Fixed upper = 0, lower = 0;
    view->GetDepthRange(3, &upper, &lower);
    EXPECT_EQ(lower, DesignViewF(8));
    EXPECT_EQ(upper, DesignViewF(40));
    RECT extent;
    view->GetExtent(&extent);
    EXPECT_EQ(extent.top, 40);
    EXPECT_EQ(extent.bottom, 8);
    // The view rulers show the range of their own axes.
    EXPECT_EQ(view->GetHorizontalRuler()->GetMarker(3)->position, DesignViewF(-10));
    EXPECT_EQ(view->GetVerticalRuler()->GetMarker(3)->secondPosition, DesignViewF(20));
    // The front view's depth ruler runs along y, centred on the range's middle.
    Command(kCommandViewFront);
    EXPECT_EQ(depth->GetAxis(), 2);
    EXPECT_EQ(depth->GetMarker(3)->position, DesignViewF(-20));
    EXPECT_NEAR(depth->ValueToPixel(0, 1), length / 2, 1);

    // Inactive, its windoid goes out of sight. Shown all the same, the ruler ignores a press on
    // its range marker and is drawn dimmed.
    const int marker = depth->ValueToPixel(DesignViewF(0), 1);
    view->SetState(2);
    Pump();
    EXPECT_FALSE(windoid->IsVisible());
    ASSERT_EQ(ShowInfoBarWindoid(Frame(), 3), 0);
    Pump();
    TestAdvanceClock(1000);
    POINT p = OnDesktop(depth, 17, marker);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    Pump();
    EXPECT_EQ(depth->IsDragging(), 0);
    TestMouseUp(p.x, p.y);
    Pump();
    TestImage dim = golden::WindowPicture(windoid->GetHWND());
    view->SetState(7);
    Pump();
    EXPECT_TRUE(windoid->IsVisible());
    TestImage awake = golden::WindowPicture(windoid->GetHWND());
    EXPECT_NE(dim.pixels, awake.pixels);
    // Active again, a press on the marker starts its drag; the click leaves the keys and the
    // active caption with the frame and the view.
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    Pump();
    EXPECT_NE(depth->IsDragging(), 0);
    TestMouseUp(p.x, p.y);
    Pump();
    Pump();
    EXPECT_NE(GetActiveWindow(), windoid->GetHWND());
}

TEST_F(DesignViewPaneTest, TheDepthRulersScrollBarMovesItAlongTheDepthAxis)
{
    Open();
    DesignRuler* depth = view->GetDepthRuler();
    ASSERT_TRUE(depth->IsAttached());
    const int length = depth->FrameRect().bottom - depth->FrameRect().top;
    ASSERT_NEAR(depth->ValueToPixel(0, 1), length / 2, 1);
    RECT w;
    GetWindowRect(depth->GetHWND(), &w);
    const int thick = GetSystemMetrics(SM_CXVSCROLL);
    RECT client{};
    GetClientRect(depth->GetHWND(), &client);
    // The bands stop where the bar begins.
    EXPECT_EQ(client.right, (w.right - w.left) - thick);
    const POINT up{w.right - thick / 2, w.top + thick / 2};
    const POINT down{w.right - thick / 2, w.bottom - thick / 2};
    const auto middleValue = [&] { return depth->PixelToWorld(length / 2, 1); };

    // A press on the down arrow shows smaller values: world 0 moves up; the up arrow brings it
    // back.
    ClickApart(down, false);
    const Fixed afterDown = middleValue();
    EXPECT_LT(afterDown, 0);
    EXPECT_LT(depth->ValueToPixel(0, 1), length / 2 - 1);
    ClickApart(up, false);
    EXPECT_NEAR(FixedToDouble(middleValue()), 0.0, 1.0);
    // The keys stay with the frame and the view.
    Pump();
    EXPECT_NE(GetActiveWindow(), depth->GetWindow()->GetHWND());
    // The bar's thumb follows what the ruler shows when it is moved another way.
    depth->CentreOnValue(DesignViewF(-4000));
    const int low = depth->GetVScrollValue();
    depth->CentreOnValue(DesignViewF(4000));
    EXPECT_LT(depth->GetVScrollValue(), low);
    // At the bar's end the ruler reaches the world's edge and goes no further.
    for (int i = 0; i < 3; ++i) {
        int min = 0, max = 0;
        depth->GetVScrollRange(&min, &max);
        depth->ScrollTo(0, max, 0);
        Pump();
    }
    EXPECT_NEAR(FixedToDouble(depth->PixelToWorld(length, 1)), -4800.0, 16.0);
    ClickApart(down, false);
    EXPECT_NEAR(FixedToDouble(depth->PixelToWorld(length, 1)), -4800.0, 16.0);
}

TEST_F(DesignViewPaneTest, TheViewCommandsActOnTheViewAndNoneRunsDuringADrag)
{
    Open();
    const double zoom = view->GetZoom();
    Command(kCommandZoomIn);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom * 2);
    Command(kCommandZoomOut);
    Command(kCommandZoomOut);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom / 2);
    // The grid's division steps up and back down on both rulers.
    Ruler* h = view->GetHorizontalRuler();
    const int label = h->LabelStep();
    Command(kCommandIncreaseGrid);
    EXPECT_NE(h->LabelStep(), label);
    EXPECT_EQ(view->GetVerticalRuler()->LabelStep(), h->LabelStep());
    Command(kCommandDecreaseGrid);
    EXPECT_EQ(h->LabelStep(), label);
    // Scrolled away, 'CTRW' brings both bars back to 0.
    canvas->ScrollTo(300, -200, 2);
    Pump();
    ASSERT_NE(canvas->GetHScrollValue(), 0);
    Command(kCommandScrollToOrigin);
    EXPECT_EQ(canvas->GetHScrollValue(), 0);
    EXPECT_EQ(canvas->GetVScrollValue(), 0);
    // While a drag runs, no command is taken.
    const ScrollPoint extent = canvas->VisibleExtent();
    TestAdvanceClock(1000);
    const POINT p = OnDesktop(canvas, extent.x / 2, extent.y / 2);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    Pump();
    ASSERT_NE(canvas->GetTrackState(), TrackState::kIdle);
    const double held = view->GetZoom();
    for (int32_t code : {kCommandZoomIn, kCommandViewFront, kCommandScrollToOrigin}) {
        EXPECT_EQ(canvas->DoCommand(code, 0), 0);
    }
    EXPECT_DOUBLE_EQ(view->GetZoom(), held);
    EXPECT_EQ(canvas->GetViewState()->GetOrientation(), 1);
    TestMouseUp(p.x, p.y);
    Pump();
    EXPECT_EQ(canvas->DoCommand(kCommandViewFront, 0), 1);
    EXPECT_EQ(canvas->GetViewState()->GetOrientation(), 3);
}

// What the view does not handle itself goes up to its document, some of it turned into what the
// document's other views follow; what is no notification of the views' kinds goes nowhere.
TEST_F(DesignViewPaneTest, WhatTheViewDoesNotHandleGoesUpToItsDocument)
{
    Open();
    struct Told {
        bool fromView;
        int32_t what, code;
        bool operator==(const Told&) const = default;
    };
    struct Heard : Controller {
        Controller* up = nullptr;
        void* view = nullptr;
        std::vector<Told> told;
        void Notify(void* sender, int32_t what, int32_t code, int32_t) override
        {
            told.push_back({sender == view, what, code});
        }
        Pane* GetControl(Controller* requester, int32_t id) override
        {
            return up->GetControl(requester, id);
        }
        Preferences* ForwardQuery() override { return up->ForwardQuery(); }
        Window* GetWindow(int32_t id) override { return up->GetWindow(id); }
    } heard;
    heard.up = view->GetSupervisor();
    heard.view = view;
    struct Case {
        int32_t what, code;
        std::vector<Told> told;
    } const cases[] = {
        {kEventEdit, kCodeGeometry, {{false, kEventRedraw, kCodeObjects}}},
        {kEventRedraw, kCodeInfo, {{false, kEventRedraw, kCodeRulerRange}}},
        {kEventEdit, kCodeRulerRange, {{false, kEventEdit, kCodeRulerRange}}},
        {kEventRedraw, kCodeRulerRange, {{true, kEventRedraw, kCodeRulerRange}}},
        {kEventEdit, kCodeApply, {{true, kEventEdit, kCodeApply}}},
        {kEventEdit, kCodeObjectMade, {{true, kEventEdit, kCodeObjectMade}}},
        {kEventEdit, kCodeRulerOrigin, {{true, kEventEdit, kCodeRulerOrigin}}},
        {kEventAdd, kCodeObjectSetting, {{true, kEventAdd, kCodeObjectSetting}}},
        {kEventRemove, kCodeObjects, {{true, kEventRemove, kCodeObjects}}},
        {kEventUpdate, kCodeObjectSelected, {{true, kEventUpdate, kCodeObjectSelected}}},
        {kEventRedraw, kCodeTextureList, {}},
        {kEventRemove, kCodeRulerGuide, {}},
        {kEventUpdate, kCodeRulerRange, {}},
        {kEventRedraw, kCodeCanvas, {}},
        {kEventDone, kCodeObjects, {}},
        {2, kCodeObjects, {}},
        {kEventRecord, kCodeObjects, {}},
        {kEventTextureApplied, kCodeObjects, {}},
        {1013, kCodeObjects, {}},
    };
    view->SetSupervisor(&heard);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.what) + ", " + std::to_string(c.code));
        heard.told.clear();
        view->Notify(nullptr, c.what, c.code, 0);
        EXPECT_EQ(heard.told, c.told);
    }
    view->SetSupervisor(heard.up);
}

// An object drawn beyond the model's bounds: the view's scroll bars take it in at once and the
// rulers' position lines go; one drawn inside them changes neither.
TEST_F(DesignViewPaneTest, AnObjectDrawnBeyondTheModelsBoundsIsFollowedByItsViews)
{
    Open();
    FixedPoint3 lo{}, hi{};
    Model()->GetModelBounds(&lo, &hi);
    auto pixel = [&](double x, double y) {
        const ScrollPoint p = canvas->WorldToScreen(DesignViewF(x), DesignViewF(y), 1);
        return POINT{p.x, p.y};
    };
    auto draw = [&](double x0, double y0, double x1, double y1) {
        view->DoToolCommand(kToolRectangle, 0, 1);
        TestAdvanceClock(1000);
        const POINT a = pixel(x0, y0), b = pixel(x1, y1);
        for (const POINT& p : {a, b}) {
            EXPECT_GT(p.x, 10);
            EXPECT_GT(p.y, 10);
            EXPECT_LT(p.x, canvas->VisibleExtent().x - 10);
            EXPECT_LT(p.y, canvas->VisibleExtent().y - 10);
        }
        const POINT from = OnDesktop(canvas, a.x, a.y);
        TestMouseMove(from.x, from.y);
        TestMouseDown(from.x, from.y);
        Pump();
        for (int k = 1; k <= 4; k++) {
            const POINT at = OnDesktop(canvas, a.x + (b.x - a.x) * k / 4, a.y + (b.y - a.y) * k / 4);
            TestMouseMove(at.x, at.y);
            Pump();
        }
        const POINT to = OnDesktop(canvas, b.x, b.y);
        TestMouseUp(to.x, to.y);
        Pump();
    };
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    const double mx = FixedToDouble(middle.x), my = FixedToDouble(middle.y);
    ASSERT_LT(std::abs(mx), 290);
    ASSERT_LT(std::abs(my), 260);
    // What the document tells its windows of a made object, heard by one more of them.
    struct Heard : ViewEntry {
        std::vector<std::pair<int32_t, int32_t>> events;
        void HandleEvent(int32_t eventKind, int32_t event, void*, int32_t) override
        {
            if (event == kCodeObjectMade)
                events.push_back({eventKind, event});
        }
    } heard;
    Model()->children.push_back(&heard);
    struct Leaves {
        DesignDocument* document;
        ViewEntry* entry;
        ~Leaves() { std::erase(document->children, entry); }
    } leaves{Model(), &heard};
    // Inside the bounds: an edit the views need not follow.
    const int32_t objects = Model()->world->root->CountMembers();
    draw(mx - 40, my, mx, my + 30);
    EXPECT_EQ(heard.events, (std::vector<std::pair<int32_t, int32_t>>{{kEventEdit, kCodeObjectMade}}));
    ASSERT_EQ(Model()->world->root->CountMembers(), objects + 1);
    FixedPoint3 lo2{}, hi2{};
    Model()->GetModelBounds(&lo2, &hi2);
    ASSERT_EQ(hi2, hi);
    ASSERT_EQ(lo2, lo);
    Ruler* rulers[] = {view->GetHorizontalRuler(), view->GetVerticalRuler()};
    // Beyond them: the view zoomed out until the place shows.
    const double beyond = FixedToDouble(hi.x) + 60;
    for (int k = 0; k < 8 && pixel(beyond + 60, my).x > extent.x - 20; k++) {
        view->SetZoom(view->GetZoom() / 2, 1);
        Pump();
    }
    heard.events.clear();
    draw(beyond, my, beyond + 60, my + 30);
    ASSERT_EQ(Model()->world->root->CountMembers(), objects + 2);
    Model()->GetModelBounds(&lo2, &hi2);
    ASSERT_GT(FixedToDouble(hi2.x), beyond + 59);
    // Every window hears that the model grew, as a change to follow.
    EXPECT_EQ(heard.events, (std::vector<std::pair<int32_t, int32_t>>{{kEventUpdate, kCodeObjectMade}}));
    // A view follows it: its position lines go and it lays itself out again.
    const POINT inside = OnDesktop(canvas, extent.x / 3, extent.y / 3);
    TestMouseMove(inside.x, inside.y);
    Pump();
    for (Ruler* r : rulers)
        ASSERT_NE(r->IndicatorPixel(), 0);
    view->HandleEvent(nullptr, kEventUpdate, kCodeObjectMade, 0);
    for (Ruler* r : rulers)
        EXPECT_EQ(r->IndicatorPixel(), 0);
}

TEST_F(DesignViewPaneTest, ZoomStopsAtTheRulersScalesAndScrollingAtTheWorldsEdge)
{
    Open();
    // Zooming in and out far past the scales the rulers have ends at a last zoom either way.
    double last = 0;
    for (int i = 0; i < 24; i++)
        Command(kCommandZoomIn);
    last = view->GetZoom();
    Command(kCommandZoomIn);
    EXPECT_LE(view->GetZoom(), last * 2);
    EXPECT_EQ(canvas->GetZoom(), DesignViewF(view->GetZoom()));
    for (int i = 0; i < 48; i++)
        Command(kCommandZoomOut);
    EXPECT_GT(view->GetZoom(), 0);
    // The scroll bars go no further than their range, and the view no further than the world.
    canvas->ScrollTo(1000000, 1000000, 2);
    Pump();
    int minimum = 0, maximum = 0;
    canvas->GetHScrollRange(&minimum, &maximum);
    EXPECT_EQ(canvas->GetHScrollValue(), maximum);
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 corner = canvas->ScreenToWorld(extent.x, extent.y, 1);
    EXPECT_LE(corner.x, kScrollWorldExtent);
    EXPECT_GE(corner.y, -kScrollWorldExtent);
}

// Reads a written picture back into an offscreen.
K_Offscreen* DesignViewReadPicture(const std::string& path, bool png)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ChunkStream s(0);
    streambytes::Load(s, streambytes::Bytes(bytes.begin(), bytes.end()));
    K_Offscreen* made = nullptr;
    if (png) {
        auto* reader = new PngImporter;
        reader->Init(&s);
        if (reader->Import(-1) == 0)
            made = reader->TakeOffscreen();
        FreeImageFile(reader);
    } else {
        auto* reader = new BmpReader;
        reader->Init(&s);
        if (reader->Import(-1) == 0)
            made = reader->TakeOffscreen();
        FreeImageFile(reader);
    }
    return made;
}

TEST_F(DesignViewPaneTest, APictureOfTheViewHoldsTheViewsOwnPixels)
{
    Open();
    // Walls and a pillar the picture must show, in two colours.
    DesignDocument* d = Model();
    AddTetrahedron(300, 90, false);
    d->LayerAt(0)->color = {0x9000, 0x2000, 0x2000};
    d->LayerAt(0)->SetFlag(kLayerColored, 1);
    // The view's corner away from the world's origin, where the observer stands.
    const FixedPoint2 corner = canvas->ScreenToWorld(0, 0, 1);
    canvas->ShiftOrigin(DesignViewF(250), DesignViewF(130), corner.x, corner.y);
    // No guide lines and no observer: what the screen adds over the model.
    canvas->SetGuideFlags(0);
    ObserverPlacement* observer = d->observer;
    d->observer = nullptr;
    canvas->Refresh(kDrawWhole);
    Pump();
    ExportPreferences* e = d->GetPreferences()->Export();
    e->value10 = 0;
    e->value11 = RECT{0, 0, 160, 120};
    e->value12 = 24;
    const ScrollPoint extent = canvas->VisibleExtent();
    ASSERT_GE(extent.x, 160);
    ASSERT_GE(extent.y, 120);
    const TestImage screen = CanvasPicture(160, 120);
    int coloured = 0;
    for (uint32_t px : screen.pixels)
        coloured += (px & 0xFFFFFF) != 0xFFFFFF;
    ASSERT_GT(coloured, 50);
    struct Case {
        int32_t format;
        const char* name;
        bool png;
    };
    const Case cases[] = {{24, "view.bmp", false}, {29, "view.png", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = (dir / k.name).string();
        File file(kFileFromPath, 0, 0, nullptr, nullptr);
        file.InitFromPath(path.c_str());
        ASSERT_EQ(view->Export(&file, k.format), 0);
        K_Offscreen* picture = DesignViewReadPicture(path, k.png);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->GetWidth(), 160);
        ASSERT_EQ(picture->GetHeight(), 120);
        int differ = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 160; x++) {
                const RGB16 c = picture->GetPixel(x, y);
                const uint32_t rgb
                    = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
                differ += rgb != (screen.At(x, y) & 0xFFFFFF);
            }
        EXPECT_EQ(differ, 0);
        for (int y = 0; y < 120 && differ > 0; y++)
            for (int x = 0; x < 160 && differ > 0; x++) {
                const RGB16 c = picture->GetPixel(x, y);
                const uint32_t rgb
                    = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
                if (rgb != (screen.At(x, y) & 0xFFFFFF)) {
                    ADD_FAILURE() << x << "," << y << " " << std::hex << rgb << " "
                                  << screen.At(x, y);
                    differ = 0;
                }
            }
        picture->Dispose();
    }
    // The options panel's compression switch (0 off, 1 on) reaches the BMP: an 8-bit picture
    // is stored run-length coded only when it is on.
    for (int16_t on : {0, 1}) {
        SCOPED_TRACE(on);
        e->value12 = 8;
        e->value18 = on;
        const std::string path = (dir / "view8.bmp").string();
        File file(kFileFromPath, 0, 0, nullptr, nullptr);
        file.InitFromPath(path.c_str());
        ASSERT_EQ(view->Export(&file, 24), 0);
        std::ifstream in(path, std::ios::binary);
        char head[34] = {};
        ASSERT_TRUE(in.read(head, sizeof head));
        EXPECT_EQ(static_cast<unsigned char>(head[30]), on ? 1u : 0u);
    }
    e->value12 = 24;
    e->value18 = 0;
    // A picture kind without a writer (PICT) fails and writes nothing; a size past any picture
    // writes nothing either and leaves the file there was.
    const std::string kept = (dir / "view.bmp").string();
    const auto before = std::filesystem::file_size(kept);
    File other(kFileFromPath, 0, 0, nullptr, nullptr);
    other.InitFromPath((dir / "view3").string().c_str());
    EXPECT_LT(view->Export(&other, 3), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "view3"));
    EXPECT_EQ(view->Export(&other, 5), -1);
    e->value11 = RECT{0, 0, 100000, 20};
    File same(kFileFromPath, 0, 0, nullptr, nullptr);
    same.InitFromPath(kept.c_str());
    EXPECT_LT(view->Export(&same, 24), 0);
    EXPECT_EQ(std::filesystem::file_size(kept), before);
    d->observer = observer;
}

// Six faces of an axial box, each plane's three points in the order the map writer uses.
std::string DesignViewBox(int x0, int y0, int z0, int x1, int y1, int z1)
{
    auto p = [](int x, int y, int z) {
        return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " )";
    };
    const std::string t = " w 0 0 0 1 1\n";
    return "{\n" + p(x1, y1, z0) + " " + p(x0, y1, z0) + " " + p(x0, y0, z0) + t + p(x1, y1, z1)
        + " " + p(x1, y0, z1) + " " + p(x0, y0, z1) + t + p(x1, y0, z1) + " " + p(x1, y0, z0) + " "
        + p(x0, y0, z0) + t + p(x1, y1, z1) + " " + p(x0, y1, z1) + " " + p(x0, y1, z0) + t
        + p(x0, y1, z1) + " " + p(x0, y0, z1) + " " + p(x0, y0, z0) + t + p(x1, y1, z1) + " "
        + p(x1, y1, z0) + " " + p(x1, y0, z0) + t + "}\n";
}

TEST_F(DesignViewPaneTest, ASmallImportedLevelLooksAsReviewedFromThreeSides)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    // A room with a doorway in its south wall, a light and a player start.
    const std::string map = "{\n\"classname\" \"worldspawn\"\n"
        + DesignViewBox(0, 240, 0, 320, 256, 128) + DesignViewBox(0, 0, 0, 16, 240, 128)
        + DesignViewBox(304, 0, 0, 320, 240, 128) + DesignViewBox(16, 0, 0, 128, 16, 128)
        + DesignViewBox(192, 0, 0, 304, 16, 128) + "}\n"
        + "{\n\"classname\" \"light\"\n\"origin\" \"160 128 96\"\n}\n"
        + "{\n\"classname\" \"info_player_start\"\n\"origin\" \"96 64 24\"\n}\n";
    const std::string path = (dir / "room.map").string();
    std::ofstream(path, std::ios::binary) << map;
    TestScriptFileName(path.c_str());
    TestScriptFileName(nullptr);
    FileMenuItem('I');
    Pump();
    Find();
    EXPECT_TRUE(Alerts().empty());
    // Walls in a colour of their own, so that their edges show.
    for (int i = 0; i < Model()->LayerCount(); i++) {
        Model()->LayerAt(i)->color = {0x9000, 0x5000, 0x2000};
        Model()->LayerAt(i)->SetFlag(kLayerColored, 1);
    }
    struct Case {
        int button;
        const char* golden;
    };
    // The room's middle in the middle of the top view; the other views turn about it.
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    const FixedPoint2 room = canvas->GetViewState()->ProjectPoint(
        FixedPoint3{DesignViewF(160), DesignViewF(128), DesignViewF(64)});
    canvas->ShiftOrigin(room.x, room.y, middle.x, middle.y);
    canvas->Refresh(kDrawWhole);
    Pump();
    const Case cases[] = {{0, "design_view_top.png"}, {1, "design_view_front.png"},
        {2, "design_view_right.png"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.golden);
        if (k.button != 0)
            SwitchButton(k.button);
        Pump();
        golden::Compare(WindowPicture(), k.golden);
    }
}

TEST_F(DesignViewPaneTest, TheDesignMenusKeysZoomAndItsSnapItemFollowsThePreferences)
{
    Open();
    ViewMenu* menu = view->GetDesignMenu();
    ASSERT_NE(menu, nullptr);
    char text[64];
    menu->GetItemText(2, text);
    EXPECT_STREQ(text, "Zoom In");
    // The menu is in the bar while the view's window is active: its keys reach it.
    const std::vector<Menu*>& bar = MenuBar::Menus();
    ASSERT_NE(std::find(bar.begin(), bar.end(), static_cast<Menu*>(menu)), bar.end());
    const double zoom = view->GetZoom();
    Chord(VK_CONTROL, 0xBB); // Ctrl+=
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom * 2);
    Chord(VK_CONTROL, 0xBD); // Ctrl+-
    Chord(VK_CONTROL, 0xBD);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom / 2);
    // "Snap to Grid" is checked while the rulers snap, and switches their snapping.
    ASSERT_EQ(view->GetHorizontalRuler()->GetFlags(4), 1);
    menu->UpdateItems();
    EXPECT_NE(menu->Item(1)->flags & 2, 0);
    EXPECT_EQ(menu->DoCommand(1, 0), 1);
    EXPECT_EQ(view->GetHorizontalRuler()->GetFlags(4), 0);
    EXPECT_EQ(view->GetDepthRuler()->GetFlags(4), 0);
    menu->UpdateItems();
    EXPECT_EQ(menu->Item(1)->flags & 2, 0);
    menu->DoCommand(1, 0);
    EXPECT_EQ(view->GetHorizontalRuler()->GetFlags(4), 1);
}

// A level far from the depth ranges, looked at in the Top View: each turn of the view, with
// nothing selected, keeps some of the level in sight (Top, Front, Right, Front and Top again).
TEST_F(DesignViewPaneTest, TurningTheViewKeepsTheLevelInSight)
{
    Open();
    DesignDocument* d = Model();
    ModelObject* o = d->world->NewObject();
    o->Init(d->world);
    MakeTetrahedron(o, {2000 << 16, -(2000 << 16), 40 << 16}, 100 << 16);
    d->world->root->AddChild(o);
    static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(0), 1);
    auto* thing = static_cast<DesignObject*>(o);
    thing->Update();
    // The document's bounds take the level in, as a drawn object's do: the views scroll to it.
    d->UpdateModelBounds(d->world->root);
    FixedPoint3 lo, hi;
    thing->GetExtent(&lo, &hi);
    ASSERT_LT(lo.x, hi.x);
    auto shows = [&] {
        const FixedPoint2 a = canvas->GetViewState()->ProjectPoint(lo);
        const FixedPoint2 b = canvas->GetViewState()->ProjectPoint(hi);
        const ScrollPoint p = canvas->WorldToScreen(a.x, a.y, 1), q = canvas->WorldToScreen(b.x, b.y, 1);
        const ScrollPoint extent = canvas->VisibleExtent();
        return std::max(p.x, q.x) >= 0 && std::min(p.x, q.x) <= extent.x && std::max(p.y, q.y) >= 0
            && std::min(p.y, q.y) <= extent.y;
    };
    // The Top View scrolled to the level, as a person scrolls to what they built.
    {
        const FixedPoint2 t = canvas->GetViewState()->ProjectPoint(
            FixedPoint3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2});
        const ScrollPoint extent = canvas->VisibleExtent();
        const FixedPoint2 now = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
        canvas->ShiftOrigin(t.x, t.y, now.x, now.y);
        view->AlignCanvasOrigin(1);
        Pump();
    }
    ASSERT_TRUE(shows());
    for (int32_t code : {kCommandViewFront, kCommandViewRight, kCommandViewFront, kCommandViewTop,
             kCommandViewLeft, kCommandViewBack}) {
        Command(code);
        EXPECT_TRUE(shows()) << "the level out of sight after turning with " << std::hex << code;
    }
}

TEST_F(DesignViewPaneTest, TurningTheViewKeepsTheSelectionsCentreWhereItWasOnTheScreen)
{
    Open();
    // A tetrahedron away from the view's middle, selected.
    AddTetrahedron(120, 60, false);
    DesignObject* thing
        = static_cast<DesignObject*>(Model()->world->root->GetMember(Model()->world->root->CountMembers() - 1));
    canvas->editList->Append(&thing);
    FixedPoint3 lo, hi;
    thing->GetExtent(&lo, &hi);
    const FixedPoint3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    auto pixel = [&] {
        const FixedPoint2 v = canvas->GetViewState()->ProjectPoint(centre);
        return canvas->WorldToScreen(v.x, v.y, 1);
    };
    const ScrollPoint before = pixel();
    for (int32_t code :
        {kCommandViewFront, kCommandViewRight, kCommandViewBottom, kCommandViewTop}) {
        Command(code);
        const ScrollPoint now = pixel();
        EXPECT_NEAR(now.x, before.x, 1) << code;
        EXPECT_NEAR(now.y, before.y, 1) << code;
    }
    canvas->editList->SetCount(0);
}

} // namespace
