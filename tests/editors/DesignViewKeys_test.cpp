// The running editor's design view driven from the keyboard, as a person presses the keys: Delete
// and Backspace clear the selection, Tab and Shift+Tab walk it through the model, Space goes back
// to the previous tool, Ctrl+Z takes back a mouse drag, and every accelerator the menus show
// does what its item does while the design window is in front.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/ViewPane.h"
#include "framework/Palette.h"
#include "model/DesignObject.h"
#include "platform/PortDrawing.h"
#include "tests/model/ModelTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class DesignViewKeysTest : public DesignWindowShellTest {
protected:
    // Four boxes along x, the first selected; the design window in front.
    void KeysScene()
    {
        StartUntitled();
        for (int i = 0; i < 4; i++)
            boxes.push_back(AddBox(40 + i * 80, -150, 40, 40, 30));
        SelectObjects(canvas, {boxes[0]});
        Pump();
    }
    void Key(int vk, int modifier = 0)
    {
        QueueKey(vk, modifier);
        Pump();
        Pump();
    }
    POINT CanvasPointOf(DesignObject* o)
    {
        FixedPoint3 mn, mx;
        o->GetExtent(&mn, &mx);
        const ScrollPoint at = canvas->WorldToScreen((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 1);
        return OnDesktop(canvas, at.x, at.y);
    }
    FixedPoint3 Low(DesignObject* o)
    {
        FixedPoint3 mn, mx;
        o->GetExtent(&mn, &mx);
        return mn;
    }
    // Clicks the main tool palette's button that shows `id`.
    void ClickTool(int id)
    {
        ButtonGroup* group = view->MainGroup();
        ASSERT_NE(group, nullptr);
        int index = -1;
        for (int i = 0; i < group->GetCount() && index < 0; ++i)
            if (group->GetId(i) == id)
                index = i;
        ASSERT_GE(index, 0) << "no tool " << id;
        RECT b;
        group->GetButtonRect(index, &b);
        TestAdvanceClock(1000);
        const POINT at = OnDesktop(view->toolPane, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        Pump();
        Pump();
    }
    std::vector<DesignObject*> Selected() { return SelectedObjects(canvas); }

    std::vector<DesignObject*> boxes;
};

TEST_F(DesignViewKeysTest, DeleteAndBackspaceClearTheSelectionAsOneStepThatCtrlZTakesBack)
{
    KeysScene();
    const int32_t all = Model()->CountObjects();
    for (int key : {VK_DELETE, VK_BACK}) {
        SCOPED_TRACE(key);
        SelectObjects(canvas, {boxes[1]});
        Key(key);
        EXPECT_EQ(Model()->CountObjects(), all - 1);
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(UndoText(), "Undo Delete");
        Key('Z', VK_CONTROL);
        EXPECT_EQ(Model()->CountObjects(), all);
    }
    // Held with the left button, the key is not taken.
    SelectObjects(canvas, {boxes[1]});
    const POINT empty = OnDesktop(canvas, 2, 2);
    TestMouseMove(empty.x, empty.y);
    TestMouseDown(empty.x, empty.y);
    Pump();
    EXPECT_EQ(canvas->KeyDown(VK_BACK, GetModifierKeys()), 0);
    TestMouseUp(empty.x, empty.y);
    Pump();
    EXPECT_EQ(Model()->CountObjects(), all);
}

TEST_F(DesignViewKeysTest, TabWalksTheModelForwardAndShiftTabBackWrappingAtTheEnds)
{
    KeysScene();
    struct Step {
        int modifier;
        int expected;
    };
    // From the first box: forward through all four and round, then back over the wrap.
    const Step steps[] = {{0, 1}, {0, 2}, {0, 3}, {0, 0}, {VK_SHIFT, 3}, {VK_SHIFT, 2}};
    for (const Step& s : steps) {
        Key(VK_TAB, s.modifier);
        const std::vector<DesignObject*> now = Selected();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0], boxes[(size_t)s.expected]) << "expected box " << s.expected;
    }
    // Nothing selected: Tab selects nothing.
    SelectObjects(canvas, {});
    Key(VK_TAB);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(DesignViewKeysTest, TabStepsOverAGroupAsOneItemAndShiftTabLandsOnIt)
{
    KeysScene();
    // Two boxes become one group: the model holds three items, the group one of them.
    SelectObjects(canvas, {boxes[1], boxes[2]});
    Key('G', VK_CONTROL);
    auto* group = dynamic_cast<DesignObject*>(boxes[1]->parent);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->IsGroup());
    ModelObject* root = Model()->world->root;
    ASSERT_EQ(root->CountMembers(), 3);
    std::vector<DesignObject*> items;
    for (int i = 0; i < 3; i++)
        items.push_back(dynamic_cast<DesignObject*>(root->GetMember(i)));
    ASSERT_NE(std::find(items.begin(), items.end(), group), items.end());
    SelectObjects(canvas, {items[0]});
    // Forward round the three items and back again; the group's members are never the end.
    const std::pair<int, int> steps[]
        = {{0, 1}, {0, 2}, {0, 0}, {VK_SHIFT, 2}, {VK_SHIFT, 1}, {VK_SHIFT, 0}};
    for (const auto& [modifier, expected] : steps) {
        Key(VK_TAB, modifier);
        const std::vector<DesignObject*> now = Selected();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0], items[(size_t)expected]) << "expected item " << expected;
    }
}

TEST_F(DesignViewKeysTest, SpaceGoesBackToThePreviousToolAndBackAgain)
{
    KeysScene();
    ClickTool(kToolRectangle);
    ASSERT_EQ(view->GetCurrentTool(), 50);
    const POINT inside = OnDesktop(canvas, 20, 20);
    TestMouseMove(inside.x, inside.y);
    Key(VK_SPACE);
    EXPECT_EQ(view->GetCurrentTool(), 56);
    Key(VK_SPACE);
    EXPECT_EQ(view->GetCurrentTool(), 50);
    // Ctrl+Space on a tool without a sub-palette also goes back.
    Key(VK_SPACE, VK_CONTROL);
    EXPECT_EQ(view->GetCurrentTool(), 56);
    ButtonGroup* group = view->MainGroup();
    ASSERT_NE(group, nullptr);
    // The palette shows the tool the view uses: one button down.
    int down = 0;
    for (int i = 0; i < group->GetCount(); i++)
        down += group->GetState(i) ? 1 : 0;
    EXPECT_EQ(down, 1);
}

TEST_F(DesignViewKeysTest, CtrlZTakesBackADragOfTheMouse)
{
    KeysScene();
    const FixedPoint3 before = Low(boxes[0]);
    const POINT from = CanvasPointOf(boxes[0]);
    // A click selects the box, a drag from its inside moves it.
    TestAdvanceClock(1000);
    TestMouseMove(from.x, from.y);
    TestClick(from.x, from.y);
    Pump();
    TestAdvanceClock(1000);
    TestMouseDown(from.x, from.y);
    Pump(24);
    for (int step = 1; step <= 4; step++) {
        TestMouseMove(from.x + step * 10, from.y);
        Pump(24);
    }
    TestMouseUp(from.x + 40, from.y);
    Pump();
    ASSERT_NE(Low(boxes[0]).x, before.x) << "the drag moved nothing";
    EXPECT_EQ(UndoText(), "Undo Move");
    Key('Z', VK_CONTROL);
    EXPECT_EQ(Low(boxes[0]).x, before.x);
    EXPECT_EQ(Low(boxes[0]).y, before.y);
}

TEST_F(DesignViewKeysTest, CtrlMinusAndCtrlEqualsZoomOutAndIn)
{
    KeysScene();
    const double start = view->GetZoom();
    Key(VK_OEM_MINUS, VK_CONTROL);
    EXPECT_DOUBLE_EQ(view->GetZoom(), start / 2);
    Key(VK_OEM_PLUS, VK_CONTROL);
    EXPECT_DOUBLE_EQ(view->GetZoom(), start);
}

// The keys a person reads beside an item ("Ctrl+Shift+G", "Ctrl+=") pressed as they read them.
struct ShownKey {
    std::vector<int> modifiers;
    int vk = 0;
};

bool ReadShownKey(const std::string& shown, ShownKey* out)
{
    std::string rest = shown;
    const std::pair<const char*, int> names[]
        = {{"Alt+", VK_MENU}, {"Ctrl+", VK_CONTROL}, {"Shift+", VK_SHIFT}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& [name, vk] : names)
            if (rest.rfind(name, 0) == 0 && rest.size() > std::string(name).size()) {
                out->modifiers.push_back(vk);
                rest.erase(0, std::string(name).size());
                found = true;
            }
    }
    if (rest.size() == 1) {
        const char c = rest[0];
        const std::pair<char, int> punctuation[] = {{';', 0xBA}, {'=', 0xBB}, {',', 0xBC},
            {'-', 0xBD}, {'.', 0xBE}, {'/', 0xBF}, {'[', 0xDB}, {']', 0xDD}};
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out->vk = c;
            return true;
        }
        for (const auto& [ch, vk] : punctuation)
            if (ch == c) {
                out->vk = vk;
                return true;
            }
        return false;
    }
    if (rest.size() >= 2 && rest[0] == 'F') {
        out->vk = VK_F1 + std::stoi(rest.substr(1)) - 1;
        return true;
    }
    return false;
}

void EnabledItemsWithKeys(Menu* menu, std::vector<std::pair<Menu*, int>>* out)
{
    for (Menu* m = menu; m != nullptr && m != Menu::kEmptyContinuation; m = m->GetContinuation())
        for (int n = 1; n <= m->ItemCount(); n++) {
            MenuItem* item = m->Item(n);
            if (item->separator)
                continue;
            if (item->submenu)
                EnabledItemsWithKeys(item->submenu, out);
            else if ((item->flags & 1) && item->accelerator != 0)
                out->push_back({m, n});
        }
}

// Every accelerator shown beside an enabled item of the design window's menus, pressed as shown,
// becomes that item's command. ("Del" is shown only: the Delete key reaches the view itself.)
TEST_F(DesignViewKeysTest, EveryAcceleratorTheMenusShowBecomesItsItemsCommand)
{
    KeysScene();
    SelectObjects(canvas, {boxes[0], boxes[1]});
    for (Menu* m : MenuBar::Menus())
        m->UpdateAll();
    std::vector<std::pair<Menu*, int>> items;
    for (Menu* m : MenuBar::Menus())
        EnabledItemsWithKeys(m, &items);
    ASSERT_GT(items.size(), 10u);
    int pressed = 0;
    for (const auto& [menu, n] : items) {
        char text[160] = "";
        menu->ItemText(text, n);
        const std::string caption = text;
        const size_t tab = caption.find('\t');
        ASSERT_NE(tab, std::string::npos) << caption;
        const std::string shown = caption.substr(tab + 1);
        if (shown == "Del")
            continue;
        SCOPED_TRACE(caption);
        ShownKey key;
        ASSERT_TRUE(ReadShownKey(shown, &key)) << "a key no one can press: " << shown;
        for (int modifier : key.modifiers)
            TestKeyDown(modifier);
        TestKeyDown(key.vk);
        TestKeyUp(key.vk);
        for (auto it = key.modifiers.rbegin(); it != key.modifiers.rend(); ++it)
            TestKeyUp(*it);
        // The keys go through the program's loop; the command it posts is taken, not run.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            ProcessLoopMessage(&msg, 0);
        std::vector<int> commands;
        while (PeekMessageA(&msg, GetFrameHWND(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            commands.push_back(LOWORD(msg.wParam));
        // Alt+F4 is the system's: it closes the frame, which is what Exit does.
        while (PeekMessageA(&msg, GetFrameHWND(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
            if ((msg.wParam & 0xFFF0) == SC_CLOSE)
                commands.push_back(SC_CLOSE);
        const int expected = shown == "Alt+F4" ? SC_CLOSE : menu->CommandId(n) & 0xFFFF;
        EXPECT_EQ(commands, std::vector<int>{expected});
        pressed++;
    }
    EXPECT_GT(pressed, 10);
}

} // namespace
