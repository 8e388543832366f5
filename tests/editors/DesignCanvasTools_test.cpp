// The design view's tools driven by the mouse in the running editor: clicks and Shift-clicks and
// rubber bands select, the creation tools draw new objects, and drags move, reshape, resize,
// rotate and skew the selection; each change is one undoable group, and the info bar reads the
// drag out while it runs.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignOutline.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/InfoPalette.h"
#include "editors/ViewPane.h"
#include "model/ChangeGroup.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "tests/editors/SelectionPixels.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/UndoTestSupport.h"
#include "win32/golden_util.h"
#include "win32/testing_media.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct ToolsBoxSpec {
    double x, y, w, d, height;
};

// World extent of an object, in whole units.
struct ToolsExtent {
    double x0, y0, z0, x1, y1, z1;
};

// The drag that draws a rectangle, from the corner it names to the one across.
struct ToolsCorner {
    const char* from;
    double x0, y0, x1, y1;
};

// A drag on a side or corner of that rectangle and what it adds to the rectangle's extent.
struct ToolsPull {
    const char* what;
    double x0, y0, x1, y1;
    ToolsExtent grows;
    char side; // the side dragged runs along x or y, and its outline follows the pointer
};

const ToolsCorner kToolsRectangleCorners[] = {
    {"top left", 100, -130, 160, -150},
    {"bottom left", 100, -150, 160, -130},
    {"top right", 160, -130, 100, -150},
    {"bottom right", 160, -150, 100, -130},
};

class DesignToolsTest : public DesignWindowShellTest {
protected:
    void Open()
    {
        StartWithABrownLayer();
        // Points where the pointer is, not on the rulers' grid, so that the tables can say
        // where every edit lands.
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            if (r != nullptr)
                r->SetFlags(0, 4);
    }
    DesignObject* AddBox(const ToolsBoxSpec& b)
    {
        DesignObject* o = DesignWindowShellTest::AddBox(b.x, b.y, b.w, b.d, b.height);
        Pump();
        return o;
    }
    DesignObject* Root() { return static_cast<DesignObject*>(Model()->world->root); }
    // What the screen shows of the view's canvas.
    TestImage CanvasPicture()
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r;
        GetClientRect(canvas->GetHWND(), &r);
        MapWindowPoints(canvas->GetHWND(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        return golden::Crop(shot, r);
    }
    // The observer put at a world point, level, the view drawn, and the Select tool chosen.
    void ObserverAt(double x, double y, double z)
    {
        DesignDocument* d = Model();
        ASSERT_NE(d->observer, nullptr);
        d->PlaceObserver(FixedPoint3{F(x), F(y), F(z)}, FixedPoint3{0, 0, 0});
        canvas->Invalidate();
        Pump();
        view->DoToolCommand(kToolSelect, 0, 1);
    }
    // The screen point of a world point in the top view.
    POINT Screen(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        return s;
    }
    // The hand at world points of the top view. Unless `apart`, a press soon after a click at
    // the same place is a double click.
    void Press(double wx, double wy, int modifier = 0, bool apart = true)
    {
        PersonInput::Press(Screen(wx, wy), modifier, apart);
    }
    // Moves the held pointer in a few steps, as a hand does.
    void MoveTo(double fromX, double fromY, double wx, double wy)
    {
        for (int k = 1; k <= 4; k++)
            PersonInput::MoveTo(Screen(fromX + (wx - fromX) * k / 4, fromY + (wy - fromY) * k / 4));
    }
    void Release(double wx, double wy, int modifier = 0)
    {
        PersonInput::Release(Screen(wx, wy), modifier);
    }
    void Click(double wx, double wy, int modifier = 0)
    {
        PersonInput::Click(Screen(wx, wy), modifier);
    }
    void Drag(double x0, double y0, double x1, double y1, int modifier = 0)
    {
        Press(x0, y0, modifier);
        MoveTo(x0, y0, x1, y1);
        Release(x1, y1, modifier);
    }
    // A creation tool's input at model points: an irregular outline's corners clicked in turn
    // (a click on the first closes it); for the other tools a drag from the first to the second.
    void DrawWith(int tool, const std::vector<std::pair<double, double>>& points)
    {
        if (tool == kToolIrregular) {
            for (const auto& [x, y] : points)
                Click(x, y);
        } else {
            Drag(points[0].first, points[0].second, points[1].first, points[1].second);
        }
    }
    std::vector<DesignObject*> Selection()
    {
        std::vector<DesignObject*> out;
        for (int32_t i = 0; i < canvas->editList->GetCount(); i++)
            out.push_back(PtrAt<DesignObject>(canvas->editList, i));
        return out;
    }
    static ToolsExtent Extent(const DesignObject* o)
    {
        FixedPoint3 lo, hi;
        o->GetExtent(&lo, &hi);
        return {FixedToDouble(lo.x), FixedToDouble(lo.y), FixedToDouble(lo.z), FixedToDouble(hi.x),
            FixedToDouble(hi.y), FixedToDouble(hi.z)};
    }
    static void ExpectExtent(const DesignObject* o, const ToolsExtent& want, double tolerance = 0.51)
    {
        const ToolsExtent e = Extent(o);
        EXPECT_NEAR(e.x0, want.x0, tolerance);
        EXPECT_NEAR(e.y0, want.y0, tolerance);
        EXPECT_NEAR(e.z0, want.z0, tolerance);
        EXPECT_NEAR(e.x1, want.x1, tolerance);
        EXPECT_NEAR(e.y1, want.y1, tolerance);
        EXPECT_NEAR(e.z1, want.z1, tolerance);
    }
    // A 60 x 20 rectangle at (100..160, -150..-130) drawn from the given corner, nothing else
    // in the model; null when the drawing failed.
    DesignObject* DrawRectangleFrom(const ToolsCorner& c)
    {
        view->DoToolCommand(kToolRectangle, 0, 1);
        Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Root()->CountMembers(), 1);
        if (Root()->CountMembers() != 1)
            return nullptr;
        auto* box = static_cast<DesignObject*>(Root()->GetMember(0));
        const ToolsExtent was = Extent(box);
        EXPECT_NEAR(was.x0, 100, 0.51);
        EXPECT_NEAR(was.y1, -130, 0.51);
        view->DoToolCommand(kToolSelect, 0, 1);
        return box;
    }
    // Out of the way of the next case.
    void ThrowAway(DesignObject* o)
    {
        canvas->SelectObject(nullptr, 1);
        o->Detach();
        o->Destroy();
        Undo_Clear();
        Pump();
    }
    // How much of the line where the dragged side now stands the drag's outline covers.
    double OutlineCover(const ToolsPull& p)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        int covered = 0, total = 0;
        for (int k = 3; k <= 57; k++) {
            const POINT at
                = p.side == 'y' ? Screen(p.x1, -150 + k * 20.0 / 60) : Screen(100 + k, p.y1);
            total++;
            covered += (shot.At(at.x, at.y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        }
        return double(covered) / total;
    }
    // Each pull on a rectangle drawn from each corner with the Select tool: while the button is
    // held the outline shows the pulled side where it goes, and on release the extent grows as
    // the pull says; `check` looks at the rectangle after that.
    void PullEachRectangle(
        const std::vector<ToolsPull>& pulls, const std::function<void(DesignObject*)>& check)
    {
        for (const ToolsCorner& c : kToolsRectangleCorners) {
            for (const ToolsPull& p : pulls) {
                SCOPED_TRACE(std::string("drawn from the ") + c.from + ", " + p.what);
                DesignObject* box = DrawRectangleFrom(c);
                ASSERT_NE(box, nullptr);
                const ToolsExtent was = Extent(box);
                Press(p.x0, p.y0);
                MoveTo(p.x0, p.y0, p.x1, p.y1);
                Pump();
                if (p.side != 0) {
                    EXPECT_GT(OutlineCover(p), 0.9) << "the outline shows the side where it goes";
                }
                Release(p.x1, p.y1);
                ExpectExtent(box,
                    {was.x0 + p.grows.x0, was.y0 + p.grows.y0, was.z0, was.x1 + p.grows.x1,
                        was.y1 + p.grows.y1, was.z1});
                check(box);
                ThrowAway(box);
            }
        }
    }
    // Edit > Undo as the change group does it: inverted, then applied again.
    void UndoLast()
    {
        ChangeGroup* g = Undo_CurrentGroup();
        ASSERT_NE(g, nullptr);
        g->Invert();
        g->Apply();
        Pump();
    }

};

// The walls of a room open to the south, a crate inside and a pillar outside.
const ToolsBoxSpec kToolsRoom[] = {
    {40, -60, 220, 20, 100}, // 0 north wall
    {40, -260, 20, 200, 100}, // 1 west wall
    {240, -260, 20, 200, 100}, // 2 east wall
    {40, -280, 90, 20, 100}, // 3 south wall, west of the opening
    {170, -280, 90, 20, 100}, // 4 and east of it
    {100, -150, 40, 40, 30}, // 5 crate
    {320, -200, 30, 30, 120}, // 6 pillar
};

TEST_F(DesignToolsTest, ClicksAndShiftClicksSelectByTheTableOfHits)
{
    Open();
    std::vector<DesignObject*> made;
    for (const auto& b : kToolsRoom)
        made.push_back(AddBox(b));
    struct Step {
        const char* what;
        double x, y;
        bool shift;
        std::set<int> want;
    };
    const Step steps[] = {
        {"inside the crate", 120, -130, false, {5}},
        {"inside the pillar replaces it", 335, -185, false, {6}},
        {"Shift adds the crate", 120, -130, true, {5, 6}},
        {"Shift on a selected object takes it out", 120, -130, true, {6}},
        {"a wall", 150, -50, false, {0}},
        {"Shift on empty space keeps the selection", 180, -200, true, {0}},
        {"empty space clears it", 180, -200, false, {}},
        {"the east wall's middle", 250, -160, false, {2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Click(s.x, s.y, s.shift ? VK_SHIFT : 0);
        std::set<int> got;
        for (DesignObject* o : Selection())
            got.insert(int(std::find(made.begin(), made.end(), o) - made.begin()));
        EXPECT_EQ(got, s.want);
        for (int k = 0; k < int(made.size()); k++)
            EXPECT_EQ(made[size_t(k)]->GetMark() == kMarkSelected, s.want.count(k) == 1) << k;
    }
    // A click selects; nothing was changed, so no change group was made.
    EXPECT_TRUE(Undo_CurrentGroup() == nullptr || Undo_CurrentGroup()->CountLists() == 0);
}

TEST_F(DesignToolsTest, ARubberBandSelectsTheObjectsWhollyInsideIt)
{
    Open();
    std::vector<DesignObject*> made;
    for (const auto& b : kToolsRoom)
        made.push_back(AddBox(b));
    struct Band {
        const char* what;
        double x0, y0, x1, y1;
        std::set<int> want;
    };
    const Band bands[] = {
        {"around the crate", 90, -100, 150, -160, {5}},
        {"across half the crate", 120, -100, 170, -170, {}},
        {"around the room", 30, -30, 280, -290, {0, 1, 2, 3, 4, 5}},
        {"around everything, dragged upwards", 380, -300, 20, -20, {0, 1, 2, 3, 4, 5, 6}},
        {"over empty space", 290, -30, 310, -60, {}},
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        Drag(b.x0, b.y0, b.x1, b.y1);
        std::set<int> got;
        for (DesignObject* o : Selection())
            got.insert(int(std::find(made.begin(), made.end(), o) - made.begin()));
        EXPECT_EQ(got, b.want);
        // Nothing moved.
        ExpectExtent(made[5], {100, -150, 0, 140, -110, 30});
    }
}

// The Hide and Lock tools act on what their rubber band encloses, as one undoable change.
TEST_F(DesignToolsTest, HideAndLockBandsChangeTheEnclosedObjectsAndUndo)
{
    Open();
    std::vector<DesignObject*> made;
    for (const auto& b : kToolsRoom)
        made.push_back(AddBox(b));
    struct Band {
        const char* what;
        int tool;
        uint8_t flag;
    };
    const Band bands[] = {{"hide", 57, kDesignHidden}, {"lock", 138, kDesignLocked}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        view->DoToolCommand(kToolSelect, 0, 1);
        Click(120, -130);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{made[5]});
        const Bytes before = SaveModel(Root());
        view->DoToolCommand(b.tool, 0, 1);
        // Around the crate and the pillar.
        Drag(90, -100, 360, -240);
        for (int k = 0; k < int(made.size()); k++)
            EXPECT_EQ((made[size_t(k)]->flags & b.flag) != 0, k == 5 || k == 6) << k;
        // What is hidden or locked leaves the selection.
        EXPECT_TRUE(Selection().empty());
        UndoLast();
        EXPECT_SAME_MODEL(SaveModel(Root()), before, "undo");
        for (DesignObject* o : made)
            EXPECT_EQ(o->flags & b.flag, 0);
        Undo_Clear();
    }
}

// A drag on the observer's icon moves it in the view's plane, with Ctrl turns it; the tool in
// force before is back afterwards, and no object was touched.
TEST_F(DesignToolsTest, DraggingTheObserverMovesOrTurnsItAndGivesTheToolBack)
{
    Open();
    DesignObject* crate = AddBox(kToolsRoom[5]);
    ASSERT_NO_FATAL_FAILURE(ObserverAt(300, -300, 40));
    DesignDocument* d = Model();
    const Bytes before = SaveModel(Root());
    Drag(300, -300, 350, -260);
    FixedPoint3 at, angles;
    d->GetObserverPlacement(&at, &angles);
    EXPECT_NEAR(FixedToDouble(at.x), 350, 0.51);
    EXPECT_NEAR(FixedToDouble(at.y), -260, 0.51);
    EXPECT_NEAR(FixedToDouble(at.z), 40, 0.01);
    EXPECT_EQ(canvas->GetTool(), 56);
    // Ctrl: turned to face the pointer. Heading 0 looks north (up the top view), as the icon
    // and the walk view show it; a positive heading turns left. The turn is the whole of the
    // observer's angles: a rolled and pitched observer comes out level.
    d->PlaceObserver(at, FixedPoint3{F(12), F(30), 0});
    const struct {
        const char* towards;
        double dx, dy, heading;
    } turns[] = {{"north", 0, 60, 0}, {"west", -60, 0, M_PI / 2}, {"east", 60, 0, -M_PI / 2},
        {"south", 0, -60, M_PI}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.towards);
        Drag(350, -260, 350 + t.dx, -260 + t.dy, VK_CONTROL);
        FixedPoint3 turned, heading;
        d->GetObserverPlacement(&turned, &heading);
        EXPECT_EQ(turned, at);
        EXPECT_EQ(heading.x, 0);
        EXPECT_EQ(heading.y, 0);
        const double h = FixedToDouble(heading.z);
        EXPECT_NEAR(std::cos(h), std::cos(t.heading), 0.02);
        EXPECT_NEAR(std::sin(h), std::sin(t.heading), 0.02);
        EXPECT_EQ(canvas->GetTool(), 56);
    }
    EXPECT_SAME_MODEL(SaveModel(Root()), before, "the observer is no object");
    EXPECT_TRUE(Selection().empty());
    ExpectExtent(crate, {100, -150, 0, 140, -110, 30});
}

// Moving or turning the observer by a drag redraws its icon alone: the old icon comes off and
// the new one goes on, and the rest of the view is not drawn again (a mark put on the screen
// in a corner stays). Apart from that mark the view then looks as a whole redraw draws it.
TEST_F(DesignToolsTest, DraggingTheObserverRedrawsItsIconAloneAndLeavesNoMark)
{
    Open();
    AddBox(kToolsRoom[5]);
    ASSERT_NO_FATAL_FAILURE(ObserverAt(300, -300, 40));
    constexpr int kMark = 6;
    auto inMark = [](int x, int y) { return x >= 2 && x < 2 + kMark && y >= 2 && y < 2 + kMark; };
    const struct {
        const char* what;
        double fromX, fromY, toX, toY;
        int modifier;
    } drags[] = {
        {"moved", 300, -300, 350, -260, 0},
        {"turned", 350, -260, 290, -260, VK_CONTROL},
        {"moved back", 350, -260, 300, -300, 0},
    };
    for (const auto& g : drags) {
        SCOPED_TRACE(g.what);
        HDC dc = GetDC(canvas->GetHWND());
        ASSERT_NE(dc, nullptr);
        PatBlt(dc, 2, 2, kMark, kMark, BLACKNESS);
        ReleaseDC(canvas->GetHWND(), dc);
        const TestImage before = CanvasPicture();
        Drag(g.fromX, g.fromY, g.toX, g.toY, g.modifier);
        Pump();
        const TestImage after = CanvasPicture();
        canvas->Refresh(kDrawWhole);
        Pump();
        const TestImage redrawn = CanvasPicture();
        ASSERT_EQ(after.width, redrawn.width);
        ASSERT_EQ(after.height, redrawn.height);
        int changed = 0, marked = 0, stray = 0;
        for (int y = 0; y < after.height; y++)
            for (int x = 0; x < after.width; x++) {
                changed += after.At(x, y) != before.At(x, y) ? 1 : 0;
                if (inMark(x, y))
                    marked += (after.At(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
                else
                    stray += after.At(x, y) != redrawn.At(x, y) ? 1 : 0;
            }
        EXPECT_GT(changed, 0) << "the icon did not change";
        EXPECT_EQ(marked, kMark * kMark) << "the whole view was drawn again";
        EXPECT_EQ(stray, 0) << "pixels differ from a whole redraw";
    }
}

TEST_F(DesignToolsTest, EachCreationToolMakesItsObjectAsOneUndoableChange)
{
    Open();
    AddBox(kToolsRoom[5]);
    Fixed upper = 0, lower = 0;
    canvas->GetDepthRange(3, &upper, &lower);
    ASSERT_LT(lower, upper);
    const double z0 = FixedToDouble(lower), z1 = FixedToDouble(upper);
    const int sides = view->GetPolygonSides();
    struct Make {
        const char* what;
        int tool;
        int type;
        int corners;
        ToolsExtent want;
        std::vector<std::pair<double, double>> input;
    };
    const Make cases[] = {
        {"rectangle", 50, 2, 4, {400, -100, z0, 480, -40, z1}, {{400, -100}, {480, -40}}},
        {"regular polygon about the press through the release", 35, 3, sides,
            {0, 0, z0, 0, 0, z1}, {{440, -70}, {480, -70}}},
        // Corner by corner; a click on the first corner closes it.
        {"irregular outline", 53, 1, 4, {400, -100, z0, 470, -30, z1},
            {{400, -100}, {470, -100}, {470, -30}, {410, -40}, {401, -99}}},
    };
    for (const Make& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = SaveModel(Root());
        const int32_t count = Root()->CountMembers();
        view->DoToolCommand(c.tool, 0, 1);
        ASSERT_EQ(view->GetCurrentTool(), c.tool);
        DrawWith(c.tool, c.input);
        ASSERT_EQ(Root()->CountMembers(), count + 1);
        auto* made = dynamic_cast<DesignObject*>(Root()->GetMember(count));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, kKindExtrusion);
        EXPECT_EQ(made->extrusionType, c.type);
        EXPECT_EQ(made->GetExtrusionAxis(), 3);
        EXPECT_EQ(made->outline != nullptr ? made->outline->GetCount() : 0, c.corners);
        EXPECT_EQ(made->GetLayer(), Model()->LayerAt(0));
        if (c.tool == kToolPolygon) {
            // The first corner lies where the drag went; all lie 40 from the press.
            const ToolsExtent e = Extent(made);
            EXPECT_NEAR(e.x1, 480, 0.51);
            EXPECT_GE(e.x0, 400 - 0.51);
            EXPECT_LE(e.y1, -30 + 0.51);
            EXPECT_GE(e.y0, -110 - 0.51);
            EXPECT_NEAR(e.z0, z0, 0.51);
            EXPECT_NEAR(e.z1, z1, 0.51);
        } else {
            ExpectExtent(made, c.want);
        }
        // The new object is the selection.
        EXPECT_EQ(Selection(), std::vector<DesignObject*>{made});
        // One undo takes it out and leaves the model as it was; redo brings it back.
        UndoLast();
        EXPECT_EQ(Root()->CountMembers(), count);
        EXPECT_SAME_MODEL(SaveModel(Root()), before, "undo of the creation");
        UndoLast();
        ASSERT_EQ(Root()->CountMembers(), count + 1);
        EXPECT_EQ(Root()->GetMember(count), made);
        canvas->SelectObject(nullptr, 1);
        view->DoToolCommand(kToolSelect, 0, 1);
        Pump();
    }
}

// A new object is selected with its handles at its corners and its edges as they are when it
// is not selected, and so is one that the arrow picks; whatever the tool drew.
TEST_F(DesignToolsTest, ASelectedObjectKeepsItsEdgesBetweenItsHandles)
{
    Open();
    struct Make {
        const char* what;
        int tool;
        std::vector<std::pair<double, double>> input;
    };
    const Make cases[] = {
        {"rectangle", 50, {{300, -60}, {380, -120}}},
        {"regular polygon", 35, {{340, -90}, {380, -90}}},
        {"irregular outline", 53, {{300, -60}, {370, -60}, {380, -120}, {320, -130}, {301, -61}}},
    };
    for (const Make& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t count = Root()->CountMembers();
        view->DoToolCommand(c.tool, 0, 1);
        DrawWith(c.tool, c.input);
        ASSERT_EQ(Root()->CountMembers(), count + 1);
        auto* made = dynamic_cast<DesignObject*>(Root()->GetMember(count));
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{made});
        const TestImage created = CanvasPicture();
        auto* outline = dynamic_cast<DesignOutline*>(made->GetOutline(canvas->GetViewState()));
        ASSERT_NE(outline, nullptr);
        const IntPoint origin = canvas->GetViewState()->GetOrigin();
        std::vector<ViewPixel> corners;
        for (int16_t i : outline->order)
            corners.push_back(
                {outline->points[size_t(i)].x - origin.x, outline->points[size_t(i)].y - origin.y});
        ASSERT_GE(corners.size(), 3u);

        view->DoToolCommand(kToolSelect, 0, 1);
        Click(200, -250);
        ASSERT_TRUE(Selection().empty());
        const TestImage plain = CanvasPicture();
        Click(340, -90);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{made});
        const TestImage picked = CanvasPicture();

        for (const TestImage* selected : {&created, &picked}) {
            EXPECT_EQ(HandlesShown(plain, *selected, corners), int(corners.size()));
            const std::vector<ViewPixel> lost = EdgePixelsLost(plain, *selected, corners);
            EXPECT_TRUE(lost.empty()) << lost.size() << " edge pixels lost, the first at "
                                      << lost.front().x << "," << lost.front().y;
        }
        canvas->SelectObject(nullptr, 1);
        Pump();
    }
}

// An object that undo took out of the model, and that went with its change group, is no longer
// selected: the next click and drag never reach it.
TEST_F(DesignToolsTest, AnObjectUndoneOutOfTheModelLeavesTheSelection)
{
    Open();
    DesignObject* crate = AddBox(kToolsRoom[5]);
    view->DoToolCommand(kToolRectangle, 0, 1);
    Drag(400, -100, 480, -40);
    ASSERT_EQ(Selection().size(), 1u);
    UndoLast();
    // The next change drops the undone one, and the object with it.
    Undo_NewGroup(kChangeNone);
    EXPECT_EQ(Root()->CountMembers(), 1);
    view->DoToolCommand(kToolResize, 0, 1);
    Drag(470, -50, 500, -30);
    view->DoToolCommand(kToolSelect, 0, 1);
    Click(440, -70);
    EXPECT_TRUE(Selection().empty());
    Click(120, -130, VK_SHIFT);
    EXPECT_EQ(Selection(), std::vector<DesignObject*>{crate});
}

// A drawn rectangle, polygon or freehand shape is one new object, and the Edit menu's undo item
// says so (not the move that placed it), and then its redo.
TEST_F(DesignToolsTest, TheUndoItemNamesTheObjectADrawingToolMade)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    double x = 100;
    for (int tool : {kToolRectangle, kToolPolygon, kToolIrregular}) {
        SCOPED_TRACE(tool);
        const int32_t count = Root()->CountMembers();
        view->DoToolCommand(tool, 0, 1);
        if (tool == kToolIrregular)
            DrawWith(tool, {{x, -100}, {x + 60, -100}, {x + 30, -40}, {x + 1, -99}});
        else
            DrawWith(tool, {{x, -100}, {x + 60, -40}});
        x += 120;
        ASSERT_EQ(Root()->CountMembers(), count + 1);
        EXPECT_EQ(UndoText(), "Undo New Object");
        UndoLast();
        EXPECT_EQ(Root()->CountMembers(), count);
        EXPECT_EQ(UndoText(), "Redo New Object");
        // Redone, the object stays for the next tool's turn.
        UndoLast();
        EXPECT_EQ(Root()->CountMembers(), count + 1);
    }
}

// Group with the rectangle tool still in hand leaves nothing to undo: the Edit menu a person
// opens next shows Undo greyed, by the menu or by the key.
TEST_F(DesignToolsTest, AfterGroupTheOpenedEditMenuShowsUndoGreyed)
{
    struct Case {
        const char* name;
        std::function<void()> group;
    };
    const Case cases[] = {
        {"Ctrl+G", [&] { Chord(VK_CONTROL, 'G'); }},
        {"Design > Group",
            [&] {
                MenuItemByKeys('D', 'G');
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        view->DoToolCommand(kToolRectangle, 0, 1);
        Drag(100, -100, 160, -40);
        Drag(200, -100, 260, -40);
        ASSERT_EQ(Root()->CountMembers(), 2);
        // The last drawing is there to undo, and the menu names it.
        EXPECT_NE(UndoText(), "Undo");
        Chord(VK_CONTROL, 'A');
        ASSERT_EQ(Selection().size(), 2u);
        c.group();
        ASSERT_EQ(Root()->CountMembers(), 1);
        ASSERT_TRUE(static_cast<DesignObject*>(Root()->GetMember(0))->IsGroup());

        // Alt+E opens the Edit menu; the person looks at the Undo item the menu shows.
        UINT undoState = 0;
        std::string undoCaption;
        const HMENU bar = GetMenu(GetFrameHWND());
        std::thread person = PopupMenuPerson({VK_ESCAPE, VK_ESCAPE}, [&](HWND menu) {
            ASSERT_NE(menu, nullptr);
            for (int i = 0; i < GetMenuItemCount(bar); i++) {
                char text[64] = {};
                GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
                if (std::string(text) != "&Edit")
                    continue;
                HMENU edit = GetSubMenu(bar, i);
                undoState = GetMenuState(edit, 0, MF_BYPOSITION);
                char caption[64] = {};
                GetMenuStringA(edit, 0, caption, sizeof caption, MF_BYPOSITION);
                undoCaption = caption;
            }
        });
        TestKeyDown(VK_MENU);
        TestKeyPress('E');
        TestKeyUp(VK_MENU);
        Pump();
        person.join();
        Pump();
        EXPECT_EQ(undoCaption.substr(0, 5), "&Undo");
        EXPECT_TRUE(undoState & MF_GRAYED) << undoCaption;
        Stop();
        Undo_Clear();
    }
}

TEST_F(DesignToolsTest, AnIrregularOutlineNeedsThreeCornersAndStaysConvex)
{
    Open();
    view->DoToolCommand(kToolIrregular, 0, 1);
    const int32_t count = Root()->CountMembers();
    // Two corners and a double click: nothing is made.
    Click(400, -100);
    Click(470, -100);
    Press(470, -100, 0, false);
    Release(470, -100);
    EXPECT_EQ(Root()->CountMembers(), count);
    // A corner that would fold the outline in is left out.
    Click(470, -30);
    Click(450, -80); // inside the triangle so far: not convex
    Click(410, -40);
    Click(401, -99);
    ASSERT_EQ(Root()->CountMembers(), count + 1);
    auto* made = static_cast<DesignObject*>(Root()->GetMember(count));
    EXPECT_EQ(made->outline->GetCount(), 4);
    const ToolsExtent e = Extent(made);
    EXPECT_NEAR(e.x0, 400, 0.51);
    EXPECT_NEAR(e.x1, 470, 0.51);
    EXPECT_NEAR(e.y0, -100, 0.51);
    EXPECT_NEAR(e.y1, -30, 0.51);
    // The double click closes an outline of three corners or more.
    Click(300, -100);
    Click(360, -100);
    Click(330, -40);
    Press(330, -40, 0, false);
    Release(330, -40);
    ASSERT_EQ(Root()->CountMembers(), count + 2);
    EXPECT_EQ(static_cast<DesignObject*>(Root()->GetMember(count + 1))->outline->GetCount(), 3);
}

// A side pulled into the rectangle, so that the button comes up over it, moves that side and
// no other: the pointer passing over the object on the way up must not change which side the
// drag holds.
TEST_F(DesignToolsTest, ASidePulledIntoARectangleMovesThatSideAndKeepsTheOppositeOne)
{
    Open();
    PullEachRectangle(
        {
            {"left side in", 100, -141, 115, -139, {15, 0, 0, 0, 0, 0}, 'y'},
            {"right side in", 160, -139, 145, -141, {0, 0, 0, -15, 0, 0}, 'y'},
            {"top side down", 131, -130, 129, -136, {0, 0, 0, 0, -6, 0}, 'x'},
            {"bottom side up", 129, -150, 131, -144, {0, 6, 0, 0, 0, 0}, 'x'},
        },
        [](DesignObject*) {});
}

// Each drag edit of the selected crate, its model result, and undo and redo.
TEST_F(DesignToolsTest, EachDragEditChangesTheModelAsOneUndoableGroup)
{
    Open();
    struct Edit {
        const char* what;
        int tool;
        double x0, y0, x1, y1;
        int modifier;
        ToolsExtent want;
    };
    // A 60 x 20 slab at (100..160, -150..-130), 30 high; its centre (130, -140).
    const Edit edits[] = {
        {"move by dragging its inside", 56, 120, -140, 170, -110, 0, {150, -120, 0, 210, -100, 30}},
        {"a corner pulled out", 56, 160, -130, 180, -120, 0, {100, -150, 0, 180, -120, 30}},
        {"resize from the centre", 140, 160, -130, 190, -120, 0, {70, -160, 0, 190, -120, 30}},
        {"resize with Shift: every axis by the larger factor", 140, 160, -130, 190, -120, VK_SHIFT,
            {70, -160, -15, 190, -120, 45}},
        {"rotate a quarter turn", 73, 190, -140, 130, -80, 0, {120, -170, 0, 140, -110, 30}},
        {"skew moves one end", 139, 130, -140, 160, -140, 0, {100, -150, 0, 190, -130, 30}},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        DesignObject* slab = AddBox({100, -150, 60, 20, 30});
        view->DoToolCommand(kToolSelect, 0, 1);
        Click(130, -140);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{slab});
        const Bytes before = SaveModel(Root());
        view->DoToolCommand(e.tool, 0, 1);
        Drag(e.x0, e.y0, e.x1, e.y1, e.modifier);
        ExpectExtent(slab, e.want);
        const Bytes after = SaveModel(Root());
        EXPECT_NE(after, before);
        UndoLast();
        EXPECT_SAME_MODEL(SaveModel(Root()), before, "undo");
        UndoLast();
        EXPECT_SAME_MODEL(SaveModel(Root()), after, "redo");
        ExpectExtent(slab, e.want);
        // Out of the way of the next case.
        canvas->SelectObject(nullptr, 1);
        slab->Detach();
        slab->Destroy();
        Undo_Clear();
        Pump();
    }
}

// An object dragged so that the pointer ends on a room's outline goes into that room, even where
// it sticks out of it; dragged with the pointer ending outside, it leaves the room for the
// model's root. One undo takes back the move and the change of owner together.
TEST_F(DesignToolsTest, AnObjectDraggedOverARoomGoesIntoItAndUndoTakesItBack)
{
    Open();
    struct Case {
        const char* what;
        double crateX; // the crate, 40 x 40, from (crateX, -120)
        bool startsInRoom;
        double fromX, toX; // the drag, along y = -100
        bool endsInRoom;
    };
    const Case cases[] = {
        {"onto the room's east wall, half of it beyond", 300, false, 320, 200, true},
        {"out of the room, the pointer beyond the wall", 150, true, 170, 210, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignObject* room = AddBox({0, -200, 200, 200, 60});
        DesignObject* crate = AddBox({c.crateX, -120, 40, 40, 30});
        crate->AssignToRoom();
        ASSERT_EQ(crate->parent, c.startsInRoom ? room : Root());
        Undo_Clear();
        Pump();
        view->DoToolCommand(kToolSelect, 0, 1);
        Click(c.fromX, -100);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{crate});
        const Bytes before = SaveModel(Root());
        Drag(c.fromX, -100, c.toX, -100);
        const double moved = c.crateX + c.toX - c.fromX;
        ExpectExtent(crate, {moved, -120, 0, moved + 40, -80, 30});
        EXPECT_EQ(crate->parent, c.endsInRoom ? room : Root());
        EXPECT_EQ(Selection(), std::vector<DesignObject*>{crate});
        const Bytes after = SaveModel(Root());
        UndoLast();
        EXPECT_EQ(crate->parent, c.startsInRoom ? room : Root());
        ExpectExtent(crate, {c.crateX, -120, 0, c.crateX + 40, -80, 30});
        EXPECT_SAME_MODEL(SaveModel(Root()), before, "undo");
        UndoLast();
        EXPECT_EQ(crate->parent, c.endsInRoom ? room : Root());
        EXPECT_SAME_MODEL(SaveModel(Root()), after, "redo");
        // Out of the way of the next case.
        canvas->SelectObject(nullptr, 1);
        Undo_Clear();
        for (DesignObject* o : {crate, room}) {
            o->Detach();
            o->Destroy();
        }
        Pump();
    }
}

// A locked object in front takes the press: nothing moves, and the press does not go on to the
// object behind it (here a ceiling slab under it); a hidden one is not in the way.
TEST_F(DesignToolsTest, ALockedObjectNeitherMovesNorHandsTheDragToWhatLiesBehindIt)
{
    Open();
    Layer* lockedLayer = Model()->AddLayer("Locked");
    ASSERT_NE(lockedLayer, nullptr);
    lockedLayer->SetFlag(kLayerLocked, 1);
    const ToolsExtent ceilingAt{0, -200, 0, 200, 0, 10};
    const ToolsExtent crateAt{60, -120, 0, 100, -80, 30};
    struct Case {
        const char* what;
        int tool;
        uint8_t flags; // of the crate
        bool inLockedLayer;
        bool ceilingMoves;
    };
    const Case cases[] = {
        {"a select drag on a locked object", 56, kDesignLocked, false, false},
        {"a select drag on an object of a locked layer", 56, 0, true, false},
        {"the Hide tool on a locked object", 57, kDesignLocked, false, false},
        {"the Lock tool on a locked object", 138, kDesignLocked, false, false},
        {"a select drag on a hidden object reaches the ceiling", 56, kDesignHidden, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignObject* ceiling = AddBox({0, -200, 200, 200, 10});
        // Added after it, so drawn over it: in front.
        DesignObject* crate = AddBox({60, -120, 40, 40, 30});
        crate->flags |= c.flags;
        if (c.inLockedLayer)
            crate->SetLayer(lockedLayer, 1);
        canvas->SelectObject(nullptr, 1);
        Undo_Clear();
        Pump();
        const Bytes before = SaveModel(Root());
        view->DoToolCommand(c.tool, 0, 1);
        Drag(80, -100, 130, -60);
        view->DoToolCommand(kToolSelect, 0, 1);
        ExpectExtent(crate, crateAt);
        EXPECT_EQ(crate->flags, c.flags);
        if (c.ceilingMoves) {
            ExpectExtent(ceiling, {50, -160, 0, 250, 40, 10});
        } else {
            ExpectExtent(ceiling, ceilingAt);
            EXPECT_EQ(ceiling->flags, 0);
            EXPECT_EQ(SaveModel(Root()), before);
            EXPECT_TRUE(Selection().empty());
            EXPECT_TRUE(Undo_CurrentGroup() == nullptr || Undo_CurrentGroup()->CountLists() == 0);
        }
        // Out of the way of the next case.
        canvas->SelectObject(nullptr, 1);
        for (DesignObject* o : {crate, ceiling}) {
            o->Detach();
            o->Destroy();
        }
        Undo_Clear();
        Pump();
    }
}

// Resize factors from the pointer's way about the fixed point: an axis the drag started on
// keeps 1.0; Shift takes the larger factor for both.
TEST(DesignToolsScale, FactorsFollowThePointerAboutTheFixedPoint)
{
    struct Case {
        ScrollPoint current, anchor, reference;
        bool uniform;
        double sx, sy;
    };
    const Case cases[] = {
        {{40, 30}, {20, 20}, {0, 0}, false, 2.0, 1.5},
        {{40, 30}, {20, 20}, {0, 0}, true, 2.0, 2.0},
        {{10, 5}, {20, 20}, {0, 0}, false, 0.5, 0.25},
        {{40, 30}, {0, 20}, {0, 0}, false, 1.0, 1.5}, // started on the fixed point's x
        {{0, 30}, {20, 20}, {0, 0}, false, 1.0, 1.5}, // ended on it
        {{-20, 20}, {20, 20}, {0, 0}, false, -1.0, 1.0}, // pulled through: mirrored
        {{140, 60}, {120, 70}, {100, 80}, true, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        const FixedPoint2 f = ViewCanvas::ScaleFactors(c.current, c.anchor, c.reference, c.uniform);
        EXPECT_DOUBLE_EQ(FixedToDouble(f.x), c.sx) << c.current.x << "," << c.current.y;
        EXPECT_DOUBLE_EQ(FixedToDouble(f.y), c.sy) << c.current.x << "," << c.current.y;
    }
}

// A Ctrl-click with the Resize tool marks the point the next resize keeps in place.
TEST_F(DesignToolsTest, AMarkedReferencePointIsWhereResizingHoldsStill)
{
    Open();
    DesignObject* slab = AddBox({100, -150, 60, 20, 30});
    Click(130, -140);
    view->DoToolCommand(kToolResize, 0, 1);
    // The slab's lower left corner.
    Click(100, -150, VK_CONTROL);
    ExpectExtent(slab, {100, -150, 0, 160, -130, 30});
    EXPECT_TRUE(canvas->IsReferenceMarked());
    // The mark shows: its arm left of the corner inverts the white ground.
    auto pixel = [&](double wx, double wy, int dx) {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        const POINT p = Screen(wx, wy);
        return shot.At(p.x + dx, p.y) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(100, -150, -4), 0u);
    EXPECT_EQ(pixel(100, -150, -9), 0xFFFFFFu);
    Drag(160, -130, 220, -110);
    ExpectExtent(slab, {100, -150, 0, 220, -110, 30});
}

TEST_F(DesignToolsTest, ARotateDragShorterThanTwentyOnePixelsDoesNothing)
{
    Open();
    DesignObject* slab = AddBox({100, -150, 60, 20, 30});
    Click(130, -140);
    const Bytes before = SaveModel(Root());
    view->DoToolCommand(kToolRotate, 0, 1);
    Drag(170, -140, 170, -120);
    EXPECT_SAME_MODEL(SaveModel(Root()), before, "a short drag");
    ExpectExtent(slab, {100, -150, 0, 160, -130, 30});

    // The angle a rotate drag turns by, counter-clockwise on the screen: whole degrees, with
    // Shift the nearest multiple of 15.
    struct Turn {
        double degrees;
        bool shift;
        double want;
    };
    const Turn turns[] = {{22, true, 15}, {23, true, 30}, {22, false, 22}, {-40, false, -40},
        {-38, true, -45}, {90, true, 90}, {178, false, 178}};
    const ScrollPoint c = canvas->GetRotationCentre();
    canvas->anchorPoint = ScrollPoint{c.x + 1000, c.y};
    for (const Turn& t : turns) {
        const double r = t.degrees * M_PI / 180;
        const int x = c.x + int(std::lround(1000 * std::cos(r)));
        const int y = c.y - int(std::lround(1000 * std::sin(r)));
        EXPECT_EQ(FixedToDouble(canvas->DragAngle(x, y, t.shift ? 4 : 0)), t.want) << t.degrees;
    }
}

TEST_F(DesignToolsTest, TheInfoBarReadsOutTheDragWhileItRuns)
{
    Open();
    InfoPalette* bar = view->GetInfoBar();
    ASSERT_NE(bar, nullptr);
    auto numbers = [&]() {
        std::vector<int> n;
        for (int k = 0; k < bar->ShownCount(); k++)
            n.push_back(bar->ShownField(k)->GetNumber());
        return n;
    };
    auto text = [&](int number) {
        for (int k = 0; k < bar->ShownCount(); k++)
            if (bar->ShownField(k)->GetNumber() == number) {
                std::string s = bar->ShownField(k)->ValueText();
                s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
                return s;
            }
        return std::string("absent");
    };
    view->DoToolCommand(kToolRectangle, 0, 1);
    Press(400, -100);
    MoveTo(400, -100, 460, -20);
    // Place, size and length of the rectangle being drawn.
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 2, 3, 10, 11}));
    // In the bar's unit; differences and lengths count from no origin.
    auto length = [&](double units) {
        Unit u = bar->GetUnit(kInfoUnitLength);
        u.origin = 0;
        char t[kUnitTextSize];
        u.FormatLength(F(units), t);
        std::string s = u.ShownText(t);
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    EXPECT_EQ(text(2), length(60));
    EXPECT_EQ(text(3), length(80));
    EXPECT_EQ(text(10), length(100));
    EXPECT_NE(length(60), length(80));
    Release(460, -20);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 18, 19}));

    // A rotate drag reads out its place and angle.
    canvas->SelectObject(nullptr, 1);
    DesignObject* slab = AddBox({100, -150, 60, 20, 30});
    view->DoToolCommand(kToolSelect, 0, 1);
    Click(130, -140);
    ASSERT_EQ(Selection(), std::vector<DesignObject*>{slab});
    view->DoToolCommand(kToolRotate, 0, 1);
    Press(190, -140);
    MoveTo(190, -140, 130, -80);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 11}));
    Release(130, -80);
}

// The rotate tool's read-out while it turns the selection: the turn in whole degrees, while the
// rulers snap the nearest multiple of 5 (a full turn none), and the object turns by what was
// read out.
TEST_F(DesignToolsTest, TheRotateReadOutShowsTheTurnTheDragMakes)
{
    Open();
    InfoPalette* bar = view->GetInfoBar();
    ASSERT_NE(bar, nullptr);
    auto angleShown = [&]() {
        for (int k = 0; k < bar->ShownCount(); k++)
            if (bar->ShownField(k)->GetNumber() == 11) {
                std::string s = bar->ShownField(k)->ValueText();
                s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
                return s;
            }
        return std::string("absent");
    };
    // A slab in the middle of the view.
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    const double cx = std::round(FixedToDouble(middle.x)), cy = std::round(FixedToDouble(middle.y));
    DesignObject* slab = AddBox({cx - 30, cy - 10, 60, 20, 30});
    Click(cx, cy);
    ASSERT_EQ(Selection(), std::vector<DesignObject*>{slab});
    struct Turn {
        int degrees;
        bool snap;
        const char* shown;
        double turned;
    };
    const Turn turns[] = {{30, false, "30\xB0", 30}, {32, false, "32\xB0", 32},
        {32, true, "30\xB0", 30}, {-47, true, "-45\xB0", -45}, {-47, false, "-47\xB0", -47},
        {118, true, "120\xB0", 120}, {-2, true, "0\xB0", 0}, {-4, false, "-4\xB0", -4}};
    const int radius = std::min(extent.x, extent.y) / 3;
    ASSERT_GT(radius, 80);
    for (const Turn& t : turns) {
        SCOPED_TRACE(std::to_string(t.degrees) + (t.snap ? " snapped" : ""));
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            r->SetFlags(t.snap ? 1 : 0, 4);
        view->DoToolCommand(kToolRotate, 0, 1);
        const double before = FixedToDouble(slab->localTransform->GetRotation().z);
        const POINT mid = Screen(cx, cy);
        PersonInput::Press(POINT{mid.x + radius, mid.y});
        // Turned about the centre the press found; a small turn goes out first, as the drag
        // starts only once the pointer is 20 pixels away.
        POINT centre{canvas->GetRotationCentre().x, canvas->GetRotationCentre().y};
        ClientToScreen(canvas->GetHWND(), &centre);
        const double a0 = std::atan2(-double(mid.y - centre.y), double(mid.x + radius - centre.x));
        const double r = std::hypot(double(mid.x + radius - centre.x), double(mid.y - centre.y));
        auto at = [&](double degrees) {
            const double a = a0 + degrees * M_PI / 180;
            return POINT{centre.x + int(std::lround(r * std::cos(a))),
                centre.y - int(std::lround(r * std::sin(a)))};
        };
        const double via = std::abs(t.degrees) < 20 ? -40 : t.degrees / 2.0;
        for (int k = 1; k <= 3; k++)
            PersonInput::MoveTo(at(via * k / 3));
        for (int k = 1; k <= 3; k++)
            PersonInput::MoveTo(at(via + (t.degrees - via) * k / 3));
        EXPECT_EQ(angleShown(), t.shown);
        PersonInput::Release(at(t.degrees));
        Pump();
        const double turned = FixedToDouble(slab->localTransform->GetRotation().z) - before;
        EXPECT_NEAR(std::remainder(turned, 2 * M_PI) * 180 / M_PI, t.turned, 0.05);
        view->DoToolCommand(kToolSelect, 0, 1);
    }
}

TEST(DesignToolsSnap, TheRotateAngleSnapsToTheNearestFiveDegrees)
{
    const int cases[][2] = {{358, 0}, {7, 5}, {8, 10}, {0, 0}, {2, 0}, {3, 5}, {-7, -5},
        {-8, -10}, {182, 180}, {183, -175}, {177, 175}};
    for (const auto& c : cases)
        EXPECT_EQ(ViewPane::SnapRotateAngle(Fixed(c[0] * 0x10000)), Fixed(c[1] * 0x10000)) << c[0];
}

// What a person sees in the middle of each drag: the inverted outline of what the drag makes.
TEST_F(DesignToolsTest, TheFeedbackOfEachDragMatchesItsReviewedPicture)
{
    Open();
    for (const auto& b : kToolsRoom)
        AddBox(b);
    struct Shot {
        const char* golden;
        int tool;
        double x0, y0, x1, y1;
        bool selectCrate;
    };
    const Shot shots[] = {
        {"design_tools_create_rectangle.png", 50, 300, -60, 380, -120, false},
        {"design_tools_create_polygon.png", 35, 340, -100, 370, -80, false},
        {"design_tools_select_band.png", 56, 90, -100, 150, -170, false},
        {"design_tools_move.png", 56, 120, -130, 170, -90, true},
        {"design_tools_vertex.png", 56, 140, -110, 170, -90, true},
        {"design_tools_resize.png", 140, 140, -110, 160, -90, true},
        {"design_tools_rotate.png", 73, 160, -130, 140, -90, true},
        {"design_tools_skew.png", 139, 120, -130, 150, -120, true},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.golden);
        canvas->SelectObject(nullptr, 1);
        view->DoToolCommand(kToolSelect, 0, 1);
        if (s.selectCrate)
            Click(120, -130);
        const Bytes before = SaveModel(Root());
        view->DoToolCommand(s.tool, 0, 1);
        Press(s.x0, s.y0);
        MoveTo(s.x0, s.y0, s.x1, s.y1);
        golden::Compare(WindowPicture(), s.golden);
        // Back where it started: the release there changes nothing, nor makes anything.
        MoveTo(s.x1, s.y1, s.x0, s.y0);
        Release(s.x0, s.y0);
        EXPECT_SAME_MODEL(SaveModel(Root()), before, "a drag back to its start");
    }
    // An irregular outline while its corners are clicked: the sides so far and the one that
    // follows the pointer.
    canvas->SelectObject(nullptr, 1);
    view->DoToolCommand(kToolIrregular, 0, 1);
    Click(300, -60);
    Click(370, -60);
    Click(380, -120);
    const POINT hover = Screen(320, -130);
    TestMouseMove(hover.x, hover.y);
    Pump();
    golden::Compare(WindowPicture(), "design_tools_create_irregular.png");
    const int32_t count = Root()->CountMembers();
    Click(320, -130);
    Click(301, -61);
    EXPECT_EQ(Root()->CountMembers(), count + 1);
}

// Every drag edit is one Edit menu step named for what it did, as the same edit made from a
// command is, and the document counts as changed after it.
TEST_F(DesignToolsTest, EachDragEditIsAnUndoStepNamedForIt)
{
    Open();
    struct Named {
        const char* what;
        int tool;
        double x0, y0, x1, y1;
        const char* name;
    };
    const Named cases[] = {
        {"move by dragging its inside", 56, 120, -140, 170, -110, "Move"},
        {"a corner pulled out", 56, 160, -130, 180, -120, "Reshape"},
        {"resize", 140, 160, -130, 190, -120, "Resize"},
        {"rotate", 73, 190, -140, 130, -80, "Rotate"},
        {"skew", 139, 130, -140, 160, -140, "Skew"},
    };
    for (const Named& c : cases) {
        SCOPED_TRACE(c.what);
        DesignObject* slab = AddBox({100, -150, 60, 20, 30});
        view->DoToolCommand(kToolSelect, 0, 1);
        Click(130, -140);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{slab});
        Undo_Clear();
        Model()->SetDirty(0);
        view->DoToolCommand(c.tool, 0, 1);
        Drag(c.x0, c.y0, c.x1, c.y1);
        ChangeGroup* step = Undo_CurrentGroup();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetKind(), kChangeModel);
        EXPECT_STREQ(step->GetName(), c.name);
        EXPECT_TRUE(Model()->IsDirty());
        // Still selected, as after the same command.
        EXPECT_EQ(Selection(), std::vector<DesignObject*>{slab});
        canvas->SelectObject(nullptr, 1);
        slab->Detach();
        slab->Destroy();
        Undo_Clear();
        Pump();
    }
}

// New objects are built in the design pane's depth range, the one its depth ruler shows: the
// lower end at the bottom even when the preferences hold the range top first.
TEST_F(DesignToolsTest, NewObjectsStandInThePanesDepthRangeWhicheverWayItWasGiven)
{
    Open();
    DefaultPreferences* d = view->ForwardQuery()->Defaults();
    ASSERT_NE(d, nullptr);
    std::vector<Bytes> made;
    for (const bool topFirst : {false, true}) {
        SCOPED_TRACE(topFirst ? "top first" : "bottom first");
        d->from.z = topFirst ? F(96) : F(16);
        d->to.z = topFirst ? F(16) : F(96);
        view->ApplyPreferences(view->ForwardQuery(), 1);
        // Points where the pointer is, as in Open().
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            if (r != nullptr)
                r->SetFlags(0, 4);
        Fixed upper = 0, lower = 0;
        canvas->GetDepthRange(3, &upper, &lower);
        EXPECT_EQ(lower, F(16));
        EXPECT_EQ(upper, F(96));
        view->DoToolCommand(kToolRectangle, 0, 1);
        Drag(400, -100, 480, -40);
        ASSERT_EQ(Root()->CountMembers(), 1);
        auto* o = static_cast<DesignObject*>(Root()->GetMember(0));
        ExpectExtent(o, {400, -100, 16, 480, -40, 96});
        made.push_back(SaveModel(Root()));
        canvas->SelectObject(nullptr, 1);
        o->Detach();
        o->Destroy();
        Undo_Clear();
        Pump();
    }
    EXPECT_SAME_MODEL(made[1], made[0], "the same object either way");
}

// Connect Surfaces: a slab 60 x 20 at (100..160, -150..-130) dragged by one of its faces onto a
// face of a 40 x 40 block at (200..240, -150..-110) is moved, and turned where the faces look
// the same way or across, so that its face lies on the block's, looking at it; one undo takes it
// all back. Dropped on nothing, or on a block that may not be taken, nothing changes and no
// step is left.
std::vector<FixedPoint3> SlabCorners(const DesignObject* o)
{
    std::vector<FixedPoint3> out;
    for (int32_t i = 0; o->worldVertices != nullptr && i < o->worldVertices->GetCount(); i++) {
        FixedPoint3 p;
        o->worldVertices->GetItem(i, &p);
        out.push_back(p);
    }
    return out;
}

// In the Top view a box's west wall is only a line: a click on that line finds the face the
// view sees in front (the top), while Connect Surfaces, which joins walls, takes the wall the
// line stands for.
TEST_F(DesignToolsTest, AnOutlineLineIsTheFrontFaceAndForConnectingTheWallItShows)
{
    Open();
    DesignObject* box = AddBox({100, -150, 60, 40, 30});
    Pump();
    DesignViewState* state = canvas->GetViewState();
    ASSERT_EQ(state->GetOrientation(), 1);
    auto at = [&](double wx, double wy) {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        const IntPoint o = state->GetOrigin();
        return IntPoint{p.x + o.x, p.y + o.y};
    };
    auto normal = [&](int face) {
        const FixedPoint3 n = box->GetSurfaceNormal(face);
        // Which way it faces: the sign of each component.
        auto sign = [](Fixed v) { return v > 64 ? 1 : v < -64 ? -1 : 0; };
        return std::vector<int>{sign(n.x), sign(n.y), sign(n.z)};
    };
    struct Case {
        const char* where;
        double x, y;
        std::vector<int> front, seen;
    };
    const Case cases[] = {
        {"the west line", 100, -130, {0, 0, 1}, {-1, 0, 0}},
        {"the north line", 130, -110, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int front = box->HitTestEdge(at(c.x, c.y), state);
        ASSERT_GE(front, 0);
        EXPECT_EQ(normal(front), c.front);
        const int seen = box->HitTestSeenSide(at(c.x, c.y), state);
        ASSERT_GE(seen, 0);
        EXPECT_EQ(normal(seen), c.seen);
    }
}

TEST_F(DesignToolsTest, ConnectSurfacesPutsTheDraggedFaceAgainstThePartnersFace)
{
    Open();
    view->DoToolCommand(kToolConnect, 0, 1);
    EXPECT_EQ(view->GetCurrentTool(), kToolConnect);
    EXPECT_EQ(canvas->GetTool(), kToolConnect);
    struct Case {
        const char* what;
        double x0, y0, x1, y1; // the drag
        uint8_t blockFlags;
        double blockZ; // where the block stands in depth
        bool connects;
        ToolsExtent want; // the slab's, when it connects
    };
    const ToolsExtent slabAt{100, -150, 0, 160, -130, 30};
    const Case cases[] = {
        {"east face onto the west face: moved only", 160, -140, 200, -130, 0, 0, true,
            {140, -140, 0, 200, -120, 30}},
        {"north face onto the west face: turned a quarter", 130, -130, 200, -130, 0, 0, true,
            {180, -160, 0, 200, -100, 30}},
        {"west face onto the west face: turned half round", 100, -140, 200, -130, 0, 0, true,
            {140, -140, 0, 200, -120, 30}},
        {"east face onto the block's north face", 160, -140, 220, -110, 0, 0, true,
            {210, -110, 0, 230, -50, 30}},
        {"dropped on nothing", 160, -140, 300, -300, 0, 0, false, {}},
        {"a locked block is not taken", 160, -140, 200, -130, kDesignLocked, 0, false, {}},
        {"a block above the slab's depth is not taken", 160, -140, 200, -130, 0, 40, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignObject* slab = AddBox({100, -150, 60, 20, 30});
        DesignObject* block = AddBox({200, -150, 40, 40, 30});
        block->SetTranslation(F(200), F(-150), F(c.blockZ));
        block->flags = c.blockFlags;
        block->Update();
        Pump();
        view->DoToolCommand(kToolConnect, 0, 1);
        // The first click selects; the drag starts on the selected slab's face.
        Click(130, -140);
        ASSERT_EQ(Selection(), std::vector<DesignObject*>{slab});
        Undo_Clear();
        const Bytes before = SaveModel(Root());
        const std::vector<FixedPoint3> corners = SlabCorners(slab);
        TestClearSoundLog();
        Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(view->GetCurrentTool(), kToolConnect);
        // Finding the partner beeps; the drag itself makes no other sound.
        const std::vector<TestSoundInfo> sounds = TestSoundLog();
        EXPECT_EQ(sounds.size(), c.connects ? 1u : 0u);
        for (const TestSoundInfo& sound : sounds)
            EXPECT_EQ(sound.source, "MessageBeep 0");
        if (c.connects) {
            ExpectExtent(slab, c.want);
            ExpectExtent(block, {200, -150, 0, 240, -110, 30});
            EXPECT_TRUE(slab->HasSurfaceLinks(block, -1));
            // The connected faces look at each other.
            const int own = slab->GetEditIndex(), theirs = block->GetEditIndex();
            FixedPoint3 a, b;
            ASSERT_EQ(slab->GetSurfaceOffset(&a, own), 1);
            ASSERT_EQ(block->GetSurfaceOffset(&b, theirs), 1);
            EXPECT_NEAR(FixedToDouble(a.x + b.x), 0, 0.02);
            EXPECT_NEAR(FixedToDouble(a.y + b.y), 0, 0.02);
            EXPECT_NEAR(FixedToDouble(a.z + b.z), 0, 0.02);
            FixedPoint3 p, q;
            slab->MoveSurfacePlane(&p, {0, 0, 0}, own);
            block->MoveSurfacePlane(&q, {0, 0, 0}, theirs);
            EXPECT_NEAR(FixedToDouble(p.x), FixedToDouble(q.x), 0.02);
            EXPECT_NEAR(FixedToDouble(p.y), FixedToDouble(q.y), 0.02);
            EXPECT_NEAR(FixedToDouble(p.z), FixedToDouble(q.z), 0.02);
            ChangeGroup* step = Undo_CurrentGroup();
            ASSERT_NE(step, nullptr);
            EXPECT_STREQ(step->GetName(), "Connect");
            const Bytes after = SaveModel(Root());
            EXPECT_NE(after, before);
            UndoLast();
            // The two surfaces the link was made on stay made (with nothing set on them): the
            // corners, the turn and the links are what they were.
            ExpectExtent(slab, slabAt);
            EXPECT_EQ(SlabCorners(slab), corners);
            EXPECT_EQ(slab->localTransform->GetRotation(), (FixedPoint3{0, 0, 0}));
            EXPECT_FALSE(slab->HasSurfaceLinks(block, -1));
            EXPECT_FALSE(block->HasSurfaceLinks(slab, -1));
            const Bytes undone = SaveModel(Root());
            UndoLast();
            EXPECT_SAME_MODEL(SaveModel(Root()), after, "redo");
            UndoLast();
            EXPECT_SAME_MODEL(SaveModel(Root()), undone, "undo again");
        } else {
            ExpectExtent(slab, slabAt);
            EXPECT_FALSE(slab->HasSurfaceLinks(block, -1));
            EXPECT_EQ(SaveModel(Root()), before);
            EXPECT_TRUE(Undo_CurrentGroup() == nullptr || Undo_CurrentGroup()->CountLists() == 0);
        }
        // Out of the way of the next case.
        canvas->SelectObject(nullptr, 1);
        Undo_Clear();
        for (DesignObject* o : {slab, block}) {
            o->Detach();
            o->Destroy();
        }
        Pump();
    }
}

} // namespace

namespace {

// The cursor kinds the canvas asks for, in order.
std::vector<int> g_cursorKinds;

class DesignCursorTest : public DesignToolsTest {
protected:
    // The editor started, the kinds asked for are recorded (the start-up installs the routine
    // that shows them).
    void OpenAndWatch()
    {
        Open();
        shown_ = SetCursorKindHook;
        g_cursorKinds.clear();
        SetCursorKindHook = [](int kind) { g_cursorKinds.push_back(kind); };
    }
    void TearDown() override
    {
        if (shown_ != nullptr)
            SetCursorKindHook = shown_;
        DesignToolsTest::TearDown();
    }
    // The kind the pointer shows after it moves to the world point.
    int CursorAt(double wx, double wy)
    {
        g_cursorKinds.clear();
        const POINT p = Screen(wx, wy);
        TestMouseMove(p.x, p.y);
        Pump();
        return g_cursorKinds.empty() ? -1 : g_cursorKinds.back();
    }
    void (*shown_)(int) = nullptr;
};

// Moving over the view, with or without Ctrl, shows the chosen tool's cursor.
TEST_F(DesignCursorTest, EachToolShowsItsCursorOverTheView)
{
    OpenAndWatch();
    AddBox(kToolsRoom[5]);
    const struct {
        int tool;
        bool ctrl;
        int cursor;
    } cases[] = {
        {kToolSelect, false, kCursorArrow},
        {kToolMoveObserver, false, kCursorArrow},
        {kToolTurnObserver, false, kCursorArrow},
        {kToolSkew, false, kCursorSkew},
        {kToolLighting, false, kCursorLighting},
        {kToolSlice, false, kCursorSlice},
        {kToolSelectPlain, false, kCursorArrow},
        {kToolPolygon, false, kCursorPolygon},
        {kToolRectangle, false, kCursorCrosshair},
        {kToolIrregular, false, kCursorCrosshair},
        {kToolTwoPoint, false, kCursorCrosshair},
        {kToolMeasure, false, kCursorCrosshair},
        {kToolZoomRect, false, kCursorCrosshair},
        {kToolEditSurface, false, kCursorSurface},
        {kToolHandle, false, kCursorHandle},
        {kToolRotate, false, kCursorTurn},
        {kToolResize, false, kCursorResize},
        {kToolHide, false, kCursorHide},
        {kToolConnect, false, kCursorConnect},
        {kToolEyedropper, false, kCursorDropper},
        {kToolLock, false, kCursorLock},
        {kToolPick, false, kCursorMove},
        {kToolHand, false, kCursorTurn},
        {kToolZoomOut, false, kCursorZoomOut},
        {kToolZoomOut, true, kCursorZoomIn},
        {kToolZoomIn, false, kCursorZoomIn},
        {kToolZoomIn, true, kCursorZoomOut},
        {kToolHide, true, kCursorHide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << (c.ctrl ? " with Ctrl" : ""));
        // Not every tool is on the design view's palette: the view's tool is set as a press
        // on one would set it.
        view->currentTool = int16_t(c.tool);
        if (c.ctrl)
            TestKeyDown(VK_CONTROL);
        // Over the empty floor and over the crate alike.
        EXPECT_EQ(CursorAt(200, -200), c.cursor);
        EXPECT_EQ(CursorAt(120, -130), c.cursor);
        if (c.ctrl)
            TestKeyUp(VK_CONTROL);
        Pump();
    }
    // Chosen from the palette, as a person does.
    view->DoToolCommand(kToolLock, 0, 1);
    EXPECT_EQ(CursorAt(200, -200), kCursorLock);
    view->DoToolCommand(kToolSelect, 0, 1);
    EXPECT_EQ(CursorAt(200, -200), kCursorArrow);
}

// A drag keeps its tool's cursor; objects dragged off the view and its rulers show that they
// cannot be dropped there.
TEST_F(DesignCursorTest, ADragKeepsItsCursorAndObjectsDraggedOffShowNoDrop)
{
    OpenAndWatch();
    AddBox(kToolsRoom[5]);
    view->DoToolCommand(kToolHide, 0, 1);
    Press(200, -200);
    MoveTo(200, -200, 260, -240);
    ASSERT_FALSE(g_cursorKinds.empty());
    EXPECT_EQ(g_cursorKinds.back(), kCursorHide);
    Release(260, -240);

    view->DoToolCommand(kToolSelect, 0, 1);
    Press(120, -130);
    MoveTo(120, -130, 160, -160);
    ASSERT_FALSE(g_cursorKinds.empty());
    EXPECT_EQ(g_cursorKinds.back(), kCursorArrow);
    // Far off the design window, in the desktop's corner.
    RECT frame;
    GetWindowRect(child->GetDesignWindow()->GetHWND(), &frame);
    g_cursorKinds.clear();
    TestMouseMove(frame.right + 40, frame.bottom + 40);
    HeldPump();
    ASSERT_FALSE(g_cursorKinds.empty());
    EXPECT_EQ(g_cursorKinds.back(), kCursorNoDrop);
    // Back over the view the objects can land again.
    MoveTo(160, -160, 170, -170);
    ASSERT_FALSE(g_cursorKinds.empty());
    EXPECT_EQ(g_cursorKinds.back(), kCursorArrow);
    Release(170, -170);
}

} // namespace

// A rectangle drawn from any of its corners keeps its sides square under the Select tool: a
// side pulled out moves only that side, straight out, and a corner pulled out moves its two
// sides, whichever corner the drawing drag began at.
TEST_F(DesignToolsTest, ARectangleDrawnFromAnyCornerReshapesByItsSidesAndCorners)
{
    Open();
    PullEachRectangle(
        {
            {"left side out", 100, -141, 80, -139, {-20, 0, 0, 0, 0, 0}, 'y'},
            {"right side out", 160, -139, 175, -141, {0, 0, 0, 15, 0, 0}, 'y'},
            {"top side up", 131, -130, 129, -120, {0, 0, 0, 0, 10, 0}, 'x'},
            {"bottom side down", 129, -150, 131, -162, {0, -12, 0, 0, 0, 0}, 'x'},
            {"top right corner out", 160, -130, 170, -122, {0, 0, 0, 10, 8, 0}, 0},
        },
        [](DesignObject* box) {
            // Still a rectangle: every corner stands on the extent's sides.
            FixedPoint3 lo, hi;
            box->GetExtent(&lo, &hi);
            for (int32_t i = 0; i < box->worldVertices->GetCount(); i++) {
                FixedPoint3 v;
                box->worldVertices->GetItem(i, &v);
                EXPECT_TRUE(v.x == lo.x || v.x == hi.x) << "corner " << i << " off the x sides";
                EXPECT_TRUE(v.y == lo.y || v.y == hi.y) << "corner " << i << " off the y sides";
            }
        });
}
