// A design view scrolls over its document's model, wherever the model lies: zoomed in near the
// world's origin, the scroll bars' thumbs dragged to their ends reach the far edges of a level
// that lies thousands of units away.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/ViewPane.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "tests/model/ModelTestSupport.h"

#include <atomic>
#include <thread>

namespace {

class DesignScrollTest : public DesignWindowShellTest {
protected:
    void ClickAt(double wx, double wy)
    {
        const ScrollPoint at = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT p{at.x, at.y};
        ClientToScreen(canvas->GetHWND(), &p);
        ClickApart(p);
    }
    // The pointer takes a bar's thumb (SB_HORZ or SB_VERT) and lets it go over the bar's far
    // arrow (toEnd) or its near one.
    void DragThumb(int bar, bool toEnd)
    {
        RECT w;
        GetWindowRect(canvas->GetHWND(), &w);
        const bool vertical = bar == SB_VERT;
        const int thick
            = vertical ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
        const int other
            = vertical ? GetSystemMetrics(SM_CYHSCROLL) : GetSystemMetrics(SM_CXVSCROLL);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(canvas->GetHWND(), bar, &si));
        ASSERT_GT(si.nMax, si.nMin);
        const int start = vertical ? w.top : w.left;
        const int length = (vertical ? w.bottom - w.top : w.right - w.left) - other;
        const int track = length - 2 * thick;
        const int thumbAt = int(int64_t(track - thick) * (si.nPos - si.nMin) / (si.nMax - si.nMin));
        const int across = (vertical ? w.right : w.bottom) - thick / 2;
        const int along = start + thick + thumbAt + thick / 2;
        const int end = toEnd ? start + length - 2 : start + 2;
        auto at = [&](int a) { return vertical ? POINT{across, a} : POINT{a, across}; };
        const POINT from = at(along), half = at((along + end) / 2), to = at(end);
        TestAdvanceClock(1000);
        TestMouseMove(from.x, from.y);
        TestMouseDown(from.x, from.y);
        TestMouseMove(half.x, half.y);
        TestMouseMove(to.x, to.y);
        TestMouseUp(to.x, to.y);
        Pump();
        Pump();
    }
    // The world rectangle the canvas shows (left, top, right, bottom; y up).
    struct Shown {
        double left, top, right, bottom;
    };
    Shown ShownNow()
    {
        RECT c;
        GetClientRect(canvas->GetHWND(), &c);
        const int w = c.right - GetSystemMetrics(SM_CXVSCROLL);
        const int h = c.bottom - GetSystemMetrics(SM_CYHSCROLL);
        const FixedPoint2 a = canvas->ScreenToWorld(0, 0, 1), b = canvas->ScreenToWorld(w, h, 1);
        return {FixedToDouble(a.x), FixedToDouble(a.y), FixedToDouble(b.x), FixedToDouble(b.y)};
    }
};

TEST_F(DesignScrollTest, TheThumbsReachTheEdgesOfALevelFarFromTheOrigin)
{
    // The top view scrolls over x and y, the front view over x and z.
    const struct {
        const char* name;
        int orientation;
        double bottom; // the level's lowest edge along the view's vertical
    } views[] = {{"top", 1, -3200}, {"front", 3, -2000}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        StartUntitled();
        view->SetOrientation(v.orientation);
        // A room far out along x, far down along y and z; the model always holds the cube of
        // 300 units about the origin too.
        DesignObject* room = AddBox(4200, -3200, 250, 100, 50);
        room->SetTranslation(F(4200), F(-3200), F(-2000));
        room->Update();
        Model()->UpdateModelBounds(Model()->world->root);
        Pump();
        // Four steps in, near the origin: the view shows a few dozen units.
        view->DoToolCommand(kToolZoomIn, 0, 1);
        const Shown start = ShownNow();
        for (int i = 0; i < 4; i++)
            ClickAt(start.left + 100, start.top - 100);
        ASSERT_DOUBLE_EQ(view->GetZoom(), 16.0);
        ASSERT_LT(ShownNow().right, 300);

        const struct {
            const char* name;
            int bar;
            bool toEnd;
            double Shown::*side;
            double edge; // the level's edge that side must reach
            int sign; // +1: the side at or beyond the edge upwards, -1 downwards
        } cases[] = {
            {"right", SB_HORZ, true, &Shown::right, 4450, +1},
            {"left", SB_HORZ, false, &Shown::left, -300, -1},
            {"bottom", SB_VERT, true, &Shown::bottom, v.bottom, -1},
            {"top", SB_VERT, false, &Shown::top, 300, +1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            DragThumb(c.bar, c.toEnd);
            const Shown s = ShownNow();
            EXPECT_GE((s.*c.side - c.edge) * c.sign, 0)
                << "shows " << s.left << ".." << s.right << " x " << s.bottom << ".." << s.top;
            // The rulers go along with the canvas.
            EXPECT_EQ(view->GetHorizontalRuler()->Origin(), canvas->GetWorldOrigin().x);
            EXPECT_EQ(view->GetVerticalRuler()->Origin(), canvas->GetWorldOrigin().y);
        }
        Stop();
        Undo_Clear();
    }
}

// The document tells its views that it holds a new document (as it does when a view is made):
// each applies its zoom again about the point it shows. After a click the view is scrolled by its
// bar, or its window made smaller than where the click was: the view stays where it was, and a
// clicked point no longer in sight gives way to one the view shows.
TEST_F(DesignScrollTest, AViewStaysWhereItIsWhenItsZoomIsAppliedAgain)
{
    const struct {
        const char* name;
        bool shrink; // the window made smaller, else one press of the bar's right arrow
        bool clickedStaysInSight;
    } cases[] = {{"one arrow step", false, true}, {"window made smaller", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartUntitled();
        AddBox(4200, -200, 250, 100, 50);
        Model()->UpdateModelBounds(Model()->world->root);
        Pump();
        const ScrollPoint before = canvas->VisibleExtent();
        const FixedPoint2 clickedAt = c.shrink
            ? canvas->ScreenToWorld(before.x - 30, before.y - 30, 1)
            : canvas->ScreenToWorld(before.x / 2, before.y / 2, 1);
        ClickAt(FixedToDouble(clickedAt.x), FixedToDouble(clickedAt.y));
        const FixedPoint2 origin = canvas->GetWorldOrigin();
        HWND window = child->GetDesignWindow()->GetHWND();
        if (c.shrink) {
            RECT r;
            GetWindowRect(window, &r);
            SetWindowPos(window, nullptr, 0, 0, (r.right - r.left) / 2, (r.bottom - r.top) / 2,
                SWP_NOMOVE | SWP_NOZORDER);
            Pump();
        } else {
            RECT w;
            GetWindowRect(canvas->GetHWND(), &w);
            const int thick = GetSystemMetrics(SM_CYHSCROLL);
            // Press and release queued together: the bar's own loop takes both.
            ClickApart(
                POINT{w.right - GetSystemMetrics(SM_CXVSCROLL) - thick / 2, w.bottom - thick / 2},
                false);
            ASSERT_NE(canvas->GetWorldOrigin(), origin) << "the view did not scroll";
        }
        const FixedPoint2 shown = canvas->GetWorldOrigin();
        const ScrollPoint extent = canvas->VisibleExtent();
        auto inSight = [&](FixedPoint2 p) {
            const ScrollPoint at = canvas->WorldToScreen(p.x, p.y, 1);
            return at.x >= 0 && at.x <= extent.x && at.y >= 0 && at.y <= extent.y;
        };
        ASSERT_EQ(inSight(canvas->focusPoint), c.clickedStaysInSight);

        const FixedPoint2 kept = canvas->focusPoint;
        Model()->HandleEvent(kEventDone, kDocumentNew);
        Pump();
        EXPECT_EQ(canvas->GetWorldOrigin(), shown);
        EXPECT_EQ(view->GetHorizontalRuler()->Origin(), shown.x);
        EXPECT_EQ(view->GetVerticalRuler()->Origin(), shown.y);
        // The point a following zoom keeps in place is one the view shows.
        EXPECT_TRUE(inSight(canvas->focusPoint));
        EXPECT_EQ(canvas->focusPoint == kept, c.clickedStaysInSight);
        Stop();
        Undo_Clear();
    }
}

// The thumb taken and let go over the bare desktop beside the frame, the press, the moves and the
// release all queued before the program takes the press: the drag ends there, the view has
// scrolled, and the program knows the button is up (a click in the view then selects).
TEST_F(DesignScrollTest, AThumbLetGoOutsideEveryWindowEndsItsDrag)
{
    StartUntitled();
    RECT frame, w;
    GetWindowRect(Front()->GetHWND(), &frame);
    GetWindowRect(canvas->GetHWND(), &w);
    ASSERT_GT(frame.left, 10) << "bare desktop left of the frame";
    const int thick = GetSystemMetrics(SM_CYHSCROLL);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(canvas->GetHWND(), SB_HORZ, &si));
    const int track = (w.right - w.left) - GetSystemMetrics(SM_CXVSCROLL) - 2 * thick;
    const int thumbAt = int(int64_t(track - thick) * (si.nPos - si.nMin) / (si.nMax - si.nMin));
    const POINT from{w.left + thick + thumbAt + thick / 2, w.bottom - thick / 2};
    const POINT outside{frame.left - 3, from.y};
    ASSERT_EQ(WindowFromPoint(outside), GetDesktopWindow());
    const double leftBefore = FixedToDouble(canvas->ScreenToWorld(0, 0, 1).x);

    TestAdvanceClock(1000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    TestMouseMove(outside.x, outside.y);
    TestMouseUp(outside.x, outside.y);
    // Should the release be lost, the drag would wait for it: a person lets go over the thumb
    // after the long deadline, and the test fails instead of hanging.
    std::atomic<bool> ended{false};
    bool rescued = false;
    std::thread person([&] {
        if (testwait::WaitUntil([&] { return ended.load(); }))
            return;
        rescued = true;
        TestMouseMove(from.x, from.y);
        TestMouseUp(from.x, from.y);
    });
    Pump();
    ended = true;
    person.join();
    Pump();
    EXPECT_FALSE(rescued) << "the drag never saw its release";
    EXPECT_LT(FixedToDouble(canvas->ScreenToWorld(0, 0, 1).x), leftBefore) << "scrolled left";
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);

    // A click on a box in sight now selects it: no button is held for the view.
    const FixedPoint2 corner = canvas->ScreenToWorld(100, 100, 1);
    const double x = FixedToDouble(corner.x), y = FixedToDouble(corner.y);
    DesignObject* box = AddBox(x, y - 400, 400, 400, 50);
    Pump();
    view->DoToolCommand(kToolSelect, 0, 1);
    SelectObjects(canvas, {});
    ClickAt(x, y - 200);
    EXPECT_EQ(SelectedObjects(canvas), std::vector<DesignObject*>{box});
}

} // namespace
