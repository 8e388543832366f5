// Lists, combo boxes, the pop-up menu control, icons and a pane's scroll bars in the running
// editor; the control list's order, tab stops and hit tests; the pane as the drawing port.
#include "ControlsFixture.h"
#include "framework/ShellBasics.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace {

using Change = ControlPane::Change;

// ---------------------------------------------------------------------------------------------
// List boxes

TEST_F(ControlsTest, ListBoxTakesClicksOnItsItems)
{
    OpenDialog();
    auto* single = Add(new ListBoxControl(), RECT{20, 20, 180, 140}, 90);
    auto* multi = Add(new ListBoxControl(1), RECT{200, 20, 360, 140}, 91);
    ShowDialog();
    EXPECT_EQ(single->GetStyle(), 0xA00001);
    EXPECT_EQ(multi->GetStyle(), 0xA00801);
    EXPECT_TRUE(GetWindowLongA(multi->GetWindow(), GWL_STYLE) & LBS_EXTENDEDSEL);
    EXPECT_FALSE(GetWindowLongA(single->GetWindow(), GWL_STYLE) & LBS_EXTENDEDSEL);
    for (const char* s : {"Air", "Earth", "Fire", "Water"}) {
        single->AddString(s);
        multi->AddString(s);
    }
    const int item = (int)SendMessageA(single->GetWindow(), LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(item, 0);
    auto clickItem = [&](ListBoxControl* list, int n) {
        POINT p{30, item * n + item / 2};
        ClientToScreen(list->GetWindow(), &p);
        TestClick(p.x, p.y);
    };
    // (list, item, shift held) and the selection that follows.
    const struct {
        ListBoxControl* list;
        int n;
        bool shift;
        std::vector<int> selected;
    } steps[] = {
        {single, 1, false, {1}},
        {single, 3, false, {3}},
        {multi, 0, false, {0}},
        {multi, 2, true, {0, 1, 2}},
    };
    for (const auto& s : steps) {
        if (s.shift)
            TestKeyDown(VK_SHIFT);
        clickItem(s.list, s.n);
        if (s.shift)
            TestKeyUp(VK_SHIFT);
        EXPECT_EQ(RunDialog(), 0);
        if (s.list == single) {
            // A list of one selection has no selection count: its current item is the one.
            EXPECT_EQ(s.list->GetSelCount(), LB_ERR);
            EXPECT_EQ(SendMessageA(s.list->GetWindow(), LB_GETCURSEL, 0, 0), s.selected[0]);
            continue;
        }
        const int count = s.list->GetSelCount();
        ASSERT_EQ(count, (int)s.selected.size()) << s.n;
        std::vector<int> got(8, -1);
        ASSERT_EQ(s.list->GetSelItems((int)got.size(), got.data()), count);
        got.resize((size_t)count);
        EXPECT_EQ(got, s.selected);
    }
    // Buffers shorter than the selection get what fits.
    int one[1] = {-1};
    EXPECT_EQ(multi->GetSelItems(1, one), 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(multi->GetSelItems(0, one), 0);
}

// ---------------------------------------------------------------------------------------------
// Combo boxes

TEST_F(ControlsTest, ComboAsksItsPaneForItemsAndReportsThePick)
{
    OpenDialog();
    auto* combo = Add(new ComboControl(), RECT{20, 20, 200, 140}, 95);
    auto* after = Add(new EditControl(), RECT{220, 20, 360, 44}, 96);
    (void)after;
    ShowDialog();
    // Filled once, when its window was made.
    EXPECT_EQ(pane->selected, (std::vector<int>{95}));
    EXPECT_EQ(SendMessageA(combo->GetWindow(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(combo->GetValue(), 0);
    EXPECT_EQ(pane->FindControlWithStyle(3), combo);
    combo->SetValue(1);
    EXPECT_EQ(combo->GetValue(), 1);
    EXPECT_EQ(WindowText(combo->GetWindow()), "Brick");

    // (keys after a click on the closed field) and the value the pane is told about.
    const struct {
        const char* name;
        std::vector<int> keys;
        int value;
        int notices;
    } cases[] = {
        {"DownEnter", {VK_DOWN, VK_RETURN}, 2, 1},
        {"DownDownEnter", {VK_DOWN, VK_DOWN, VK_RETURN}, 3, 1},
        {"EscapeKeepsIt", {VK_DOWN, VK_ESCAPE}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        combo->SetValue(1);
        pane->changes.clear();
        pane->valuesAtChange.clear();
        ClickOn(combo->GetWindow());
        EXPECT_EQ(RunDialog(), 0);
        EXPECT_TRUE(combo->GetDroppedState());
        std::vector<int> values;
        for (int k : c.keys)
            TestKeyPress(k);
        EXPECT_EQ(RunDialog(), 0);
        EXPECT_FALSE(combo->GetDroppedState());
        EXPECT_EQ(combo->GetValue(), c.value);
        ASSERT_EQ((int)pane->changes.size(), c.notices);
        for (const Change& ch : pane->changes)
            EXPECT_EQ(ch.id, 95);
        // The pane, told of the pick, reads the picked item already.
        for (int v : pane->valuesAtChange)
            EXPECT_EQ(v, c.value);
    }
    combo->ResetContent();
    EXPECT_EQ(SendMessageA(combo->GetWindow(), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(combo->GetValue(), 0);
}

// ---------------------------------------------------------------------------------------------
// The pop-up menu control: the menu pops up at the control; a person picks or dismisses.

TEST_F(ControlsTest, PopupMenuControlShowsThePickedItem)
{
    OpenDialog();
    auto* popup = Add(new PopupMenuControl(), RECT{40, 30, 200, 46}, 97);
    for (const char* s : {"Feet and inches", "Metres", "Radians"})
        popup->AppendItem(s);
    popup->SetValue(1);
    ShowDialog();
    const RECT narrow = popup->GetFrame();
    EXPECT_EQ(popup->StoredText(), "Feet and inches");

    // keys the person presses once the menu is up, and the outcome.
    const struct {
        const char* name;
        std::vector<int> keys;
        int value;
        int cancelled;
        int notices;
    } cases[] = {
        {"Second", {VK_DOWN, VK_DOWN, VK_RETURN}, 2, 0, 1},
        {"Dismissed", {VK_DOWN, VK_ESCAPE}, 2, 1, 0},
        {"Third", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 3, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane->changes.clear();
        const int before = popup->GetValue();
        // The menu opens with nothing highlighted: the first Down reaches item 1.
        std::thread person = PopupMenuPerson(c.keys);
        // A click inside the control's frame pops the menu up.
        RECT r;
        popup->GetRect(&r);
        POINT p{r.left + 4, (r.top + r.bottom) / 2};
        ClientToScreen(pane->GetHWND(), &p);
        TestClick(p.x, p.y);
        // The menu runs its own loop inside the click; the person ends it.
        Pump();
        person.join();
        Pump();
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
        const int expected = c.cancelled ? before : c.value;
        EXPECT_EQ(popup->GetValue(), expected);
        EXPECT_EQ(PopupMenuCancelled, c.cancelled);
        EXPECT_EQ((int)pane->changes.size(), c.notices);
        // No item keeps a check mark once the menu is closed.
        for (int i = 1; i <= 3; ++i)
            EXPECT_FALSE(popup->GetMenu()->Item(i)->flags & 2) << i;
    }
    // The control follows the width of its text.
    popup->SetValue(2);
    const int metres = popup->GetFrame().right - popup->GetFrame().left;
    popup->SetValue(1);
    const int feet = popup->GetFrame().right - popup->GetFrame().left;
    EXPECT_GT(feet, metres);
    EXPECT_EQ(feet, narrow.right - narrow.left);
    RECT r;
    popup->GetRect(&r);
    EXPECT_EQ(popup->GetFrame().left, r.left - 16);
    EXPECT_EQ(popup->GetFrame().right, r.right + 16);
    EXPECT_EQ(popup->GetFrame().top, r.top - 1);
}

// ---------------------------------------------------------------------------------------------
// A pane's own scroll bars, by the arrows and the trough as a person clicks them.

TEST_F(ControlsTest, ScrollBarArrowsAndTroughMoveByTheirSteps)
{
    OpenDialog(1, 300, 200); // a vertical bar
    ShowDialog();
    ScrollBarControl* bar = pane->GetVScrollBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(pane->GetHScrollBar(), nullptr);
    pane->SetVScrollLine(10);
    pane->SetVScrollPage(50);
    EXPECT_EQ(bar->GetLine(), 10);
    EXPECT_EQ(bar->GetPage(), 50);
    int min, max;
    pane->GetVScrollRange(&min, &max);
    ASSERT_EQ(min, 0);
    ASSERT_GT(max, 200);
    RECT client;
    GetClientRect(pane->GetHWND(), &client);
    POINT top{client.right + 8, 6}, bottom{client.right + 8, client.bottom - 6};
    POINT trough{client.right + 8, client.bottom - 40};
    for (POINT* p : {&top, &bottom, &trough})
        ClientToScreen(pane->GetHWND(), p);
    // (where the person clicks, the position before) -> position after.
    const struct {
        const char* name;
        POINT at;
        int from, to;
    } cases[] = {
        {"UpArrowAtTheTopStays", top, 0, 0},
        {"DownArrowOneLine", bottom, 0, 10},
        {"UpArrow", top, 20, 10},
        {"DownArrowFromTen", bottom, 10, 20},
        {"TroughBelowThumbOnePage", trough, 10, 60},
        {"DownArrowAtTheBottomStays", bottom, max, max},
    };
    // Neighbouring cases click different places, so no two clicks make a double click.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pane->SetVScrollValue(c.from);
        pane->drawKinds.clear();
        TestClick(c.at.x, c.at.y);
        EXPECT_EQ(RunDialog(), 0);
        EXPECT_EQ(pane->GetVScrollValue(), c.to);
        // Even a step that cannot move redraws the pane for the scroll.
        EXPECT_NE(
            std::find(pane->drawKinds.begin(), pane->drawKinds.end(), 2), pane->drawKinds.end());
    }
    // Dragging the thumb follows it without redrawing until it is let go.
    pane->drawKinds.clear();
    SendMessageA(pane->GetHWND(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 120), 0);
    EXPECT_EQ(pane->GetVScrollValue(), 120);
    EXPECT_TRUE(pane->drawKinds.empty());
    SendMessageA(pane->GetHWND(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
    EXPECT_EQ(pane->drawKinds, (std::vector<int>{2}));
    SendMessageA(pane->GetHWND(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(pane->GetVScrollValue(), 0);
    SendMessageA(pane->GetHWND(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(pane->GetVScrollValue(), max);
    pane->drawKinds.clear();
    SendMessageA(pane->GetHWND(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(pane->GetVScrollValue(), max);
    EXPECT_TRUE(pane->drawKinds.empty());
    // No horizontal bar: nothing to set, nothing to read.
    pane->SetHScrollRange(0, 500);
    pane->SetHScrollValue(30);
    pane->GetHScrollRange(&min, &max);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(pane->GetHScrollValue(), 0);
}

// ---------------------------------------------------------------------------------------------
// The control list: order, tab stops, hits.

struct CountingControl : Control {
    std::vector<int>* log;
    int takes;
    int selects = 0;
    CountingControl(std::vector<int>* l, int id, int t) : log(l), takes(t) { SetId(id); }
    int Click(int, int, int) override
    {
        log->push_back(GetId());
        return takes;
    }
    int Track(int, int, int) override
    {
        log->push_back(100 + GetId());
        return takes;
    }
    void Select() override { ++selects; }
};

TEST(ControlList, ClicksGoInOrderUntilOneTakesIt)
{
    std::vector<int> log;
    ControlList list;
    auto* a = new CountingControl(&log, 1, 0);
    auto* b = new CountingControl(&log, 2, 1);
    auto* c = new CountingControl(&log, 3, 1);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.Add(b); // once only
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.MouseDown(5, 5, 0), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // Hover: only controls under the point are asked.
    RECT ra{0, 0, 10, 10}, rb{20, 0, 30, 10}, rc{0, 0, 40, 40};
    a->SetRect(&ra);
    b->SetRect(&rb);
    c->SetRect(&rc);
    log.clear();
    EXPECT_EQ(list.TrackAt(25, 5, 0), 1);
    EXPECT_EQ(log, (std::vector<int>{102}));
    log.clear();
    EXPECT_EQ(list.TrackAt(35, 35, 0), 1);
    EXPECT_EQ(log, (std::vector<int>{103}));
    log.clear();
    EXPECT_EQ(list.TrackAt(5, 5, 0), 1); // a refuses, c takes it
    EXPECT_EQ(log, (std::vector<int>{101, 103}));
    EXPECT_EQ(list.TrackAt(100, 100, 0), 0);
    list.Remove(b);
    list.Remove(b); // harmless
    EXPECT_EQ(list.GetCount(), 2);
    b->Destroy();
    log.clear();
    EXPECT_EQ(list.MouseDown(5, 5, 0), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
}

TEST(ControlList, FocusNextWrapsAndStartsAtTheFirst)
{
    std::vector<int> log;
    ControlList list;
    CountingControl* c[4];
    for (int i = 0; i < 4; ++i) {
        c[i] = new CountingControl(&log, i, 0);
        list.Add(c[i]);
    }
    EXPECT_EQ(list.FocusNext(c[0]), 0); // no tab stops: nothing
    list.AddTabStop(c[1]);
    list.AddTabStop(c[3]);
    list.AddTabStop(c[0]);
    // (from) -> the control selected
    const struct {
        int from; // -1: none
        int selected;
    } cases[] = {{1, 3}, {3, 0}, {0, 1}, {2, 1}, {-1, 1}};
    for (const auto& k : cases) {
        int before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = c[i]->selects;
        EXPECT_EQ(list.FocusNext(k.from >= 0 ? c[k.from] : nullptr), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c[i]->selects - before[i], i == k.selected ? 1 : 0) << k.from << " " << i;
    }
    list.RemoveTabStop(c[1]);
    list.RemoveTabStop(c[2]); // not a tab stop: nothing
    EXPECT_EQ(list.TabStopCount(), 2);
}

// Answers notifications of its own window (a stand-in handle) and counts what its peers hear.
struct NotifiedControl : Control {
    HWND mine;
    int peers = 0;
    int notified = 0;
    explicit NotifiedControl(HWND w) : mine(w) {}
    int Notify(HWND window, int) override
    {
        if (window != mine)
            return 0;
        ++notified;
        return 7;
    }
    void PeerNotified() override { ++peers; }
};

TEST(ControlList, OnlyTheFirstControlsNotificationReachesItsPeers)
{
    ControlList list;
    NotifiedControl* c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = new NotifiedControl((HWND)(intptr_t)(0x100 + i));
        list.Add(c[i]);
    }
    // (window notified) -> answer, and the peer counts of the three controls afterwards
    const struct {
        intptr_t window;
        int answer;
        int peers[3];
    } cases[] = {
        {0x100, 7, {0, 1, 1}},
        {0x101, 7, {0, 1, 1}},
        {0x102, 7, {0, 1, 1}},
        {0x999, 0, {0, 1, 1}},
        {0x100, 7, {0, 2, 2}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(list.Notify((HWND)k.window, 0), k.answer) << k.window;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c[i]->peers, k.peers[i]) << k.window << " " << i;
    }
    EXPECT_EQ(c[0]->notified, 2);
    EXPECT_EQ(c[1]->notified, 1);
    EXPECT_EQ(list.FindWithStyle(1), nullptr); // none has a window style
}

TEST_F(ControlsTest, ControlsAddedToAShownPaneGetTheirWindowsAtOnce)
{
    OpenDialog();
    auto* before = Add(new PushButton(), RECT{20, 20, 120, 44}, 1);
    EXPECT_EQ(before->GetOwner(), pane); // the pane is attached already
    ShowDialog();
    auto* late = Add(new CheckBox(), RECT{20, 60, 120, 84}, 2);
    ASSERT_TRUE(late->GetWindow());
    EXPECT_EQ(GetParent(late->GetWindow()), pane->GetHWND());
    late->SetValue(1);
    EXPECT_EQ(SendMessageA(late->GetWindow(), BM_GETCHECK, 0, 0), 1);
    late->SetEnabled(0);
    EXPECT_FALSE(IsWindowEnabled(late->GetWindow()));
    EXPECT_EQ(late->IsEnabled(), 0);
    late->SetVisible(0);
    EXPECT_FALSE(IsWindowVisible(late->GetWindow()));
    RECT moved{30, 90, 150, 110};
    late->SetRect(&moved);
    RECT w;
    GetWindowRect(late->GetWindow(), &w);
    MapWindowPoints(nullptr, pane->GetHWND(), (POINT*)&w, 2);
    EXPECT_EQ(w.left, 30);
    EXPECT_EQ(w.top, 90);
    // Detaching the pane takes the windows away; the controls keep their state.
    HWND old = late->GetWindow();
    dialog->RemovePane(pane);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(late->GetWindow(), nullptr);
    EXPECT_EQ(late->GetValue(), 1);
    dialog->AddPane(pane);
    ASSERT_TRUE(late->GetWindow());
    EXPECT_EQ(SendMessageA(late->GetWindow(), BM_GETCHECK, 0, 0), 1);
    pane->RemoveControl(late);
    EXPECT_EQ(late->GetWindow(), nullptr);
    late->Destroy();
}

// ---------------------------------------------------------------------------------------------
// The pane as the drawing port.

TEST_F(ControlsTest, APaneIsTheDrawingPortOnlyWhileItDraws)
{
    OpenDialog();
    ShowDialog();
    EXPECT_EQ(pane->GetKind(), kPortPane);
    EXPECT_EQ(GetFocusedPane(), nullptr);
    pane->Refresh(kDrawWhole);
    EXPECT_TRUE(pane->focusedWhileDrawing);
    EXPECT_EQ(GetFocusedPane(), nullptr);
    EXPECT_EQ(GetCurrentDC(), nullptr);
    // Focusing another pane ends the first one's drawing.
    auto* other = new ControlPane();
    dialog->AddPane(other);
    pane->Focus();
    EXPECT_EQ(GetFocusedPane(), pane);
    EXPECT_TRUE(GetCurrentDC());
    other->Focus();
    EXPECT_EQ(GetFocusedPane(), other);
    pane->Unfocus(); // not the focused one: nothing
    EXPECT_EQ(GetFocusedPane(), other);
    other->Unfocus();
    EXPECT_EQ(GetFocusedPane(), nullptr);
    EXPECT_EQ(GetCurrentDC(), nullptr);
    SetFocusedPane(pane);
    EXPECT_EQ(GetFocusedPane(), pane);
    SetFocusedPane(nullptr);
    // A hidden window's pane draws nothing.
    ShowWindow(dialog->GetHWND(), SW_HIDE);
    pane->drawKinds.clear();
    pane->Refresh(kDrawWhole);
    EXPECT_TRUE(pane->drawKinds.empty());
    ShowWindow(dialog->GetHWND(), SW_SHOW);
}

TEST_F(ControlsTest, FocusEditControlSelectsItsText)
{
    OpenDialog();
    auto* edit = Add(new EditControl(), RECT{20, 20, 200, 44}, 1);
    edit->SetText("Cellar");
    ShowDialog();
    pane->FocusEditControl(nullptr); // nothing to do
    pane->FocusEditControl(edit);
    DWORD from = 1, to = 0;
    SendMessageA(edit->GetWindow(), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 6u);
    EXPECT_EQ(GetFocus(), edit->GetWindow());
    // Typing replaces the selected text.
    TestTypeText("Attic");
    EXPECT_EQ(RunDialog(), 0);
    EXPECT_EQ(WindowText(edit->GetWindow()), "Attic");
}

} // namespace

// A palette hands the activation back to the document after one of its controls is used,
// but not while a drop-down list under the pointer is still open.
TEST_F(ControlsTest, APaletteKeepsTheActivationWhileItsDropDownListIsOpen)
{
    OpenDialog();
    CloseDialog();
    dialog = new Window();
    RECT r{200, 120, 520, 320};
    dialog->Create(&r, "Palette", 0, 0, 2000, 2000, 0, 0, kWindowCaption | kWindowFloating, 2);
    pane = new ControlPane();
    dialog->AddPane(pane);
    auto* combo = Add(new ComboControl(), RECT{20, 20, 200, 140}, 95);
    ShowDialog();
    const HWND palette = dialog->GetHWND();
    ASSERT_NE(GetFrameHWND(), nullptr);
    const POINT over = CentreOf(palette);
    TestMouseMove(over.x, over.y);
    Pump();
    const struct {
        const char* name;
        BOOL open;
        HWND active;
    } cases[] = {
        {"list open", TRUE, palette},
        {"list closed", FALSE, GetFrameHWND()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetActiveWindow(palette);
        SendMessageA(combo->GetWindow(), CB_SHOWDROPDOWN, c.open, 0);
        ASSERT_EQ(SendMessageA(combo->GetWindow(), CB_GETDROPPEDSTATE, 0, 0) != 0, c.open != 0);
        TestMouseMove(over.x, over.y);
        PostMessageA(palette, kWindoidHandBack, 0, 0);
        Pump();
        EXPECT_EQ(GetActiveWindow(), c.active);
        SendMessageA(combo->GetWindow(), CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
    }
}
