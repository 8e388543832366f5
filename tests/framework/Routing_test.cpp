/*
 * Exercises how menu commands, accelerator keys and command codes find their way from a frame
 * window to menus and panes. The fixture starts the shell, empties the frame's own menus, and then
 * each test installs recording menus; rebuilding the bar gives a menu the number from which its
 * command identifiers are made. Command codes take another path, being offered to panes inside the
 * frame's windows until one takes them. Posted commands and simulated keys are followed by Pump
 * before the logs are read, while direct calls such as RouteMenuCommand can be checked at once.
 */
#include "ShellFixture.h"

namespace {

// A menu that records the items it runs and keeps its items' state from outside.
struct RecordingMenu : Menu {
    std::vector<int> ran;
    // These two lists hold item numbers counted from 1. A change to them shows in the menu only
    // after the next UpdateItems.
    std::vector<int> disabled;
    std::vector<int> checked;
    int updates = 0;
    RecordingMenu(const char* title, int items, int order) : Menu(title, nullptr)
    {
        for (int i = 1; i <= items; ++i)
            AppendItem(("Item " + std::to_string(i)).c_str());
        SetSortOrder(order);
    }
    int DoCommand(int item, int) override
    {
        ran.push_back(item);
        return 1;
    }
    void UpdateItems() override
    {
        ++updates;
        // Each item is set both ways on each pass, so taking a number out of a list enables or
        // unticks that item again.
        for (int i = 1; i <= ItemCount(); ++i) {
            EnableItem(i, std::find(disabled.begin(), disabled.end(), i) == disabled.end());
            CheckItem(i, std::find(checked.begin(), checked.end(), i) != checked.end());
        }
    }
};

// A pane that takes the codes it is given and records every code it is offered.
struct CodePane : Pane {
    std::vector<int32_t> offered;
    int32_t takes;
    explicit CodePane(int32_t t) : Pane(0), takes(t) {}
    int DoCommand(int32_t code, int32_t) override
    {
        // The code is logged before it is compared, so an offer this pane refuses can be seen too.
        // Only the code equal to takes answers 1.
        offered.push_back(code);
        return code == takes;
    }
};

class RoutingTest : public ShellTest {
protected:
    FrameWindow* frame = nullptr;
    // Menus to be deleted at teardown. The frame's list holds the same pointers, and taking a menu
    // out of that list does not take it out of this one.
    std::vector<Menu*> owned;
    // Messages are pumped after each step, so the modifier's press is handled before the key
    // arrives and its release only after the key is done.
    void Chord(int modifier, int vk)
    {
        TestKeyDown(modifier);
        Pump();
        TestKeyPress(vk);
        Pump();
        TestKeyUp(modifier);
        Pump();
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
        frame = Front();
        // The menu machinery is exercised with recording menus alone, without the frame's own.
        frame->OwnMenus()->clear();
        frame->RebuildMenuBar();
    }
    void TearDown() override
    {
        if (started) {
            // Both lists are emptied before the deletions, so neither is left holding a pointer to
            // a deleted menu. The frame is touched only while the shell is started.
            frame->OwnMenus()->clear();
            MenuBar::Menus().clear();
            for (Menu* m : owned)
                delete m;
        }
        ShellTest::TearDown();
    }
    // Passes the menu to the fixture for deletion and puts it on the bar. Its number should be
    // read after this call, and again after a later rebuild, which can change it.
    void Install(Menu* m)
    {
        owned.push_back(m);
        frame->OwnMenus()->push_back(m);
        frame->RebuildMenuBar();
    }
    // The window shown last becomes the active one, so the order of calls decides which pane is
    // offered a code first.
    Window* MdiWindow(const char* title, CodePane* pane)
    {
        auto* w = new Window();
        RECT r{10, 10, 210, 160};
        w->Create(&r, title, 50, 50, 2000, 2000, 0, 0, kWindowCaption | kWindowSizable, 1);
        frame->AddWindow(w);
        w->AddPane(pane);
        w->Show();
        Pump();
        return w;
    }
};

TEST_F(RoutingTest, MenuCommandNumbersReachTheirItems)
{
    auto* file = new RecordingMenu("File", 6, 1);
    auto* edit = new RecordingMenu("Edit", 6, 2);
    Install(file);
    Install(edit);
    ASSERT_EQ(file->GetNumber(), 1);
    ASSERT_EQ(edit->GetNumber(), 2);
    // 5012 + 64 * 2 + 5 runs item 5 of menu 2.
    TestPostCommand(GetFrameHWND(), 5145);
    Pump();
    EXPECT_EQ(edit->ran, std::vector<int>{5});
    EXPECT_TRUE(file->ran.empty());
    // Item part 0 is not routed.
    TestPostCommand(GetFrameHWND(), 5012 + 64);
    Pump();
    EXPECT_TRUE(file->ran.empty());
    EXPECT_EQ(edit->ran.size(), 1u);
    // The popup carries the same identifiers.
    EXPECT_EQ(GetMenuItemID(edit->GetPopup(), 4), 5145u);
}

TEST_F(RoutingTest, ContinuedMenusShareOnePopupAndCountOn)
{
    auto* first = new RecordingMenu("Tools", 4, 3);
    auto* next = new RecordingMenu("", 5, 3);
    first->SetContinuation(next);
    Install(first);
    EXPECT_EQ(GetMenuItemCount(first->GetPopup()), 9);
    // Item 7 runs past the four items of the first menu, so it becomes item 7 - 4 = 3 of the
    // continuation.
    TestPostCommand(GetFrameHWND(), (WORD)(kFirstMenuCommand + 64 * first->GetNumber() + 7));
    Pump();
    EXPECT_TRUE(first->ran.empty());
    EXPECT_EQ(next->ran, std::vector<int>{3});
    // The empty continuation swallows commands beyond the last item.
    auto* lone = new RecordingMenu("Lone", 2, 4);
    lone->SetContinuation(Menu::kEmptyContinuation);
    Install(lone);
    // Item 5 lies beyond the two items here. The answer 1 says the command was handled, although
    // no item ran.
    EXPECT_EQ(RouteMenuCommand(frame, lone->GetNumber(), 5, 0), 1);
    EXPECT_TRUE(lone->ran.empty());
    // The continuation was never installed, so it is unlinked and handed to the fixture, which
    // deletes both menus separately.
    first->SetContinuation(nullptr);
    owned.push_back(next);
}

TEST_F(RoutingTest, BarIsSortedAndRenumberedOnEveryRebuild)
{
    // Installed with sort orders 7, 6, 1, 2, which the bar must show as 1, 2, 6, 7.
    auto* help = new RecordingMenu("Help", 1, 7);
    auto* window = new RecordingMenu("Window", 1, 6);
    auto* file = new RecordingMenu("File", 1, 1);
    auto* edit = new RecordingMenu("Edit", 1, 2);
    Install(help);
    Install(window);
    Install(file);
    Install(edit);
    HMENU bar = GetMenu(GetFrameHWND());
    ASSERT_EQ(GetMenuItemCount(bar), 4);
    const char* want[] = {"&File", "&Edit", "&Window", "&Help"};
    for (int i = 0; i < 4; ++i) {
        char text[64] = {};
        GetMenuStringA(bar, (UINT)i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, want[i]);
    }
    // A menu's number is its place on the sorted bar, not its sort order: Help has order 7 but
    // number 4.
    EXPECT_EQ(file->GetNumber(), 1);
    EXPECT_EQ(help->GetNumber(), 4);
    // The frame's list keeps the order of installation, so index 2 is File. Edit then moves up to
    // number 1, and File is still deleted at teardown through owned.
    frame->OwnMenus()->erase(frame->OwnMenus()->begin() + 2); // File leaves
    frame->RebuildMenuBar();
    EXPECT_EQ(edit->GetNumber(), 1);
    (void)file;
}

TEST_F(RoutingTest, ItemStatesFollowUpdatesAndGateAccelerators)
{
    auto* edit = new RecordingMenu("Edit", 3, 2);
    edit->SetItemKey(1, 'Z');
    edit->SetItemKey(2, 'X');
    edit->SetItemKey(3, kMenuKeyAlt | MenuKeyF(4)); // shown, never searched
    Install(edit);
    char text[64];
    edit->ItemText(text, 3);
    EXPECT_STREQ(text, "&Item 3\tAlt+F4");
    edit->ItemText(text, 1);
    EXPECT_STREQ(text, "&Item 1\tCtrl+Z");
    edit->disabled = {2};
    edit->checked = {1};
    // Opening the menu bar makes the menus update, which carries the two lists into the real
    // pop-up. Positions there count from 0, so position 1 is item 2.
    SendMessageA(GetFrameHWND(), WM_INITMENU, (WPARAM)GetMenu(GetFrameHWND()), 0);
    EXPECT_TRUE(GetMenuState(edit->GetPopup(), 1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(edit->GetPopup(), 0, MF_BYPOSITION) & MF_CHECKED);
    Chord(VK_CONTROL, 'Z');
    Pump();
    Chord(VK_CONTROL, 'X'); // disabled: no command
    Pump();
    EXPECT_EQ(edit->ran, std::vector<int>{1});
    EXPECT_GT(edit->updates, 1);
    EXPECT_EQ(MenuBar::FindCommandForKey(0, kMenuKeyAlt), 0);
}

// An update that greys or ticks an item and then gives it a new caption (Edit's "Undo Move"
// becoming "Undo") shows the item as the update left it.
TEST_F(RoutingTest, ANewCaptionKeepsTheItemsStateAndSubmenu)
{
    auto* edit = new RecordingMenu("Edit", 3, 2);
    auto* sub = new RecordingMenu("More", 2, 0); // the Edit menu deletes it
    edit->SetSubmenu(edit->AppendItem("More"), sub);
    Install(edit);
    HMENU popup = edit->GetPopup();
    ASSERT_NE(popup, nullptr);
    struct Case {
        int item;
        bool disabled, checked;
    };
    // Item 1 comes twice, first grey and then plain, to show that an old state does not stick.
    // Item 4 is the one carrying the submenu.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true},
             Case{1, false, false}, Case{4, true, false}}) {
        SCOPED_TRACE(c.item);
        edit->disabled = c.disabled ? std::vector<int>{c.item} : std::vector<int>{};
        edit->checked = c.checked ? std::vector<int>{c.item} : std::vector<int>{};
        SendMessageA(GetFrameHWND(), WM_INITMENU, (WPARAM)GetMenu(GetFrameHWND()), 0);
        // The " grey" ending makes the second renaming of item 1 a real change of text, from
        // "Renamed 1 grey" to "Renamed 1".
        const std::string caption
            = "Renamed " + std::to_string(c.item) + (c.disabled ? " grey" : "");
        edit->SetItemText(c.item, caption.c_str());
        const UINT state = GetMenuState(popup, UINT(c.item - 1), MF_BYPOSITION);
        EXPECT_EQ((state & MF_GRAYED) != 0, c.disabled);
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked);
        char text[64] = {};
        GetMenuStringA(popup, UINT(c.item - 1), text, sizeof text, MF_BYPOSITION);
        // Only the start is compared, with one character more for the "&" put before the caption.
        EXPECT_EQ(std::string(text).substr(0, caption.size() + 1), "&" + caption);
    }
    // The renamed submenu item still opens the same pop-up.
    EXPECT_EQ(GetSubMenu(popup, 3), sub->GetPopup());
    EXPECT_GT(GetMenuItemCount(sub->GetPopup()), 0);
}

TEST_F(RoutingTest, AcceleratorsMatchTheirModifiersExactly)
{
    auto* file = new RecordingMenu("File", 2, 1);
    file->SetItemKey(1, 'S');
    file->SetItemKey(2, '[');
    Install(file);
    struct Case {
        std::vector<int> held;
        int key;
        std::vector<int> ran;
    };
    // Held modifiers, the key pressed, and the items that must run. Adding Alt or Shift to Ctrl is
    // as much a mismatch as leaving Ctrl out.
    const Case cases[] = {
        {{VK_CONTROL}, 'S', {1}},
        {{VK_CONTROL, VK_MENU}, 'S', {}},
        {{VK_CONTROL, VK_SHIFT}, 'S', {}},
        {{}, 'S', {}},
        {{VK_CONTROL}, 0xDB, {2}}, // Ctrl+[ is searched as '['
        {{}, 0xDB, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        file->ran.clear();
        for (int k : c.held)
            TestKeyDown(k);
        Pump();
        TestKeyPress(c.key);
        Pump();
        for (int k : c.held)
            TestKeyUp(k);
        Pump();
        EXPECT_EQ(file->ran, c.ran);
    }
}

TEST_F(RoutingTest, CommandCodesGoToTheActiveWindowFirstThenTheOthers)
{
    auto* a = new CodePane(FourCC('A', 'A', 'A', 'A'));
    auto* b = new CodePane(FourCC('B', 'B', 'B', 'B'));
    Window* wa = MdiWindow("A", a);
    Window* wb = MdiWindow("B", b);
    ASSERT_EQ(GetActiveWindowObject(frame), wb);
    // Codes offered while the windows were being opened must not count.
    a->offered.clear();
    b->offered.clear();
    PostFrameCommand(FourCC('A', 'A', 'A', 'A'));
    Pump();
    // B is active and refuses the code, so it goes on to A. In the next round B takes its own code
    // and A is never asked.
    EXPECT_EQ(b->offered, std::vector<int32_t>{FourCC('A', 'A', 'A', 'A')});
    EXPECT_EQ(a->offered, std::vector<int32_t>{FourCC('A', 'A', 'A', 'A')});
    a->offered.clear();
    b->offered.clear();
    PostFrameCommand(FourCC('B', 'B', 'B', 'B'));
    Pump();
    EXPECT_TRUE(a->offered.empty());
    // A minimised window offers nothing to its panes.
    SendMessageA(wa->GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    a->offered.clear();
    // Neither pane takes this code, so B cannot have stopped it on the way; A's empty log comes
    // from its window being minimised.
    PostFrameCommand(FourCC('Q', 'Q', 'Q', 'Q'));
    Pump();
    EXPECT_TRUE(a->offered.empty());
    (void)wb;
}

TEST_F(RoutingTest, LinkedFrameRoutesThroughItsTarget)
{
    auto* menu = new RecordingMenu("File", 2, 1);
    Install(menu);
    auto* other = new DocumentFrameBase();
    other->LinkTo(frame);
    EXPECT_EQ(RouteMenuCommand(other, menu->GetNumber(), 2, 0), 1);
    EXPECT_EQ(menu->ran, std::vector<int>{2});
    auto* pane = new CodePane(FourCC('L', 'I', 'N', 'K'));
    MdiWindow("W", pane);
    pane->offered.clear();
    // The linked frame was given no window of its own here, so the pane that sees the code belongs
    // to the target frame.
    other->DoCommand(FourCC('L', 'I', 'N', 'K'), 0);
    EXPECT_EQ(pane->offered.size(), 1u);
    other->Unlink();
    delete other;
}

TEST_F(RoutingTest, PostingWithoutAFrameWindowDoesNothing)
{
    Stop();
    EXPECT_EQ(GetFrameHWND(), nullptr);
    EXPECT_EQ(PostFrameCommand(13), 0);
}

} // namespace

namespace {

// Records keys as the pane receives them, after any translation, and answers 1 for each.
struct KeyPane : Pane {
    std::vector<int> keys;
    KeyPane() : Pane(0) {}
    int KeyDown(int key, int) override
    {
        keys.push_back(key);
        return 1;
    }
};

TEST_F(RoutingTest, BackspaceAndDeleteReachTheFocusAsKeyEight)
{
    auto* w = new Window();
    RECT r{10, 10, 210, 160};
    w->Create(&r, "K", 50, 50, 2000, 2000, 0, 0, kWindowCaption | kWindowSizable, 1);
    frame->AddWindow(w);
    auto* pane = new KeyPane();
    w->AddPane(pane);
    w->Show();
    SetActiveWindow(frame->GetHWND());
    Pump();
    // Keyboard input goes to the window with the focus, so the pane takes it after the frame has
    // been made active.
    SetFocus(pane->GetHWND());
    // VK_BACK is already 8, but VK_DELETE is 0x2E and must be turned into 8 on the way to the
    // pane.
    for (int vk : {VK_DELETE, VK_BACK, 0xDB}) {
        TestKeyPress(vk);
        Pump();
    }
    // Without Ctrl a bare [ is not searched and keeps its own virtual key.
    EXPECT_EQ(pane->keys, (std::vector<int>{8, 8, 0xDB}));
}

} // namespace
