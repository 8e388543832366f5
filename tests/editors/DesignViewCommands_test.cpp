// The running editor's design view answering the commands that reach it from the Edit menu, the
// colour bar, the tool palette's double clicks and the frame: Select All and Unselect All, the
// selection's colour, opacity and grouping, the tools' resets and the new objects' defaults.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/EditMenus.h"
#include "framework/Palette.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Layer.h"
#include "model/ObserverPlacement.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "framework/ToolIds.h"
#include "tests/model/ModelTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class DesignViewCommandsTest : public DesignWindowShellTest {
protected:
    // Three boxes, the first selected.
    void CommandsScene()
    {
        StartUntitled();
        first = AddBox(40, -80, 60, 40, 30);
        second = AddBox(200, -160, 30, 30, 50);
        third = AddBox(-120, 60, 20, 20, 20);
        SelectObjects(canvas, {first});
        Pump();
    }
    static POINT CommandsOnDesktop(Pane* pane, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    // Two clicks at one place within the double-click time.
    void CommandsDoubleClick(Pane* pane, int x, int y)
    {
        TestAdvanceClock(1000);
        const POINT at = CommandsOnDesktop(pane, x, y);
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        TestClick(at.x, at.y);
        Pump();
    }
    // A double click on the tool palette's button `id`.
    void CommandsDoubleClickTool(int id)
    {
        ButtonGroup* group = view->MainGroup();
        ASSERT_NE(group, nullptr);
        int index = -1;
        for (int i = 0; i < 16 && index < 0; ++i)
            if (group->GetId(i) == id)
                index = i;
        ASSERT_GE(index, 0) << "no tool " << id;
        RECT b;
        group->GetButtonRect(index, &b);
        CommandsDoubleClick(view->toolPane, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    std::string CommandsUndoText()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* edit = dynamic_cast<DocumentEditMenu*>(m)) {
                edit->UpdateItems();
                return edit->Item(EditMenu::kUndo)->text;
            }
        return "";
    }
    size_t Selected() { return SelectedObjects(canvas).size(); }

    DesignObject* first = nullptr;
    DesignObject* second = nullptr;
    DesignObject* third = nullptr;
};

TEST_F(DesignViewCommandsTest, SelectAllAndUnselectAllFromTheEditMenuSelectEveryUnlockedObject)
{
    CommandsScene();
    // Locked objects stay out of Select All.
    SelectObjects(canvas, {third});
    Chord(VK_CONTROL, 'J');
    ASSERT_TRUE(third->flags & kDesignLocked);
    Chord(VK_CONTROL, 'A');
    std::vector<DesignObject*> all = SelectedObjects(canvas);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], second);
    EXPECT_EQ(first->GetMark(), kMarkSelected);
    // Edit > Unselect All (Alt+E, then the A of All) has no key of its own.
    MenuItemByKeys('E', 'A');
    EXPECT_EQ(Selected(), 0u);
    EXPECT_NE(first->GetMark(), kMarkSelected);
}

TEST_F(DesignViewCommandsTest, ADoubleClickOnTheColourBarColoursTheSelectionInOneStepThatUndoTakesBack)
{
    CommandsScene();
    SelectObjects(canvas, {first, second});
    const ModelColor before = first->GetColor(2);
    const ModelColor thirdBefore = third->GetColor(2);
    const RGB16 chosen{0x1100, 0x2200, 0x3300};
    ASSERT_FALSE(before == (ModelColor{chosen.red, chosen.green, chosen.blue}));
    view->colourBar->SetColor(chosen);
    CommandsDoubleClick(view->colourBar, 10, 7);
    EXPECT_EQ(view->colour.green, 0x2200);
    for (DesignObject* o : {first, second}) {
        EXPECT_EQ(o->GetColor(0), (ModelColor{0x1100, 0x2200, 0x3300}));
        EXPECT_EQ(o->GetColor(2), (ModelColor{0x1100, 0x2200, 0x3300}));
    }
    EXPECT_EQ(third->GetColor(2), thirdBefore);
    EXPECT_EQ(CommandsUndoText(), "Undo Color");
    // The double click reports the bar twice; one Undo still brings the old colour back.
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(first->GetColor(2), before);
    EXPECT_EQ(second->GetColor(2), before);
}

TEST_F(DesignViewCommandsTest, TheColourDialogColoursTheSelectionAndItsCancelChangesNothing)
{
    CommandsScene();
    const ModelColor before = first->GetColor(2);
    TestScriptColor(FALSE, 0);
    PostFrameCommand(kCommandChooseColor);
    Pump();
    EXPECT_EQ(first->GetColor(2), before);
    TestScriptColor(TRUE, RGB(0x40, 0x80, 0xC0));
    PostFrameCommand(kCommandChooseColor);
    Pump();
    const ModelColor now = first->GetColor(2);
    EXPECT_EQ(now.red >> 8, 0x40);
    EXPECT_EQ(now.green >> 8, 0x80);
    EXPECT_EQ(now.blue >> 8, 0xC0);
    EXPECT_EQ(second->GetColor(2), before);
}

struct DesignViewCommandsCase {
    const char* name;
    int32_t code;
    // What the selected objects (the first and second) show afterwards.
    std::function<bool(DesignObject*, DesignObject*)> done;
    const char* undoName;
    // The selection's opacity before the command.
    uint16_t start;
};

TEST_F(DesignViewCommandsTest, TheFramesOpacityCommandsActOnTheSelectionAsOneStep)
{
    const DesignViewCommandsCase cases[] = {
        {"translucent", kCommandTranslucent,
            [](DesignObject* a, DesignObject* b) {
                return a->GetOpacity() == 0x8000 && b->GetOpacity() == 0x8000;
            },
            "Undo Opacity", 0xFFFF},
        {"transparent", kCommandTransparent,
            [](DesignObject* a, DesignObject* b) {
                return a->GetOpacity() == 0 && b->GetOpacity() == 0;
            },
            "Undo Opacity", 0xFFFF},
        {"opaque again", kCommandOpaque,
            [](DesignObject* a, DesignObject* b) {
                return a->GetOpacity() >= 0xF000 && b->GetOpacity() >= 0xF000;
            },
            "Undo Opacity", 0x8000},
    };
    CommandsScene();
    for (const DesignViewCommandsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectObjects(canvas, {first, second});
        SetSelectionOpacity(canvas, c.start);
        const uint16_t opacity = first->GetOpacity();
        ASSERT_FALSE(c.done(first, second));
        PostFrameCommand(c.code);
        Pump();
        EXPECT_TRUE(c.done(first, second));
        if (c.undoName) {
            EXPECT_EQ(CommandsUndoText(), c.undoName);
        }
        Chord(VK_CONTROL, 'Z');
        EXPECT_FALSE(c.done(first, second));
        EXPECT_EQ(first->GetOpacity(), opacity);
        // Over an empty selection nothing happens.
        SelectObjects(canvas, {});
        PostFrameCommand(c.code);
        Pump();
        EXPECT_FALSE(c.done(first, second));
    }
}

TEST_F(DesignViewCommandsTest, GroupAndUngroupFromTheFrameJoinAndPartTheSelection)
{
    CommandsScene();
    SelectObjects(canvas, {first, second});
    PostFrameCommand(kCommandGroup);
    Pump();
    EXPECT_EQ(first->parent, second->parent);
    ASSERT_TRUE(static_cast<DesignObject*>(first->parent)->IsGroup());
    PostFrameCommand(kCommandUngroup);
    Pump();
    EXPECT_FALSE(static_cast<DesignObject*>(first->parent)->IsGroup());
    EXPECT_EQ(first->parent, second->parent);
}

TEST_F(DesignViewCommandsTest, DoubleClickedToolsUndoWhatTheyDo)
{
    CommandsScene();
    // The Select tool selects everything.
    CommandsDoubleClickTool(kToolSelect);
    EXPECT_EQ(Selected(), 3u);
    EXPECT_EQ(view->GetCurrentTool(), 56);
    // The Hide tool shows the hidden objects again, the Lock tool unlocks the locked ones.
    SelectObjects(canvas, {second});
    Chord(VK_CONTROL, 'H');
    ASSERT_TRUE(second->flags & kDesignHidden);
    CommandsDoubleClickTool(kToolHide);
    EXPECT_FALSE(second->flags & kDesignHidden);
    SelectObjects(canvas, {third});
    Chord(VK_CONTROL, 'J');
    ASSERT_TRUE(third->flags & kDesignLocked);
    CommandsDoubleClickTool(kToolLock);
    EXPECT_FALSE(third->flags & kDesignLocked);
    // The Rotate tool takes the selection's rotation away, as one step.
    SelectObjects(canvas, {first});
    RotateObjects(canvas, {first}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
    ASSERT_TRUE(first->IsRotated());
    CommandsDoubleClickTool(kToolRotate);
    EXPECT_FALSE(first->IsRotated());
    EXPECT_EQ(view->GetCurrentTool(), 73);
    Chord(VK_CONTROL, 'Z');
    EXPECT_TRUE(first->IsRotated());
}

TEST_F(DesignViewCommandsTest, TheDefaultsCommandOpensThePreferencesOnTheNewObjectsPage)
{
    InstallPreferencesDialog();
    CommandsScene();
    const RGB16 kept{0x0100, 0x0200, 0x0300};
    view->colour = kept;
    view->colourBar->SetColor(kept);
    int32_t page = -1;
    int dialogs = 0;
    OnNextBox([&](ModalDialog* box) {
        dialogs++;
        if (auto* prefs = dynamic_cast<PreferencesDialog*>(box))
            page = prefs->GetSelectedPage();
        TestKeyPress(VK_ESCAPE);
    });
    PostFrameCommand(kCommandNewObjectDefaults);
    Pump();
    RemovePreferencesDialog();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(page, 4);
    EXPECT_EQ(view->colour.green, kept.green);
    EXPECT_EQ(view->colourBar->GetColor().blue, kept.blue);
}

// The view's observer commands in the Top view: level the observer, put it on the centre point,
// move it onto the centre point in the view's plane, move the centre point into the middle of
// the view, scroll to the centre point or the observer, and bring the observer into the middle.
TEST_F(DesignViewCommandsTest, TheObserverAndCentrePointCommandsMoveWhatTheySay)
{
    CommandsScene();
    ObserverPlacement* observer = Model()->observer;
    ASSERT_NE(observer, nullptr);
    Preferences* preferences = view->ForwardQuery();
    ASSERT_NE(preferences, nullptr);
    // The centre point reaches the canvas with the preferences.
    const FixedPoint3 centre{F(100), F(50), F(20)};
    preferences->Defaults()->origin = centre;
    view->ApplyPreferences(preferences, 1);
    EXPECT_EQ(canvas->centrePoint, centre);
    DesignViewState* state = canvas->GetViewState();
    ASSERT_EQ(state->GetOrientation(), 1);
    const double pixel = 1.5 / FixedToDouble(state->GetZoom());
    auto inTheMiddle = [&](const FixedPoint3& p) {
        const ScrollPoint extent = canvas->VisibleExtent();
        const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
        const FixedPoint2 seen = state->ProjectPoint(p);
        return std::abs(FixedToDouble(seen.x - middle.x)) <= pixel
            && std::abs(FixedToDouble(seen.y - middle.y)) <= pixel;
    };
    auto command = [&](int32_t code) {
        PostFrameCommand(code);
        Pump();
    };
    auto at = [&] { return observer->position; };

    // Level: no roll, no pitch; the heading stays.
    observer->PlaceAt(F(10), F(20), F(70), F(12), F(30), F(64));
    command(kCommandLevelObserver);
    EXPECT_EQ(observer->orientation, (FixedPoint3{0, 0, F(64)}));
    EXPECT_EQ(at(), (FixedPoint3{F(10), F(20), F(70)}));

    command(kCommandObserverToCentrePoint);
    EXPECT_EQ(at(), centre);
    EXPECT_EQ(observer->orientation.z, F(64));

    // Onto the centre point across the view; its height (the Top view's depth) stays.
    observer->PlaceAt(F(10), F(20), F(70), 0, 0, 0);
    command(kCommandObserverHome);
    EXPECT_EQ(at(), (FixedPoint3{F(100), F(50), F(70)}));

    // The view scrolls to the centre point, then to the observer.
    ASSERT_FALSE(inTheMiddle(centre));
    command(kCommandViewOnCentrePoint);
    EXPECT_TRUE(inTheMiddle(centre));
    observer->PlaceAt(F(-300), F(260), F(70), 0, 0, 0);
    ASSERT_FALSE(inTheMiddle(at()));
    command(kCommandViewOnObserver);
    EXPECT_TRUE(inTheMiddle(at()));

    // The centre point comes into the middle of the view, at its own depth, and is the
    // preferences' again.
    ASSERT_FALSE(inTheMiddle(canvas->centrePoint));
    command(kCommandCentrePointToView);
    EXPECT_TRUE(inTheMiddle(canvas->centrePoint));
    EXPECT_EQ(canvas->centrePoint.z, centre.z);
    EXPECT_EQ(preferences->Defaults()->origin, canvas->centrePoint);

    // The observer comes into the middle, at its own depth.
    observer->PlaceAt(F(400), F(-300), F(90), 0, 0, 0);
    ASSERT_FALSE(inTheMiddle(at()));
    command(kCommandObserverToView);
    EXPECT_TRUE(inTheMiddle(at()));
    EXPECT_EQ(at().z, F(90));
}

// Dragging over an object with the colour pick-up tool puts its outside colour (inside with
// Ctrl) into the colour bar and changes nothing in the model; the rigid-flag tool marks the
// objects and takes them out of the selection as one step.
TEST_F(DesignViewCommandsTest, ThePickUpAndRigidToolsActOnTheDraggedObject)
{
    CommandsScene();
    const ModelColor outside{0x1000, 0x8000, 0x3000}, inside{0x7000, 0x2000, 0x6000};
    first->SetColor(outside, 0xFFFF, 2);
    first->SetColor(inside, 0xFFFF, 0);
    SelectObjects(canvas, {});
    Undo_Clear();
    auto pixelOf = [&](DesignObject* o) {
        FixedPoint3 mn, mx;
        o->GetExtent(&mn, &mx);
        const ScrollPoint p = canvas->WorldToScreen((mn.x + mx.x) / 2, mn.y + F(2), 1);
        POINT q{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &q);
        return q;
    };
    const std::string undoBefore = CommandsUndoText();
    struct Pick {
        int modifier;
        ModelColor expected;
    };
    for (const Pick& c : {Pick{0, outside}, Pick{VK_CONTROL, inside}}) {
        SCOPED_TRACE(c.modifier);
        view->colour = RGB16{0xFFFF, 0xFFFF, 0xFFFF};
        view->DoToolCommand(kToolEyedropper, 0, 1);
        ASSERT_EQ(view->GetCurrentTool(), kToolEyedropper);
        const POINT from = pixelOf(first);
        PersonInput::Drag(from, POINT{from.x + 12, from.y + 8}, c.modifier, 4);
        EXPECT_EQ(view->colour.red, c.expected.red);
        EXPECT_EQ(view->colour.green, c.expected.green);
        EXPECT_EQ(view->colour.blue, c.expected.blue);
        EXPECT_EQ(view->colourBar->GetColor().green, c.expected.green);
        EXPECT_EQ(first->GetColor(2), outside);
        EXPECT_EQ(CommandsUndoText(), undoBefore);
    }

    // The rigid-flag tool (no palette offers it) dragged over an object marks that object and
    // takes it out of the selection; the rest of the selection stays as it was.
    SelectObjects(canvas, {first, second});
    view->DoToolCommand(kToolRigidFlag, 0, 1);
    ASSERT_EQ(view->GetCurrentTool(), kToolRigidFlag);
    const POINT from = pixelOf(first);
    PersonInput::Drag(from, POINT{from.x + 12, from.y + 8}, 0, 4);
    EXPECT_TRUE(first->flags & kDesignRigid);
    EXPECT_FALSE(second->flags & kDesignRigid);
    EXPECT_EQ(SelectedObjects(canvas), std::vector<DesignObject*>{second});
    EXPECT_FALSE(third->flags & kDesignRigid);
}

// The view canvas's own command table acts on a design view's selection through the design
// canvas's operations: each row, called on the table itself, makes its change.
TEST_F(DesignViewCommandsTest, TheViewCanvasTableActsThroughTheDesignViewsOperations)
{
    CommandsScene();
    const int32_t objects = Model()->CountObjects();
    const RGB16 picked{0x2000, 0x9000, 0x4000};
    struct Row {
        const char* name;
        int32_t code;
        std::function<void()> before;
        std::function<bool()> done;
    };
    const Row rows[] = {
        {"translucent", kCommandTranslucent, [] {}, [&] { return first->GetOpacity() == 0x8000; }},
        {"transparent", kCommandTransparent, [] {}, [&] { return first->GetOpacity() == 0; }},
        {"opaque", kCommandOpaque, [] {}, [&] { return first->GetOpacity() >= 0xF000; }},
        {"colour", kCommandColor,
            [&] {
                view->colour = picked;
                view->colourBar->SetColor(picked);
            },
            [&] {
                return first->GetColor(2) == ModelColor{picked.red, picked.green, picked.blue};
            }},
        {"select all", kCommandSelectAll, [] {}, [&] { return Selected() == 3; }},
        {"unselect all", kCommandUnselectAll, [] {}, [&] { return Selected() == 0; }},
        {"group", kCommandGroup,
            [&] {
                SelectObjects(canvas, {first, second});
            },
            [&] {
                return first->parent == second->parent
                    && static_cast<DesignObject*>(first->parent)->IsGroup();
            }},
        {"ungroup", kCommandUngroup, [] {},
            [&] { return !static_cast<DesignObject*>(first->parent)->IsGroup(); }},
        {"hide", kCommandHideSelected, [&] { SelectObjects(canvas, {first}); },
            [&] { return (first->flags & kDesignHidden) != 0; }},
        {"show", kCommandUnhideAll, [] {}, [&] { return (first->flags & kDesignHidden) == 0; }},
        {"lock", kCommandLockSelected, [&] { SelectObjects(canvas, {third}); },
            [&] { return (third->flags & kDesignLocked) != 0; }},
        {"unlock", kCommandUnlockAll, [] {}, [&] { return (third->flags & kDesignLocked) == 0; }},
        {"unrotate", kCommandUnrotate,
            [&] {
                SelectObjects(canvas, {first});
                RotateObjects(canvas, {first}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
            },
            [&] { return !first->IsRotated(); }},
        {"delete", kCommandDelete, [&] { SelectObjects(canvas, {second}); },
            [&] { return Model()->CountObjects() == objects - 1; }},
        {"undo", kCommandUndo, [] {}, [&] { return Model()->CountObjects() == objects; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        Pump();
        ASSERT_FALSE(row.done());
        EXPECT_EQ(canvas->ViewCanvas::DoCommand(row.code, 0), 1);
        Pump();
        EXPECT_TRUE(row.done());
    }
}

} // namespace
