// Menus and accelerators: the menu objects, menus from the resource compiler, the menu bar
// driven with the mouse and the keyboard, pop-up menus and accelerator tables.
#include "fixtures/resource.h"
#include "ui_helpers.h"

namespace {

const UINT kAbout = 57664, kExit = 57665, kCopy = 57634, kCut = 57635, kRefresh = 32805;

class Menus : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_MAIN));
        ASSERT_NE(menu, nullptr);
        frame = CreateWindowExA(0, "Recorder", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
            400, 300, nullptr, menu, nullptr, nullptr);
        Pump();
        Recorder::Get().Clear();
        POINT o{0, 0};
        ClientToScreen(frame, &o);
        clientTop = o.y;
        barLeft = o.x;
        barTop = o.y - GetSystemMetrics(SM_CYMENU);
    }
    // The first item of the pop-up that drops from the bar's first item.
    POINT FirstPopupItem() const { return POINT{barLeft + 30, clientTop + 3 + 8}; }
    std::vector<UINT> Seq(std::initializer_list<UINT> which)
    {
        std::vector<UINT> out;
        for (auto& [h, m] : Recorder::Get().Only(which))
            if (h == frame)
                out.push_back(m);
        return out;
    }
    HMENU menu = nullptr;
    HWND frame = nullptr;
    int clientTop = 0, barLeft = 0, barTop = 0;
};

TEST_F(Menus, MenuObjectsKeepItemsAndState)
{
    HMENU bar = CreateMenu(), pop = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 10, "&One"));
    ASSERT_TRUE(AppendMenuA(pop, MF_STRING | MF_CHECKED, 11, "&Two"));
    ASSERT_TRUE(InsertMenuA(pop, 11, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, (UINT_PTR)pop, "&Edit"));
    EXPECT_EQ(GetMenuItemCount(pop), 3);
    EXPECT_EQ(GetMenuItemID(pop, 2), 11u);
    EXPECT_EQ(GetMenuItemID(bar, 0), (UINT)-1); // a pop-up has no command
    EXPECT_EQ(GetSubMenu(bar, 0), pop);
    EXPECT_EQ(GetMenuState(bar, 11, MF_BYCOMMAND), (UINT)MF_CHECKED); // found in the pop-up
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 3u); // its item count
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_UNCHECKED), (DWORD)MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(pop, 10, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(pop, 10, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    char buf[8];
    EXPECT_EQ(GetMenuStringA(pop, 11, buf, sizeof buf, MF_BYCOMMAND), 4);
    EXPECT_STREQ(buf, "&Two");
    ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 12, "&Three"));
    EXPECT_TRUE(CheckMenuRadioItem(pop, 10, 12, 12, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(pop, 11, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(pop, 12, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK),
        (UINT)(MF_CHECKED | MFT_RADIOCHECK));
    EXPECT_TRUE(ModifyMenuA(pop, 0, MF_BYPOSITION | MF_STRING, 20, "&Renamed"));
    EXPECT_EQ(GetMenuItemID(pop, 0), 20u);
    // Asks about what is not there fail as Win32 fails.
    EXPECT_EQ(CheckMenuItem(pop, 999, MF_CHECKED), (DWORD)-1);
    EXPECT_EQ(GetMenuState(pop, 9, MF_BYPOSITION), (UINT)-1);
    EXPECT_EQ(GetSubMenu(bar, 5), nullptr);
    EXPECT_FALSE(DeleteMenu(pop, 999, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount((HMENU)0x1234), -1);
    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 0x4321, "bad pop-up"));
    // Destroying a menu takes its pop-ups with it.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(pop));
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST_F(Menus, LoadedMenuMirrorsTheScript)
{
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    char buf[32];
    GetMenuStringA(menu, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&File");
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), (UINT)ID_FILE_OPEN_TEST);
    GetMenuStringA(file, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&Open\tEnter");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(file, kExit, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuItemID(menu, 1), kAbout);
    EXPECT_EQ(GetMenu(frame), menu);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(4242)), nullptr);
}

TEST_F(Menus, MenuBarTakesRoomAndAnswersHitTests)
{
    RECT withMenu;
    GetClientRect(frame, &withMenu);
    EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0, MAKELPARAM(barLeft + 5, barTop + 5)), HTMENU);
    SetMenu(frame, nullptr);
    RECT without;
    GetClientRect(frame, &without);
    EXPECT_EQ(without.bottom - withMenu.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_TRUE(IsMenu(menu)); // SetMenu does not destroy the old menu
    SetMenu(frame, menu);
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(menu)); // the window's menu goes with it
}

TEST_F(Menus, ClickingTheBarThenAnItemPostsItsCommand)
{
    TestClick(barLeft + 10, barTop + 9);
    POINT item = FirstPopupItem();
    TestClick(item.x, item.y);
    Pump();
    auto seq = Seq({WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    EXPECT_EQ(seq,
        (std::vector<UINT>{
            WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
    auto cmd = Recorder::Get().Of(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(cmd[0].wParam, (WPARAM)ID_FILE_OPEN_TEST);
    auto init = Recorder::Get().Of(WM_INITMENUPOPUP);
    EXPECT_EQ((HMENU)init[0].wParam, GetSubMenu(menu, 0));
    auto sel = Recorder::Get().Of(WM_MENUSELECT);
    ASSERT_GE(sel.size(), 3u);
    EXPECT_EQ(LOWORD(sel[0].wParam), 0); // the pop-up's position on the bar
    EXPECT_TRUE(HIWORD(sel[0].wParam) & MF_POPUP);
    EXPECT_EQ(LOWORD(sel[1].wParam), ID_FILE_OPEN_TEST);
    EXPECT_EQ(HIWORD(sel.back().wParam), 0xFFFF); // the menu closed
    EXPECT_EQ(sel.back().lParam, 0);
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Esc on a pop-up opened with the mouse leaves the menu; a bar left selected by the keyboard
// hands the press that leaves it to the window under the pointer. Neither swallows what follows.
TEST_F(Menus, AfterEscTheNextClickAndKeyReachTheWindow)
{
    const POINT inside = Middle(frame);
    struct Entry {
        const char* how;
        bool mouse;
    };
    for (const Entry& e : {Entry{"mouse", true}, Entry{"keyboard", false}}) {
        SCOPED_TRACE(e.how);
        Recorder::Get().Clear();
        if (e.mouse) {
            TestClick(barLeft + 10, barTop + 9);
        } else {
            TestKeyDown(VK_MENU);
            TestKeyPress('F');
            TestKeyUp(VK_MENU);
        }
        // The menu's loop runs inside the pump: everything is queued first.
        TestKeyPress(VK_ESCAPE);
        TestClick(inside.x, inside.y);
        TestKeyPress('Q');
        Pump();
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
        EXPECT_EQ(Seq({WM_INITMENUPOPUP}).size(), 1u);
        EXPECT_EQ(Seq({WM_EXITMENULOOP}).size(), 1u);
        EXPECT_EQ(Seq({WM_LBUTTONDOWN}).size(), 1u);
        EXPECT_EQ(Seq({WM_LBUTTONUP}).size(), 1u);
        auto keys = Recorder::Get().Of(WM_KEYDOWN);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].wParam, (WPARAM)'Q');
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(Menus, KeyboardWalksTheBarWithAltMnemonicsAndArrows)
{
    // Alt+F opens File with its first item chosen; Enter carries it out.
    TestKeyDown(VK_MENU);
    TestKeyPress('F');
    TestKeyUp(VK_MENU);
    TestKeyPress(VK_RETURN);
    Pump();
    auto cmd = Recorder::Get().Of(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(cmd[0].wParam, (WPARAM)ID_FILE_OPEN_TEST);
    // Down passes the separator to the grayed Exit, which Enter does not carry out; two Escapes
    // leave the pop-up, then the bar.
    Recorder::Get().Clear();
    TestKeyDown(VK_MENU);
    TestKeyPress('F');
    TestKeyUp(VK_MENU);
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_RETURN);
    TestKeyPress(VK_ESCAPE);
    TestKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(Recorder::Get().Of(WM_COMMAND).empty());
    auto sel = Recorder::Get().Of(WM_MENUSELECT);
    ASSERT_GE(sel.size(), 3u);
    EXPECT_EQ(LOWORD(sel[2].wParam), kExit);
    EXPECT_TRUE(HIWORD(sel[2].wParam) & MF_GRAYED);
    EXPECT_EQ(Seq({WM_EXITMENULOOP}).size(), 1u);
    // Alt alone enters the bar; Right moves to Help, Enter carries it out.
    Recorder::Get().Clear();
    TestKeyPress(VK_MENU);
    TestKeyPress(VK_RIGHT);
    TestKeyPress(VK_RETURN);
    Pump();
    cmd = Recorder::Get().Of(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(LOWORD(cmd[0].wParam), kAbout);
}

TEST_F(Menus, TrackPopupMenuReturnsTheChosenCommand)
{
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 501, "&First");
    AppendMenuA(pop, MF_STRING | MF_GRAYED, 502, "&Second");
    AppendMenuA(pop, MF_STRING, 503, "&Third");
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 503);
    EXPECT_TRUE(Recorder::Get().Of(WM_COMMAND).empty());
    EXPECT_EQ(
        Seq({WM_INITMENU, WM_INITMENUPOPUP}), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
    // Escape chooses nothing.
    TestKeyPress(VK_ESCAPE);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 0);
    // A mnemonic picks at once; without TPM_RETURNCMD the owner gets the command posted.
    Recorder::Get().Clear();
    TestKeyPress('F');
    EXPECT_TRUE(TrackPopupMenu(pop, 0, 100, 100, 0, frame, nullptr));
    Pump();
    auto cmd = Recorder::Get().Of(WM_COMMAND);
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(cmd[0].wParam, 501u);
    // A click on an item, placed right-aligned at the point.
    Recorder::Get().Clear();
    POINT o = At(frame, 300, 50);
    TestClick(o.x - 20, o.y + 3 + 17 * 2 + 8);
    EXPECT_EQ(
        TrackPopupMenu(pop, TPM_RETURNCMD | TPM_RIGHTALIGN, o.x, o.y, 0, frame, nullptr), 503);
    EXPECT_FALSE(TrackPopupMenu((HMENU)0x999, 0, 0, 0, 0, frame, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(TrackPopupMenu(pop, 0, 0, 0, 0, (HWND)0x999, nullptr));
    DestroyMenu(pop);
}

TEST_F(Menus, NestedPopupsOpenToTheRightAndCloseToTheLeft)
{
    HMENU pop = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 611, "&Inner");
    AppendMenuA(sub, MF_STRING, 612, "I&nner two");
    AppendMenuA(pop, MF_POPUP, (UINT_PTR)sub, "&More");
    AppendMenuA(pop, MF_STRING, 601, "&Last");
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_RIGHT); // opens More with its first item chosen
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_LEFT); // back to More
    TestKeyPress(VK_RIGHT);
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 50, 50, 0, frame, nullptr), 612);
    auto init = Recorder::Get().Of(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 3u);
    EXPECT_EQ((HMENU)init[1].wParam, sub);
    EXPECT_EQ(LOWORD(init[1].lParam), 0); // its position in the parent
    DestroyMenu(pop);
}

TEST_F(Menus, RightClickAsksTheParentForAContextMenu)
{
    HWND child = Child(frame, 5, 10, 10, 100, 60);
    Pump();
    Recorder::Get().Clear();
    POINT p = At(child, 20, 30);
    TestClick(p.x, p.y, 1);
    Pump();
    auto asks = Recorder::Get().Of(WM_CONTEXTMENU);
    ASSERT_EQ(asks.size(), 2u); // the child, then its parent
    EXPECT_EQ(asks[0].hwnd, child);
    EXPECT_EQ(asks[1].hwnd, frame);
    EXPECT_EQ((HWND)asks[1].wParam, child);
    EXPECT_EQ(GET_X_LPARAM(asks[1].lParam), p.x);
    EXPECT_EQ(GET_Y_LPARAM(asks[1].lParam), p.y);
}

TEST_F(Menus, SystemMenuOpensWithAltSpaceAndSendsSystemCommands)
{
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    TestKeyDown(VK_MENU);
    TestKeyPress(VK_SPACE);
    TestKeyUp(VK_MENU);
    TestKeyPress('N'); // Mi&nimize
    Pump();
    auto sc = Recorder::Get().Of(WM_SYSCOMMAND);
    ASSERT_FALSE(sc.empty());
    EXPECT_EQ(sc.back().wParam & 0xFFF0, (WPARAM)SC_MINIMIZE);
    EXPECT_TRUE(IsIconic(frame));
    auto init = Recorder::Get().Of(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(HIWORD(init[0].lParam), 1); // the system menu says so
    // A program's own item in the system menu comes back as WM_SYSCOMMAND with its id.
    ShowWindow(frame, SW_RESTORE);
    AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sys, MF_STRING, 0x10, "&About...");
    Pump();
    Recorder::Get().Clear();
    TestKeyDown(VK_MENU);
    TestKeyPress(VK_SPACE);
    TestKeyUp(VK_MENU);
    TestKeyPress('A');
    Pump();
    sc = Recorder::Get().Of(WM_SYSCOMMAND);
    ASSERT_FALSE(sc.empty());
    EXPECT_EQ(sc.back().wParam, 0x10u);
}

TEST_F(Menus, AcceleratorsFromTheScriptSendCommands)
{
    HACCEL acc = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(IDR_MAIN));
    ASSERT_NE(acc, nullptr);
    ACCEL entries[8];
    ASSERT_EQ(CopyAcceleratorTableA(acc, entries, 8), 3);
    auto run = [&](std::function<void()> input) {
        Recorder::Get().Clear();
        input();
        MSG m;
        for (int i = 0; i < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++)
            if (!TranslateAcceleratorA(frame, acc, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        std::vector<std::pair<UINT, UINT>> out;
        for (auto& r : Recorder::Get().Of(WM_COMMAND))
            out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
        return out;
    };
    using Cmds = std::vector<std::pair<UINT, UINT>>;
    EXPECT_EQ(run([] { TestKeyPress(VK_F1 + 4); }), (Cmds{{kRefresh, 1}}));
    EXPECT_EQ(run([] {
        TestKeyDown(VK_SHIFT);
        TestKeyPress(VK_F1 + 4);
        TestKeyUp(VK_SHIFT);
    }),
        Cmds{}); // the modifiers must match
    EXPECT_EQ(run([] {
        TestKeyDown(VK_CONTROL);
        TestKeyPress('X');
        TestKeyUp(VK_CONTROL);
    }),
        (Cmds{{kCut, 1}}));
    EXPECT_EQ(run([] {
        TestKeyDown(VK_CONTROL);
        TestKeyPress('C'); // "^C" is the character Ctrl+C types
        TestKeyUp(VK_CONTROL);
    }),
        (Cmds{{kCopy, 1}}));
    // A command whose menu item is grayed is not carried out.
    ACCEL exitKey{FVIRTKEY | FCONTROL, 'Q', (WORD)kExit};
    HACCEL made = CreateAcceleratorTableA(&exitKey, 1);
    std::swap(acc, made);
    EXPECT_EQ(run([] {
        TestKeyDown(VK_CONTROL);
        TestKeyPress('Q');
        TestKeyUp(VK_CONTROL);
    }),
        Cmds{});
    EXPECT_EQ(Recorder::Get().Of(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    EXPECT_TRUE(DestroyAcceleratorTable(made));
    MSG m{frame, WM_KEYDOWN, 'Q', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(frame, acc, &m), 0);
    EXPECT_EQ(CreateAcceleratorTableA(nullptr, 3), nullptr);
}

} // namespace

// While a menu waits for input its owner hears WM_ENTERIDLE (MSGF_MENU, the pop-up window).
TEST_F(Menus, OwnerHearsWhenTheMenuWaits)
{
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 501, "&First");
    AppendMenuA(pop, MF_STRING, 502, "&Second");
    int idles = 0;
    std::vector<HWND> shown;
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        shown.push_back((HWND)lParam);
        if (++idles == 1)
            TestKeyPress(VK_DOWN);
        else
            TestKeyPress(VK_RETURN);
        return (LRESULT)0;
    });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 501);
    auto idle = Recorder::Get().Of(WM_ENTERIDLE);
    ASSERT_GE(idle.size(), 2u);
    for (size_t i = 0; i < idle.size(); i++) {
        EXPECT_EQ(idle[i].hwnd, frame);
        EXPECT_EQ(idle[i].wParam, (WPARAM)MSGF_MENU);
        EXPECT_FALSE(IsWindow(shown[i])); // the pop-up window, gone with the menu
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0], nullptr);
    // EndMenu from the idle message closes it.
    Recorder::Get().Clear();
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM, bool*) {
        EndMenu();
        return (LRESULT)0;
    });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 0);
    EXPECT_EQ(Recorder::Get().Of(WM_ENTERIDLE).size(), 1u);
    DestroyMenu(pop);
}

// Owner-drawn items: the owner sizes them in WM_MEASUREITEM and draws them in WM_DRAWITEM
// (ODT_MENU, the menu as hwndItem, the item's value), selected or not.
TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    HMENU pop = CreatePopupMenu();
    for (int i = 0; i < 3; i++)
        AppendMenuA(
            pop, MF_OWNERDRAW | (i == 2 ? MF_GRAYED : 0), 601 + i, (LPCSTR)(uintptr_t)(0x100 + i));
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    const COLORREF plain = RGB(0, 160, 0), picked = RGB(200, 0, 0);
    Recorder::Get().On(WM_MEASUREITEM, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        auto* mi = (MEASUREITEMSTRUCT*)lParam;
        measured.push_back(*mi);
        mi->itemWidth = 80;
        mi->itemHeight = 20 + 4 * (mi->itemID - 601);
        return (LRESULT)TRUE;
    });
    Recorder::Get().On(WM_DRAWITEM, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        auto* di = (DRAWITEMSTRUCT*)lParam;
        drawn.push_back(*di);
        HBRUSH b = CreateSolidBrush((di->itemState & ODS_SELECTED) ? picked : plain);
        FillRect(di->hDC, &di->rcItem, b);
        DeleteObject(b);
        return (LRESULT)TRUE;
    });
    int idles = 0;
    std::vector<uint32_t> firstItem;
    RECT popup{};
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        GetWindowRect((HWND)lParam, &popup);
        TestImage img;
        TestCaptureDesktop(&img);
        firstItem.push_back(img.At(popup.left + 3 + 40, popup.top + 3 + 10));
        if (++idles == 1)
            TestKeyPress(VK_DOWN);
        else
            TestKeyPress(VK_RETURN);
        return (LRESULT)0;
    });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 601);
    ASSERT_EQ(measured.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(measured[i].CtlType, (UINT)ODT_MENU);
        EXPECT_EQ(measured[i].itemID, (UINT)(601 + i));
        EXPECT_EQ(measured[i].itemData, (ULONG_PTR)(0x100 + i));
    }
    // The pop-up holds the measured items between its 3-pixel borders.
    EXPECT_EQ(popup.bottom - popup.top, 3 + 20 + 24 + 28 + 3);
    EXPECT_EQ(popup.right - popup.left, 3 + 80 + 3);
    ASSERT_GE(drawn.size(), 6u);
    int top = 3;
    for (int i = 0; i < 3; i++) {
        const DRAWITEMSTRUCT& d = drawn[(size_t)i];
        EXPECT_EQ(d.CtlType, (UINT)ODT_MENU);
        EXPECT_EQ(d.itemID, (UINT)(601 + i));
        EXPECT_EQ(d.hwndItem, (HWND)pop);
        EXPECT_EQ(d.itemData, (ULONG_PTR)(0x100 + i));
        EXPECT_EQ(d.itemAction, (UINT)ODA_DRAWENTIRE);
        EXPECT_EQ(d.rcItem.top, top);
        EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 20 + 4 * i);
        EXPECT_EQ(d.rcItem.left, 3);
        EXPECT_EQ(d.rcItem.right, 3 + 80);
        EXPECT_EQ(d.itemState, i == 2 ? (UINT)ODS_GRAYED : 0u);
        top += 20 + 4 * i;
    }
    bool sawSelected = false;
    for (auto& d : drawn)
        sawSelected |= d.itemID == 601 && (d.itemState & ODS_SELECTED);
    EXPECT_TRUE(sawSelected);
    ASSERT_EQ(firstItem.size(), 2u);
    EXPECT_EQ(firstItem[0], 0x00A000u); // drawn plain, then selected
    EXPECT_EQ(firstItem[1], 0xC80000u);
    DestroyMenu(pop);
}

// Keys that match no mnemonic go to the owner as WM_MENUCHAR; its answer ignores the key,
// closes the menu, selects an item or carries it out.
TEST_F(Menus, UnmatchedKeysAskTheOwnerWhatToDo)
{
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 701, "&Alpha");
    AppendMenuA(pop, MF_OWNERDRAW, 702, nullptr);
    AppendMenuA(pop, MF_STRING, 703, "Gamma");
    struct Case {
        WORD answer;
        WORD index;
        UINT result;
        int idles; // waits before the menu ended
    } cases[] = {
        {MNC_IGNORE, 0, 0, 2}, // still open: the next wait presses Escape
        {MNC_CLOSE, 0, 0, 1}, {MNC_SELECT, 2, 703, 2}, // selected only: the next wait presses Enter
        {MNC_EXECUTE, 1, 702, 1}, {MNC_EXECUTE, 9, 0, 2}, // no such item: ignored
    };
    Recorder::Get().On(WM_MEASUREITEM, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        ((MEASUREITEMSTRUCT*)lParam)->itemHeight = 18;
        ((MEASUREITEMSTRUCT*)lParam)->itemWidth = 50;
        return (LRESULT)TRUE;
    });
    for (const Case& k : cases) {
        int idles = 0;
        std::vector<Rec> asked;
        Recorder::Get().On(WM_MENUCHAR, [&](HWND h, WPARAM wParam, LPARAM lParam, bool*) {
            asked.push_back(Rec{h, WM_MENUCHAR, wParam, lParam});
            return (LRESULT)MAKELONG(k.index, k.answer);
        });
        Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM, bool*) {
            idles++;
            if (idles == 1)
                TestTypeText("z");
            else
                TestKeyPress(k.answer == MNC_SELECT ? VK_RETURN : VK_ESCAPE);
            return (LRESULT)0;
        });
        EXPECT_EQ((UINT)TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), k.result)
            << "answer " << k.answer;
        EXPECT_EQ(idles, k.idles) << "answer " << k.answer;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].hwnd, frame);
        EXPECT_EQ(asked[0].wParam, MAKEWPARAM('z', MF_POPUP));
        EXPECT_EQ((HMENU)asked[0].lParam, pop);
    }
    // A key that matches a mnemonic never asks.
    int asked = 0;
    Recorder::Get().On(WM_MENUCHAR, [&](HWND, WPARAM, LPARAM, bool*) {
        asked++;
        return (LRESULT)0;
    });
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM, bool*) {
        TestTypeText("a");
        return (LRESULT)0;
    });
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 701);
    EXPECT_EQ(asked, 0);
    DestroyMenu(pop);
}

// MF_MENUBREAK and MF_MENUBARBREAK start new columns (the latter with a line before it); the
// arrows left and right move between them.
TEST_F(Menus, BreaksMakeColumnsThatTheArrowsCross)
{
    HMENU pop = CreatePopupMenu();
    AppendMenuA(pop, MF_STRING, 801, "Item1");
    AppendMenuA(pop, MF_STRING, 802, "Item2");
    AppendMenuA(pop, MF_STRING | MF_MENUBREAK, 803, "Item3");
    AppendMenuA(pop, MF_STRING, 804, "Item4");
    AppendMenuA(pop, MF_STRING | MF_MENUBARBREAK, 805, "Item5");
    HMENU tall = CreatePopupMenu();
    AppendMenuA(tall, MF_STRING, 901, "Item1");
    AppendMenuA(tall, MF_STRING, 902, "Item2");
    // The keys pressed at each wait, and what the pop-up looked like.
    std::vector<int> keys;
    size_t next = 0;
    RECT shown{};
    TestImage seen;
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        GetWindowRect((HWND)lParam, &shown);
        TestCaptureDesktop(&seen);
        if (next < keys.size())
            TestKeyPress(keys[next++]);
        else
            TestKeyPress(VK_ESCAPE);
        return (LRESULT)0;
    });
    keys = {VK_ESCAPE};
    next = 0;
    TrackPopupMenu(tall, TPM_RETURNCMD, 100, 100, 0, frame, nullptr);
    RECT one = shown;
    // Down picks Item1; Right goes to Item3 beside it, Down to Item4, Right to Item5.
    keys = {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_RETURN};
    next = 0;
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 805);
    EXPECT_EQ(shown.bottom - shown.top, one.bottom - one.top); // two rows high
    int columnW = one.right - one.left - 6;
    EXPECT_EQ(shown.right - shown.left, 3 + 3 * columnW + 4 + 3);
    // The line before the third column: shadow then highlight, down the pop-up.
    int lineX = shown.left + 3 + 2 * columnW + 1;
    int mid = (shown.top + shown.bottom) / 2;
    EXPECT_EQ(seen.At(lineX, mid), 0x808080u);
    EXPECT_EQ(seen.At(lineX + 1, mid), 0xFFFFFFu);
    EXPECT_NE(seen.At(lineX - columnW, mid), 0x808080u); // no line before the second column
    // Left from Item5 comes back to Item3, the item level with it.
    keys = {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_RETURN};
    next = 0;
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 100, 100, 0, frame, nullptr), 803);
    DestroyMenu(pop);
    DestroyMenu(tall);
}
