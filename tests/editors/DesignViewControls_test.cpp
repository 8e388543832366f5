// The Design menu's view, flip, sides and levels items in the running editor, chosen by their
// keys: each of the six views and the opposite one turn the view and title it, the current view
// is checked; Flip, Sides... and Levels... are enabled only by a selection they change and reach
// their commands; in the Bottom, Back and Left views a drawn object lies, and a dragged one moves,
// along the world axes the view shows; and the menu and a Bottom view look as reviewed.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignMenu.h"
#include "editors/DesignViewState.h"
#include "framework/EditMenus.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/Layer.h"
#include "model/World.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/MenuPicture.h"
#include "win32/golden_util.h"

#include <strings.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a menu item's box showed and what the test typed into it.
struct ViewCtlBox {
    std::string title = "(no box)";
    std::string shown;
};

class ViewCtlTest : public DesignWindowShellTest {
protected:
    void Open()
    {
        StartWithABrownLayer();
    }
    DesignMenu* ViewCtlMenu()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* designMenu = dynamic_cast<DesignMenu*>(m))
                return designMenu;
        return nullptr;
    }
    // Alt+D opens the Design menu; the letter chooses the item.
    void Choose(char letter)
    {
        MenuItemByKeys('D', letter);
    }
    // The same for an item that asks for a number: the box is read, typed into and closed with
    // the key.
    ViewCtlBox ChooseWithBox(char letter, const char* typed, int key)
    {
        static ViewCtlBox seen;
        static const char* text;
        static int close;
        seen = ViewCtlBox{};
        text = typed;
        close = key;
        OnNextBox([](ModalDialog* box) {
            seen.title = box->GetTitle();
            for (HWND h : box->Controls()) {
                char className[32] = {};
                GetClassNameA(h, className, sizeof className);
                if (strcasecmp(className, "Edit") == 0) {
                    char buffer[64] = {};
                    GetWindowTextA(h, buffer, sizeof buffer);
                    seen.shown = buffer;
                }
            }
            if (text != nullptr)
                TestTypeText(text);
            TestKeyPress(close);
        });
        Choose(letter);
        ClearBoxScripts();
        return seen;
    }
    std::string Title() { return Caption(child->GetDesignWindow()->GetHWND()); }
    DesignObject* Add(DynArray* outline, int style, double height, double x, double y)
    {
        DesignDocument* doc = Model();
        auto* o = static_cast<DesignObject*>(doc->world->NewObject());
        o->Init(doc->world);
        o->MakeExtrusion(3, style, outline, 0, F(height));
        outline->Destroy();
        o->SetTranslation(F(x), F(y), 0);
        doc->world->root->AddChild(o);
        o->SetLayer(doc->LayerAt(0), 1);
        o->Update();
        return o;
    }
    DesignObject* Box(double x, double y)
    {
        return Add(OutlineList({{0, 0}, {0, 30}, {40, 30}, {40, 0}}), 1, 20, x, y);
    }
    DesignObject* Hexagon(double x, double y)
    {
        DesignObject* o = Add(RegularOutline(6, 20), 1, 20, x, y);
        o->SetExtrusionType(3);
        return o;
    }
    DesignObject* Cone(double x, double y) { return Add(RegularOutline(8, 20), 2, 40, x, y); }
    DesignObject* Ellipsoid(double x, double y)
    {
        DesignObject* o = Add(RegularOutline(8, 20), 4, 40, x, y);
        o->SetSweepStyle(4, 2);
        o->Update();
        return o;
    }
    // A canvas pixel on the desktop.
    POINT OnDesktop(int x, int y) { return ClientOnDesktop(canvas, x, y); }
    void Drag(POINT from, POINT to) { PersonInput::Drag(from, to, 0, 4); }
    // The Design menu pulled down by Alt+D, as a person sees it: the pop-up's own pixels.
    bool MenuPicture(TestImage* part)
    {
        TestImage shot;
        RECT popupRect{};
        const bool taken = PullDownMenuPicture('D', [this] { Pump(); }, &shot, &popupRect);
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
        if (!taken)
            return false;
        *part = golden::Crop(shot, popupRect);
        return true;
    }
};

TEST_F(ViewCtlTest, TheDesignMenuTurnsTheViewToEachOfTheSixAndTheOppositeOne)
{
    Open();
    DesignMenu* menu = ViewCtlMenu();
    ASSERT_NE(menu, nullptr);
    struct Step {
        char letter;
        int orientation;
        const char* title;
    };
    const Step steps[] = {
        {'B', 2, "Bottom View"},
        {'K', 4, "Back View"},
        {'L', 6, "Left View"},
        {'W', 5, "Right View"}, // the opposite of the left view
        {'F', 3, "Front View"},
        {'W', 4, "Back View"},
        {'W', 3, "Front View"},
        {'T', 1, "Top View"},
        {'W', 2, "Bottom View"},
        {'R', 5, "Right View"},
        {'T', 1, "Top View"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.title);
        Choose(s.letter);
        EXPECT_EQ(canvas->GetViewState()->GetOrientation(), s.orientation);
        EXPECT_EQ(Title(), s.title);
        // The item names the view as the view titles itself, and only it is checked.
        menu->UpdateItems();
        char text[64];
        menu->GetItemText(DesignMenu::kTopView + s.orientation - 1, text);
        EXPECT_STREQ(text, s.title);
        for (int o = 1; o <= 6; o++)
            EXPECT_EQ(
                (menu->Item(DesignMenu::kTopView + o - 1)->flags & 2) != 0, o == s.orientation)
                << o;
        EXPECT_NE(menu->Item(DesignMenu::kOppositeView)->flags & 1, 0);
    }
}

TEST_F(ViewCtlTest, FlipSidesAndLevelsAreEnabledOnlyForASelectionTheyChange)
{
    Open();
    DesignObject* box = Box(-200, 0);
    DesignObject* hexagon = Hexagon(-100, 0);
    DesignObject* cone = Cone(0, 0);
    DesignObject* ellipsoid = Ellipsoid(100, 0);
    DesignMenu* menu = ViewCtlMenu();
    ASSERT_NE(menu, nullptr);
    struct Selection {
        const char* what;
        std::vector<DesignObject*> objects;
        bool flip, sides, levels;
    };
    const Selection cases[] = {
        {"nothing", {}, false, false, false},
        {"a box", {box}, true, false, false},
        {"a regular outline", {hexagon}, true, true, false},
        {"a cone", {cone}, true, false, false},
        {"an ellipsoid", {ellipsoid}, true, false, true},
        {"all four", {box, hexagon, cone, ellipsoid}, true, true, true},
    };
    for (const Selection& c : cases) {
        SCOPED_TRACE(c.what);
        SelectObjects(canvas, c.objects);
        Pump();
        menu->UpdateItems();
        EXPECT_EQ((menu->Item(DesignMenu::kFlip)->flags & 1) != 0, c.flip);
        EXPECT_EQ((menu->Item(DesignMenu::kSides)->flags & 1) != 0, c.sides);
        EXPECT_EQ((menu->Item(DesignMenu::kLevels)->flags & 1) != 0, c.levels);
    }

    // A disabled item's key chooses nothing: the menu stays open until Esc, no box comes.
    SelectObjects(canvas, {box});
    Pump();
    static bool disabledBox;
    disabledBox = false;
    OnNextBox([](ModalDialog*) {
        disabledBox = true;
        TestKeyPress(VK_ESCAPE);
    });
    TestKeyDown(VK_MENU);
    TestKeyPress('D');
    TestKeyUp(VK_MENU);
    TestKeyPress('E');
    TestKeyPress(VK_ESCAPE);
    TestKeyPress(VK_ESCAPE);
    Pump();
    Pump();
    ClearBoxScripts();
    EXPECT_FALSE(disabledBox);
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
    EXPECT_EQ(hexagon->outline->GetCount(), 6);

    // Flip turns the cone over: its ends trade places, and Undo turns it back.
    SelectObjects(canvas, {cone});
    Pump();
    Choose('P');
    EXPECT_EQ(cone->bottomHeight, F(40));
    EXPECT_EQ(cone->topHeight, 0);
    EXPECT_EQ(UndoText(), "Undo Flip");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(cone->bottomHeight, 0);
    EXPECT_EQ(cone->topHeight, F(40));

    // Sides... asks, starting from the view's number of sides; Cancel changes nothing.
    SelectObjects(canvas, {hexagon, box});
    Pump();
    ViewCtlBox asked = ChooseWithBox('E', "9", VK_ESCAPE);
    EXPECT_EQ(asked.title, "Sides");
    EXPECT_EQ(asked.shown, std::to_string(view->GetPolygonSides()));
    EXPECT_EQ(hexagon->outline->GetCount(), 6);
    asked = ChooseWithBox('E', "5", VK_RETURN);
    EXPECT_EQ(asked.title, "Sides");
    EXPECT_EQ(hexagon->outline->GetCount(), 5);
    EXPECT_EQ(box->outline->GetCount(), 4);
    EXPECT_EQ(UndoText(), "Undo Reshape");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(hexagon->outline->GetCount(), 6);
    // With Ctrl the command takes the view's number of sides and asks nothing.
    DefaultPreferences* defaults = Model()->GetPreferences()->Defaults();
    defaults->sides = 7;
    defaults->change = 1;
    view->ApplyPreferences(Model()->GetPreferences(), 0);
    ASSERT_EQ(view->GetPolygonSides(), 7);
    static bool boxShown;
    boxShown = false;
    OnNextBox([](ModalDialog*) {
        boxShown = true;
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(canvas->DoCommand(kCommandSides, kModifierControl), 1);
    Pump();
    ClearBoxScripts();
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(hexagon->outline->GetCount(), 7);

    // Levels... gives the ellipsoid the levels typed.
    SelectObjects(canvas, {ellipsoid});
    Pump();
    ASSERT_EQ(ellipsoid->segmentCount, 2);
    asked = ChooseWithBox('V', "3", VK_RETURN);
    EXPECT_EQ(asked.title, "Levels");
    EXPECT_EQ(ellipsoid->segmentCount, 3);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(ellipsoid->segmentCount, 2);
}

// In each view a pointer moved right and up goes along the two world axes the view shows, with
// the signs of a person looking from that side: from below, from behind or from the left the
// world's x (or y) runs leftwards across the screen.
TEST_F(ViewCtlTest, InTheBottomBackAndLeftViewsDrawingAndMovingFollowTheViewsAxes)
{
    Open();
    struct Orientation {
        char letter;
        const char* title;
        int across, acrossSign; // the world axis (1 x, 2 y, 3 z) the screen's rightwards shows
        int up, upSign; // the one its upwards shows
        int depth;
    };
    const Orientation cases[] = {
        {'B', "Bottom View", 1, -1, 2, 1, 3},
        {'K', "Back View", 1, -1, 3, 1, 2},
        {'L', "Left View", 2, -1, 3, 1, 1},
    };
    auto along = [](const FixedPoint3& p, int axis) {
        return FixedToDouble(axis == 1 ? p.x : axis == 2 ? p.y : p.z);
    };
    for (const Orientation& c : cases) {
        SCOPED_TRACE(c.title);
        Choose(c.letter);
        ASSERT_EQ(Title(), c.title);
        // Points where the pointer is, not on the grid.
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            r->SetFlags(0, 4);
        const ScrollPoint extent = canvas->VisibleExtent();
        const int cx = extent.x / 2, cy = extent.y / 2;
        // The view's own coordinates (x right, y up) of a canvas pixel, in the world's units.
        auto viewAt = [&](int x, int y) { return canvas->ScreenToWorld(x, y, 1); };

        // A rectangle drawn from the upper left to the lower right.
        view->DoToolCommand(kToolRectangle, 0, 1);
        DesignObject* root = static_cast<DesignObject*>(Model()->world->root);
        const int32_t count = root->CountMembers();
        Drag(OnDesktop(cx - 50, cy - 30), OnDesktop(cx + 30, cy + 40));
        ASSERT_EQ(root->CountMembers(), count + 1);
        auto* made = static_cast<DesignObject*>(root->GetMember(count));
        const FixedPoint2 a = viewAt(cx - 50, cy - 30), b = viewAt(cx + 30, cy + 40);
        FixedPoint3 lo, hi;
        made->GetExtent(&lo, &hi);
        const double across0 = c.acrossSign * FixedToDouble(a.x);
        const double across1 = c.acrossSign * FixedToDouble(b.x);
        EXPECT_NEAR(along(lo, c.across), std::min(across0, across1), 0.51);
        EXPECT_NEAR(along(hi, c.across), std::max(across0, across1), 0.51);
        const double up0 = c.upSign * FixedToDouble(a.y), up1 = c.upSign * FixedToDouble(b.y);
        EXPECT_NEAR(along(lo, c.up), std::min(up0, up1), 0.51);
        EXPECT_NEAR(along(hi, c.up), std::max(up0, up1), 0.51);
        // Its depth is the depth range along the view's depth axis.
        Fixed upper = 0, lower = 0;
        canvas->GetDepthRange(c.depth, &upper, &lower);
        EXPECT_NEAR(along(lo, c.depth), FixedToDouble(lower), 0.01);
        EXPECT_NEAR(along(hi, c.depth), FixedToDouble(upper), 0.01);

        // Dragged 24 pixels right and 16 up from its middle, it moves by as much along those
        // axes and stays at its depth.
        view->DoToolCommand(kToolSelect, 0, 1);
        const FixedPoint3 startLo = lo;
        const int mx = cx - 10, my = cy + 5;
        Drag(OnDesktop(mx, my), OnDesktop(mx + 24, my - 16));
        const FixedPoint2 m0 = viewAt(mx, my), m1 = viewAt(mx + 24, my - 16);
        made->GetExtent(&lo, &hi);
        const double dAcross = c.acrossSign * FixedToDouble(m1.x - m0.x);
        const double dUp = c.upSign * FixedToDouble(m1.y - m0.y);
        ASSERT_GT(std::abs(dAcross), 5);
        ASSERT_GT(std::abs(dUp), 5);
        EXPECT_NEAR(along(lo, c.across) - along(startLo, c.across), dAcross, 0.51);
        EXPECT_NEAR(along(lo, c.up) - along(startLo, c.up), dUp, 0.51);
        EXPECT_NEAR(along(lo, c.depth), along(startLo, c.depth), 0.01);
        // Rightwards on the screen is towards the world's smaller x or y in these three views,
        // upwards towards the larger y or z.
        EXPECT_LT(along(lo, c.across), along(startLo, c.across));
        EXPECT_GT(along(lo, c.up), along(startLo, c.up));
        EXPECT_EQ(UndoText(), "Undo Move");
    }
}

// Two rectangles grouped and deleted in the Top view, the view turned to Bottom, Ctrl+Z: the group
// comes back with its members' outlines as the Bottom view shows them, the picture the view
// gives once every outline is rebuilt.
TEST_F(ViewCtlTest, UndoingADeletedGroupInAnotherViewShowsItsMembers)
{
    Open();
    const ScrollPoint extent = canvas->VisibleExtent();
    const int cx = extent.x / 2, cy = extent.y / 2;
    auto* root = static_cast<DesignObject*>(Model()->world->root);
    // Off the middle in y so that the Bottom view shows them elsewhere on the screen.
    for (int x : {-130, 40}) {
        view->DoToolCommand(kToolRectangle, 0, 1);
        Drag(OnDesktop(cx + x, cy - 90), OnDesktop(cx + x + 80, cy - 30));
    }
    ASSERT_EQ(root->CountMembers(), 2);
    view->DoToolCommand(kToolSelect, 0, 1);
    Chord(VK_CONTROL, 'A');
    Choose('G');
    ASSERT_EQ(root->CountMembers(), 1);
    auto* group = static_cast<DesignObject*>(root->GetMember(0));
    ASSERT_EQ(group->CountMembers(), 2);
    QueueKey(VK_DELETE, 0);
    Pump();
    Pump();
    ASSERT_EQ(root->CountMembers(), 0);
    Choose('B');
    ASSERT_EQ(Title(), "Bottom View");
    Chord(VK_CONTROL, 'Z');
    Pump();
    ASSERT_EQ(root->CountMembers(), 1);
    const TestImage undone = golden::WindowPicture(canvas->GetHWND());

    root->RebuildOutlines(2);
    canvas->Refresh(kDrawWhole);
    Pump();
    const TestImage rebuilt = golden::WindowPicture(canvas->GetHWND());
    ASSERT_EQ(undone.width, rebuilt.width);
    ASSERT_EQ(undone.height, rebuilt.height);
    int differ = 0, dark = 0;
    for (size_t i = 0; i < rebuilt.pixels.size(); i++) {
        differ += undone.pixels[i] != rebuilt.pixels[i] ? 1 : 0;
        dark += (rebuilt.pixels[i] & 0xFFFFFF) == 0 ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
    // Both rectangles' edges drawn: their four sides each, 80 and 60 pixels long.
    EXPECT_GT(dark, 2 * (2 * 80 + 2 * 60));
}

TEST_F(ViewCtlTest, TheDesignMenuAndABottomViewLookAsReviewed)
{
    Open();
    Choose('B');
    ASSERT_EQ(Title(), "Bottom View");
    // An L-shaped slab whose mirror image shows which way the view looks: its upright arm on
    // the world's smaller x, so on the right from below; a hexagon further along x, on the left.
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    const double mx = -FixedToDouble(middle.x), my = FixedToDouble(middle.y);
    DesignObject* slab
        = Add(OutlineList({{0, 0}, {0, 120}, {40, 120}, {40, 40}, {130, 40}, {130, 0}}), 1, 20,
            mx - 80, my - 60);
    DesignObject* hexagon = Hexagon(mx + 150, my + 90);
    SelectObjects(canvas, {slab, hexagon});
    canvas->Refresh(kDrawWhole);
    Pump();
    golden::Compare(WindowPicture(), "design_view_bottom.png");
    // The views with the bottom one checked; Flip and Sides... on for the selection, Levels...
    // grayed: no ellipsoid is selected.
    TestImage part;
    ASSERT_TRUE(MenuPicture(&part)) << "the Design menu never showed";
    golden::Compare(part, "design_menu_views.png");
}

} // namespace
