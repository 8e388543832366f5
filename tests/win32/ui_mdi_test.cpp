// MDI: the client creates, activates, maximises and arranges children; the frame's Window menu
// lists them; a maximised child's controls join the frame's menu bar.
#include "ui_helpers.h"

namespace {

HWND theClient = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcA(hwnd, theClient, msg, wParam, lParam);
}

std::vector<std::pair<HWND, LPARAM>> activations;
LRESULT CALLBACK WatchedChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MDIACTIVATE)
        activations.emplace_back(hwnd, lParam);
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

class Mdi : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = FrameProc;
            wc.lpszClassName = "TestFrame";
            RegisterClassA(&wc);
            wc.lpfnWndProc = WatchedChildProc;
            wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
            wc.lpszClassName = "TestDoc";
            RegisterClassA(&wc);
            wc.style = CS_DBLCLKS;
            wc.lpszClassName = "TestDocDoubleClicks";
            RegisterClassA(&wc);
            registered = true;
        }
        activations.clear();
        menu = CreateMenu();
        file = CreatePopupMenu();
        window = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 1, "&New");
        AppendMenuA(window, MF_STRING, 2, "&Cascade");
        AppendMenuA(menu, MF_POPUP, (UINT_PTR)file, "&File");
        AppendMenuA(menu, MF_POPUP, (UINT_PTR)window, "&Window");
        frame = CreateWindowExA(0, "TestFrame", "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
            640, 480, nullptr, menu, nullptr, nullptr);
        CLIENTCREATESTRUCT ccs{window, 100};
        RECT rc;
        GetClientRect(frame, &rc);
        theClient = client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom, frame, nullptr,
            nullptr, &ccs);
        Pump();
    }
    void TearDown() override
    {
        UserTest::TearDown();
        theClient = nullptr;
    }
    HWND NewDoc(const char* title, const char* cls = "TestDoc")
    {
        MDICREATESTRUCTA mcs{
            cls, title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
        HWND h = (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
        Pump();
        return h;
    }
    std::vector<std::string> WindowList()
    {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(window); i++) {
            char buf[64] = "";
            GetMenuStringA(window, (UINT)i, buf, sizeof buf, MF_BYPOSITION);
            UINT st = GetMenuState(window, (UINT)i, MF_BYPOSITION);
            out.push_back(
                (st & MF_SEPARATOR) ? "-" : std::string(buf) + ((st & MF_CHECKED) ? "*" : ""));
        }
        return out;
    }
    HMENU menu, file, window;
    HWND frame = nullptr, client = nullptr;
};

TEST_F(Mdi, CreatingChildrenActivatesEachAndListsThem)
{
    ASSERT_NE(client, nullptr);
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD, WS_EX_MDICHILD);
    EXPECT_EQ(GetDlgCtrlID(a), 100);
    EXPECT_EQ(GetDlgCtrlID(b), 101);
    // Alpha is activated, then handed over to Beta: the one losing it hears first.
    std::vector<std::pair<HWND, LPARAM>> want{{a, (LPARAM)a}, {a, (LPARAM)b}, {b, (LPARAM)b}};
    EXPECT_EQ(activations, want);
    BOOL maxed = TRUE;
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, (LPARAM)&maxed), b);
    EXPECT_FALSE(maxed);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade", "-", "&1 Alpha", "&2 Beta*"}));
    // Choosing a child from the Window menu activates it through DefFrameProc.
    SendMessageA(frame, WM_COMMAND, 100, 0);
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), a);
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade", "-", "&1 Alpha*", "&2 Beta"}));
    // Ctrl+F6 moves to the next child.
    TestKeyDown(VK_CONTROL);
    TestKeyPress(VK_F1 + 5);
    TestKeyUp(VK_CONTROL);
    MSG m;
    for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++)
        if (!TranslateMDISysAccel(client, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), b);
}

TEST_F(Mdi, ClickingAChildActivatesIt)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // A point of Alpha's client area that Beta does not cover.
    POINT p{ra.left + 10, ra.bottom - 8};
    ASSERT_FALSE(PtInRect(&rb, p));
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), a);
    EXPECT_EQ(GetWindow(client, GW_CHILD), a);
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(Mdi, MaximisedChildMergesIntoTheFrameMenu)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    int before = GetMenuItemCount(menu);
    SendMessageA(client, WM_MDIMAXIMIZE, (WPARAM)b, 0);
    Pump();
    BOOL maxed = FALSE;
    SendMessageA(client, WM_MDIGETACTIVE, 0, (LPARAM)&maxed);
    EXPECT_TRUE(maxed);
    EXPECT_EQ(GetMenuItemCount(menu), before + 4);
    EXPECT_EQ(GetSubMenu(menu, 0), GetSystemMenu(b, FALSE));
    EXPECT_EQ(Text(frame), "Editor - [Beta]");
    RECT cc, bc;
    GetClientRect(client, &cc);
    GetClientRect(b, &bc);
    EXPECT_EQ(bc.right, cc.right);
    EXPECT_EQ(bc.bottom, cc.bottom);
    POINT o{0, 0}, co{0, 0};
    ClientToScreen(b, &o);
    ClientToScreen(client, &co);
    EXPECT_EQ(o.x, co.x); // the caption sits out of sight above the client
    EXPECT_EQ(o.y, co.y);
    // Activating another child keeps the maximised state with it.
    SendMessageA(client, WM_MDIACTIVATE, (WPARAM)a, 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(GetMenuItemCount(menu), before + 4);
    EXPECT_EQ(Text(frame), "Editor - [Alpha]");
    // The restore glyph on the bar sends the child SC_RESTORE.
    int restore = -1;
    for (int i = 0; i < GetMenuItemCount(menu); i++)
        if (GetMenuItemID(menu, i) == SC_RESTORE)
            restore = i;
    ASSERT_GE(restore, 0);
    SendMessageA(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(GetMenuItemCount(menu), before);
    EXPECT_EQ(Text(frame), "Editor");
}

TEST_F(Mdi, ClosingAChildActivatesAnotherAndTrimsTheList)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    HWND c = NewDoc("Gamma");
    SendMessageA(b, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(b));
    HWND now = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0);
    EXPECT_TRUE(now == a || now == c);
    EXPECT_EQ(GetDlgCtrlID(c), 101); // ids follow the list
    SetWindowTextA(c, "Renamed");
    auto list = WindowList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].substr(0, 10), "&2 Renamed");
    SendMessageA(client, WM_MDIDESTROY, (WPARAM)a, 0);
    SendMessageA(client, WM_MDIDESTROY, (WPARAM)c, 0);
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), nullptr);
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade"}));
}

TEST_F(Mdi, TileAndCascadeArrangeTheChildren)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    RECT cc;
    GetClientRect(client, &cc);
    SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(ra.right - ra.left + rb.right - rb.left, cc.right);
    EXPECT_EQ(ra.bottom - ra.top, cc.bottom);
    EXPECT_NE(ra.left, rb.left);
    SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(ra.right - ra.left, cc.right);
    EXPECT_EQ(ra.bottom - ra.top + rb.bottom - rb.top, cc.bottom);
    SendMessageA(client, WM_MDICASCADE, 0, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(std::abs(rb.top - ra.top), step);
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), b);
    EXPECT_EQ(GetWindow(client, GW_CHILD), b); // the active child ends on top
}

TEST_F(Mdi, SetMenuMovesTheWindowList)
{
    NewDoc("Alpha");
    HMENU other = CreateMenu(), otherWindow = CreatePopupMenu();
    AppendMenuA(otherWindow, MF_STRING, 3, "&Tile");
    AppendMenuA(other, MF_POPUP, (UINT_PTR)otherWindow, "&Window");
    HMENU old = (HMENU)SendMessageA(client, WM_MDISETMENU, (WPARAM)other, (LPARAM)otherWindow);
    EXPECT_EQ(old, menu);
    EXPECT_EQ(GetMenu(frame), other);
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade"}));
    EXPECT_EQ(GetMenuItemCount(otherWindow), 3);
    DestroyMenu(menu);
}

} // namespace

namespace {

// A document whose children take input only while it is the active one (as panes do).
std::vector<HWND> hostPresses;
LRESULT CALLBACK PaneHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MDIACTIVATE)
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            EnableWindow(c, (HWND)lParam == hwnd);
    if (msg == WM_LBUTTONDOWN)
        hostPresses.push_back(hwnd);
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

// A document whose children wait disabled while it is inactive comes to the front and is
// activated by a press on one of them, and the press goes on to the child under the point: the
// click is not lost. A child that stays disabled takes nothing.
TEST_F(Mdi, APressOnAChildOfAnInactiveDocumentActivatesItAndReachesTheChild)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaneHostProc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestPaneHost";
    RegisterClassA(&wc);
    MDICREATESTRUCTA mcs{"TestPaneHost", "Host", nullptr, 0, 0, 300, 200, 0, 0};
    HWND host = (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_NE(host, nullptr);
    HWND pane = Child(host, 1, 0, 0, 200, 120);
    Pump();
    HWND other = NewDoc("Other");
    RECT ro, rp;
    GetWindowRect(other, &ro);
    GetWindowRect(pane, &rp);
    ASSERT_FALSE(IsWindowEnabled(pane)) << "its document is inactive";
    // A point of the pane that the other document does not cover.
    POINT p{-1, -1};
    for (int y = rp.top + 2; y < rp.bottom && p.x < 0; y += 4)
        for (int x = rp.left + 2; x < rp.right && p.x < 0; x += 4)
            if (!PtInRect(&ro, POINT{x, y}))
                p = POINT{x, y};
    ASSERT_GE(p.x, 0);
    Recorder::Get().Clear();
    hostPresses.clear();
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), host);
    EXPECT_EQ(GetWindow(client, GW_CHILD), host) << "in front";
    EXPECT_TRUE(IsWindowEnabled(pane));
    std::vector<HWND> presses;
    for (const Rec& r : Recorder::Get().Of(WM_LBUTTONDOWN))
        presses.push_back(r.hwnd);
    EXPECT_EQ(presses, std::vector<HWND>{pane}) << "the click reached the pane";
    EXPECT_TRUE(hostPresses.empty());

    // A child disabled in the active document takes no press, and neither does the document.
    EnableWindow(pane, FALSE);
    Recorder::Get().Clear();
    TestAdvanceClock(1000);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_TRUE(Recorder::Get().Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(hostPresses.empty());
}

std::string Box(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

// The screen point of a window whose hit test answers `hit`, or (-1, -1).
POINT PointWithHit(HWND hwnd, int hit)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit)
                return POINT{x, y};
    return POINT{-1, -1};
}

// Minimised children line up along the bottom of the client, where they can be seen and
// clicked: the first at the left, the next beside it, a freed place taken again. The minimise
// box of a minimised child restores it, and so does a double click on it.
TEST_F(Mdi, MinimisedChildrenSitInTheClientsBottomRowAndComeBackByAClick)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta", "TestDocDoubleClicks");
    HWND c = NewDoc("Gamma");
    RECT before;
    GetWindowRect(a, &before);
    RECT area;
    GetClientRect(client, &area);
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    for (HWND h : {a, b})
        SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_TRUE(IsIconic(a));
    EXPECT_TRUE(IsIconic(b));
    EXPECT_EQ(Box(ra), Box(RECT{area.left, area.bottom - cy, area.left + cx, area.bottom}));
    EXPECT_EQ(
        Box(rb), Box(RECT{area.left + cx, area.bottom - cy, area.left + 2 * cx, area.bottom}));

    // Alpha's minimise box, pressed and let go, gives it back its place and makes it active.
    const POINT box = PointWithHit(a, HTMINBUTTON);
    ASSERT_GE(box.x, 0) << "a minimised child keeps a box to press";
    TestAdvanceClock(1000);
    TestMouseMove(box.x, box.y);
    TestClick(box.x, box.y);
    Pump();
    EXPECT_FALSE(IsIconic(a));
    RECT back;
    GetWindowRect(a, &back);
    EXPECT_EQ(Box(back), Box(before));
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), a);
    // The release the box took is a release for the program too.
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);

    // Gamma takes the place Alpha left; a double click on Beta brings it back.
    SendMessageA(c, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    RECT rc;
    GetWindowRect(c, &rc);
    EXPECT_EQ(Box(rc), Box(ra));
    const POINT caption = PointWithHit(b, HTCAPTION);
    ASSERT_GE(caption.x, 0);
    TestAdvanceClock(1000);
    TestMouseMove(caption.x, caption.y);
    TestClick(caption.x, caption.y);
    TestClick(caption.x, caption.y);
    Pump();
    EXPECT_FALSE(IsIconic(b));
}

// Minimising the active child hands the activation to the next child in front that is not
// minimised, as a click on it would; the last one left keeps it. Minimising another child leaves
// the activation where it is.
TEST_F(Mdi, MinimisingTheActiveChildActivatesTheNextOneShown)
{
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    HWND c = NewDoc("Gamma");
    auto active = [&] { return (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0); };
    ASSERT_EQ(active(), c);
    activations.clear();
    SendMessageA(c, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_TRUE(IsIconic(c));
    EXPECT_EQ(active(), b) << "Beta stood behind Gamma";
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back(), std::make_pair(b, (LPARAM)b));
    // Alpha, not the active one, minimised: Beta stays active.
    SendMessageA(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_EQ(active(), b);
    // The last one shown keeps the activation when it goes too.
    ShowWindow(b, SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(IsIconic(b));
    EXPECT_EQ(active(), b);
}

// A client made with scroll bars shows them only while a child reaches outside it; scrolling
// moves the child, and once it is inside again the bars go.
TEST_F(Mdi, TheClientsScrollBarsShowWhileAChildReachesOutsideAndScrollTheChildren)
{
    DestroyWindow(client);
    CLIENTCREATESTRUCT ccs{window, 100};
    RECT fr;
    GetClientRect(frame, &fr);
    theClient = client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, 0, 0, fr.right,
        fr.bottom, frame, nullptr, nullptr, &ccs);
    Pump();
    auto bars = [this] { return GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    EXPECT_EQ(bars(), 0) << "an empty client";
    HWND a = NewDoc("Alpha");
    HWND b = NewDoc("Beta");
    EXPECT_EQ(bars(), 0) << "the children inside";
    SendMessageA(b, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_EQ(bars(), 0) << "a minimised child inside";
    DestroyWindow(b);
    Pump();

    // Alpha moved 60 pixels past the right edge: the horizontal bar comes.
    RECT area;
    GetClientRect(client, &area);
    RECT ra;
    GetWindowRect(a, &ra);
    const int width = ra.right - ra.left, height = ra.bottom - ra.top;
    MoveWindow(a, area.right + 60 - width, 10, width, height, TRUE);
    Pump();
    EXPECT_EQ(bars(), WS_HSCROLL);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ((int)si.nPage, area.right);
    EXPECT_EQ(si.nMax - si.nMin + 1, area.right + 60);

    // The bar's right arrow, clicked until the bar goes, brings Alpha in.
    RECT cs;
    GetWindowRect(client, &cs);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const POINT arrow{cs.right - edge - GetSystemMetrics(SM_CXHSCROLL) / 2,
        cs.bottom - edge - GetSystemMetrics(SM_CYHSCROLL) / 2};
    ASSERT_EQ(SendMessageA(client, WM_NCHITTEST, 0, MAKELPARAM(arrow.x, arrow.y)), HTHSCROLL);
    for (int i = 0; i < 20 && bars() != 0; ++i) {
        TestAdvanceClock(1000);
        TestMouseMove(arrow.x, arrow.y);
        TestClick(arrow.x, arrow.y);
        Pump();
    }
    EXPECT_EQ(bars(), 0);
    RECT inside, now;
    GetWindowRect(a, &inside);
    GetClientRect(client, &now);
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&now), 2);
    EXPECT_EQ(inside.right, now.right) << "scrolled by just what reached outside";
}

} // namespace
