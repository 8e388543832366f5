// Window classes, creation and destruction order, window data, text and geometry.
#include "user_recorder.h"

TEST_F(UserTest, UnknownClassFailsWithError)
{
    // The error is cleared first so that a code left by an earlier call can't satisfy the check
    // below.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                  nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
}

// Covers both registration calls and the rule that a class lives as long as a window uses it. The
// name "Recorder" is already taken when the test body starts, so the lower-case spelling collides
// with it, which proves that the lookup ignores case.
TEST_F(UserTest, RegisterTwiceFailsAndClassNamesIgnoreCase)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recorder::Proc;
    wc.lpszClassName = "recorder";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSEXA ex{};
    // RegisterClassExA takes the structure's size from the caller, so it has to be set before the
    // call.
    ex.cbSize = sizeof ex;
    ex.lpfnWndProc = Recorder::Proc;
    ex.lpszClassName = "Recorder.Ex";
    EXPECT_NE(RegisterClassExA(&ex), 0);
    HWND h = CreateWindowExA(
        0, "RECORDER.EX", "t", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    char name[32];
    // The count leaves out the terminating zero: "Recorder.Ex" is 11 characters. The name comes
    // back as it was registered, not in the capitals used to create the window.
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 11);
    EXPECT_STREQ(name, "Recorder.Ex");
    EXPECT_FALSE(UnregisterClassA("Recorder.Ex", nullptr)); // a window still uses it
    // This is the last window of the class, so the unregistering refused above now succeeds.
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("Recorder.Ex", nullptr));
}

TEST_F(UserTest, CreationSendsItsMessagesInOrder)
{
    // The style has no WS_VISIBLE, which keeps showing and activation messages out of the log. The
    // whole log is compared, so a single extra message would fail the test.
    HWND h = Top("Order", 10, 20, 300, 200, WS_OVERLAPPEDWINDOW);
    ASSERT_NE(h, nullptr);
    std::vector<UINT> seen;
    for (auto& r : Recorder::Get().Log())
        seen.push_back(r.msg);
    std::vector<UINT> want{
        WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(seen, want);
    // The client area lies inside the Windows 95 frame and caption.
    RECT c, w;
    GetClientRect(h, &c);
    GetWindowRect(h, &w);
    // The sizing frame takes 4 pixels on each side: 300 - 8 = 292.
    EXPECT_EQ(c.right, 300 - 2 * 4);
    // The height loses the frame twice and the 19 pixel caption once: 200 - 8 - 19 = 173.
    EXPECT_EQ(c.bottom, 200 - 2 * 4 - 19);
    POINT p{0, 0};
    ClientToScreen(h, &p);
    // The client origin is the window's left edge plus one frame width, 10 + 4; the top also skips
    // the caption, 20 + 4 + 19 = 43.
    EXPECT_EQ(p.x, 14);
    EXPECT_EQ(p.y, 20 + 4 + 19);
}

TEST_F(UserTest, CreateFailsWhenCreateAnswersMinusOne)
{
    // An answer of -1 to WM_CREATE vetoes the window. By then it already has a handle, so it must
    // be taken down with the usual destroy messages before creation returns null.
    Recorder::Get().On(WM_CREATE, [](HWND, WPARAM, LPARAM, bool*) { return (LRESULT)-1; });
    HWND h = Top("No", 0, 0, 100, 100);
    EXPECT_EQ(h, nullptr);
    // Only() yields pairs of window and message in the order they arrived.
    auto seq = Recorder::Get().Only({WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(seq.size(), 3u);
    EXPECT_EQ(seq[1].second, (UINT)WM_DESTROY);
    EXPECT_EQ(seq[2].second, (UINT)WM_NCDESTROY);
    // Creation returned null, so the log is the one place where the handle of the vetoed window
    // can still be found.
    EXPECT_FALSE(IsWindow(seq[0].first));
}

TEST_F(UserTest, DestroySendsDestroyDownTheTreeThenNcDestroyFromTheLeaves)
{
    // The tree is p with children a and b, and a1 below a. Two levels are needed to tell a walk
    // through the whole tree from one that stops at direct children.
    HWND p = Top("P", 0, 0, 300, 300);
    HWND a = Child(p, 1, 0, 0, 50, 50);
    HWND b = Child(p, 2, 60, 0, 50, 50);
    HWND a1 = Child(a, 3, 0, 0, 10, 10);
    Recorder::Get().Clear();
    EXPECT_TRUE(DestroyWindow(p));
    auto seq = Recorder::Get().Only({WM_DESTROY, WM_NCDESTROY});
    // Children are kept topmost first, and a new child goes below its elder siblings (the
    // creation order is the tab order): a is above b.
    std::vector<std::pair<HWND, UINT>> want{{p, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY},
        {b, WM_DESTROY}, {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY},
        {p, WM_NCDESTROY}};
    // WM_DESTROY reaches a parent before its children (p, a, a1, b), while WM_NCDESTROY reaches
    // the children first (a1, a, b, p). A window can therefore still find its children during
    // WM_DESTROY.
    EXPECT_EQ(seq, want);
    for (HWND h : {p, a, b, a1})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, OwnedWindowsGoBeforeTheirOwner)
{
    HWND owner = Top("Owner", 0, 0, 300, 300);
    HWND popup = CreateWindowExA(0, "Recorder", "Popup", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50,
        owner, nullptr, nullptr, nullptr);
    // For an owned popup both queries name the owner, although the popup is a top-level window and
    // not a child.
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner);
    Recorder::Get().Clear();
    // Only the owner is destroyed by name; the popup has to go with it, and its WM_DESTROY has to
    // come first.
    DestroyWindow(owner);
    auto seq = Recorder::Get().Only({WM_DESTROY});
    ASSERT_EQ(seq.size(), 2u);
    EXPECT_EQ(seq[0].first, popup);
    EXPECT_EQ(seq[1].first, owner);
}

TEST_F(UserTest, BadHandlesFailWithoutCrashing)
{
    // Two kinds of bad handle go through the same calls: one that was valid until its window was
    // destroyed, and one that never named a window.
    HWND h = Top("Gone", 0, 0, 100, 100);
    DestroyWindow(h);
    HWND bogus = (HWND)(uintptr_t)0x7777777;
    for (HWND bad : {h, bogus}) {
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        // Cleared again, or the error left by DestroyWindow would make the check on PostMessageA
        // pass by itself.
        SetLastError(0);
        EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(SendMessageA(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetWindowLongA(bad, GWL_STYLE), 0);
        RECT r;
        EXPECT_FALSE(GetClientRect(bad, &r));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(SetWindowPos(bad, nullptr, 0, 0, 1, 1, 0));
        EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
        EXPECT_EQ(SetFocus(bad), nullptr);
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        PAINTSTRUCT ps;
        EXPECT_EQ(BeginPaint(bad, &ps), nullptr);
        MSG m;
        // GetMessageA answers -1 for an error, because 0 already means that WM_QUIT was fetched.
        // PeekMessageA has no such third answer and just reports that there is no message.
        EXPECT_EQ(GetMessageA(&m, bad, 0, 0), -1);
        EXPECT_FALSE(PeekMessageA(&m, bad, 0, 0, PM_REMOVE));
        char text[8];
        EXPECT_EQ(GetWindowTextA(bad, text, sizeof text), 0);
        EXPECT_FALSE(IsWindowVisible(bad));
    }
    // A child window needs a live parent, so creation fails for an invalid parent handle and, in
    // the next check, for none at all.
    EXPECT_EQ(
        CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 1, 1, bogus, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(CreateWindowExA(
                  0, "Recorder", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(UserTest, WindowLongsAndText)
{
    HWND h = Top("Title", 0, 0, 100, 100);
    int object = 5;
    // The call returns the value it replaces, which is 0 on a new window. LONG_PTR is wide enough
    // for the address to survive the round trip.
    EXPECT_EQ(SetWindowLongA(h, GWL_USERDATA, (LONG_PTR)&object), 0);
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), (LONG_PTR)&object);
    // Data words hold a pointer each.
    EXPECT_EQ(SetWindowLongA(h, 0, (LONG_PTR)&object), 0);
    EXPECT_EQ(GetWindowLongA(h, 0), (LONG_PTR)&object);
    // Zero is also a legal stored value, so only the last error can tell a refused index from an
    // empty word.
    SetLastError(0);
    // Offset 0 worked above, but a read at offset 8 goes beyond the extra bytes of the class.
    EXPECT_EQ(GetWindowLongA(h, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_CAPTION);
    // Subclassing: the new procedure sees messages first and can pass them on.
    static WNDPROC old;
    // Both variables are static because the lambda may capture nothing: only a lambda without
    // captures converts to a plain function pointer.
    static int seen;
    // A static keeps its value when the test is repeated in one process, so it is reset here.
    seen = 0;
    // The unary plus turns the lambda into a function pointer, which can then be cast to LONG_PTR.
    // The call returns the procedure it replaces, and the lambda needs that to pass messages on.
    old = (WNDPROC)SetWindowLongA(
        h, GWL_WNDPROC, (LONG_PTR) + [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER + 7)
                seen++;
            return CallWindowProcA(old, w, m, wp, lp);
        });
    EXPECT_EQ(old, (WNDPROC)Recorder::Proc);
    SendMessageA(h, WM_USER + 7, 0, 0);
    EXPECT_EQ(seen, 1);
    // The recorder still gets the message exactly once, through CallWindowProcA.
    EXPECT_EQ(Recorder::Get().Of(WM_USER + 7).size(), 1u);
    char buf[16];
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Title");
    EXPECT_TRUE(SetWindowTextA(h, "A longer title"));
    EXPECT_EQ(GetWindowTextLengthA(h), 14);
    // The size counts the terminating zero, so a buffer of 5 takes 4 characters, "A lo", and is
    // still terminated.
    EXPECT_EQ(GetWindowTextA(h, buf, 5), 4);
    EXPECT_STREQ(buf, "A lo");
}

TEST_F(UserTest, MapWindowPointsBetweenChildren)
{
    // A plain popup has no frame or caption, so its client origin is its window origin, (100, 50),
    // and the sums below need no correction.
    HWND p = Top("P", 100, 50, 400, 300, WS_POPUP | WS_VISIBLE);
    HWND a = Child(p, 1, 10, 20, 50, 50);
    HWND b = Child(p, 2, 100, 120, 50, 50);
    POINT pts[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(a, b, pts, 2);
    // Both children share a parent, so the shift is a's place minus b's: 10 - 100 = -90 and 20 -
    // 120 = -100. The second point follows as 5 - 90 = -85.
    EXPECT_EQ(pts[0].x, -90);
    EXPECT_EQ(pts[0].y, -100);
    EXPECT_EQ(pts[1].x, -85);
    POINT s{0, 0};
    ClientToScreen(b, &s);
    // The screen position adds up the parents: 100 + 100 = 200 across and 50 + 120 = 170 down.
    EXPECT_EQ(s.x, 200);
    EXPECT_EQ(s.y, 170);
    ScreenToClient(a, &s);
    // The origin of a is at (110, 70) on the screen, so b's origin seen from a is (200 - 110, 170
    // - 70).
    EXPECT_EQ(s.x, 90);
    EXPECT_EQ(s.y, 100);
    EXPECT_EQ(GetDlgItem(p, 2), b);
    EXPECT_EQ(GetDlgCtrlID(a), 1);
    // This point is 5 pixels inside b, and the child is reported rather than its parent. The next
    // one, (101, 51), lies in p but before a starts at (110, 70).
    EXPECT_EQ(WindowFromPoint(POINT{205, 175}), b);
    EXPECT_EQ(WindowFromPoint(POINT{101, 51}), p);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // The work area reaches the full 800 by 600; nothing is set aside at the right or bottom edge.
    EXPECT_EQ(work.right, 800);
    EXPECT_EQ(work.bottom, 600);
}

TEST_F(UserTest, MoveAndSizeSendPositionMessagesAndKeepMinMax)
{
    HWND h = Top("Size", 0, 0, 300, 200);
    Recorder::Get().On(WM_GETMINMAXINFO, [](HWND, WPARAM, LPARAM lp, bool*) {
        auto* mm = (MINMAXINFO*)lp;
        mm->ptMinTrackSize = POINT{150, 100};
        return (LRESULT)0;
    });
    Recorder::Get().Clear();
    // Set again after Clear, so that the minimum size is in force for the move whatever Clear does
    // to handlers.
    Recorder::Get().On(WM_GETMINMAXINFO, [](HWND, WPARAM, LPARAM lp, bool*) {
        ((MINMAXINFO*)lp)->ptMinTrackSize = POINT{150, 100};
        return (LRESULT)0;
    });
    // The width of 50 is below the minimum of 150 and gets raised; the height of 400 is above its
    // minimum of 100 and stays.
    EXPECT_TRUE(MoveWindow(h, 40, 30, 50, 400, TRUE));
    auto seq = Recorder::Get().Only({WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING, WM_NCCALCSIZE,
        WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    // Only the message numbers are kept, because the order is what is compared.
    std::vector<UINT> msgs;
    for (auto& s : seq)
        msgs.push_back(s.second);
    std::vector<UINT> want{WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING, WM_NCCALCSIZE,
        WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
    EXPECT_EQ(msgs, want);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right - r.left, 150); // held at the minimum width
    EXPECT_EQ(r.bottom - r.top, 400);
    auto size = Recorder::Get().Of(WM_SIZE);
    // One move gives one WM_SIZE, which carries the client width after the limit was applied: 150
    // less two 4 pixel frames is 142.
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(LOWORD(size[0].lParam), 150 - 8);
}

TEST_F(UserTest, ZOrderFollowsActivationAndSetWindowPos)
{
    HWND a = Top("A", 0, 0, 100, 100);
    HWND b = Top("B", 50, 50, 100, 100);
    // A new top-level window is placed above the older ones, and GW_HWNDNEXT steps downwards from
    // there.
    EXPECT_EQ(GetTopWindow(nullptr), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    // SWP_NOACTIVATE keeps activation out of this step, so that only the order changes.
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    // The point (75, 75) lies in both windows, so the answer depends on the order alone.
    EXPECT_EQ(WindowFromPoint(POINT{75, 75}), a);
    // Activating a first makes the activation of b a real change even if b had stayed active at
    // the bottom.
    SetActiveWindow(a);
    SetActiveWindow(b);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    EXPECT_EQ(WindowFromPoint(POINT{75, 75}), b);
}

TEST_F(UserTest, OwnedWindowsStayAboveTheirOwnerWhenItComesToTheFront)
{
    // A palette owned by a frame, and another window over both.
    HWND owner = Top("Frame", 0, 0, 300, 300);
    HWND palette = CreateWindowExA(0, "Recorder", "Palette", WS_POPUP | WS_VISIBLE, 200, 20, 60,
        100, owner, nullptr, nullptr, nullptr);
    HWND other = Top("Other", 150, 0, 200, 200);
    // The point (220, 50) lies inside all three windows, so it shows which is on top. Here that is
    // the one created last.
    EXPECT_EQ(WindowFromPoint(POINT{220, 50}), other);
    // The owner is raised in two ways, by activation and then by SetWindowPos. Both must carry the
    // palette along and keep it directly above the owner.
    for (int i = 0; i < 2; i++) {
        if (i == 0)
            SetActiveWindow(owner);
        else
            SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        EXPECT_EQ(GetTopWindow(nullptr), palette);
        EXPECT_EQ(GetWindow(palette, GW_HWNDNEXT), owner);
        EXPECT_EQ(WindowFromPoint(POINT{220, 50}), palette);
        // The point (100, 50) is left of the palette and of the other window, so the owner must
        // show there in either pass.
        EXPECT_EQ(WindowFromPoint(POINT{100, 50}), owner);
        // Another window brought over them covers the palette too.
        SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // This is also the starting state again, which the second pass relies on.
        EXPECT_EQ(WindowFromPoint(POINT{220, 50}), other);
    }
}

// A minimised window takes its owned windows out of sight and brings back, when restored, those
// it hid: not one the program hid meanwhile, nor one that was hidden before.
TEST_F(UserTest, OwnedWindowsHideWithTheirMinimisedOwnerAndComeBackWithIt)
{
    HWND owner = Top("Frame", 0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The second argument is either WS_VISIBLE or 0, so one helper makes both shown and hidden
    // popups of the same owner.
    auto owned = [&](const char* name, DWORD visible) {
        return CreateWindowExA(0, "Recorder", name, WS_POPUP | visible, 200, 20, 60, 100, owner,
            nullptr, nullptr, nullptr);
    };
    // There is one popup for each case: palette is hidden and brought back by the owner, dock gets
    // hidden by the program in between, and away was never shown.
    HWND palette = owned("Palette", WS_VISIBLE), dock = owned("Dock", WS_VISIBLE),
         away = owned("Away", 0);
    HWND other = Top("Other", 400, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // A popup of a different owner guards against hiding every popup instead of just those of the
    // minimised window.
    HWND stranger = CreateWindowExA(0, "Recorder", "Stranger", WS_POPUP | WS_VISIBLE, 420, 20, 20,
        20, other, nullptr, nullptr, nullptr);
    Recorder::Get().Clear();
    ShowWindow(owner, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(palette));
    EXPECT_FALSE(IsWindowVisible(dock));
    EXPECT_FALSE(IsWindowVisible(away));
    EXPECT_TRUE(IsWindowVisible(stranger)) << "another owner's window stays";
    EXPECT_EQ(WindowFromPoint(POINT{220, 50}), GetDesktopWindow()) << "only the desktop there";
    bool told = false;
    // SW_PARENTCLOSING tells the palette that its owner caused the hiding; for a plain ShowWindow
    // call lParam would be 0.
    for (auto& r : Recorder::Get().Of(WM_SHOWWINDOW))
        told = told || (r.hwnd == palette && r.wParam == FALSE && r.lParam == SW_PARENTCLOSING);
    EXPECT_TRUE(told);

    // The dock is already out of sight, so nothing visible changes here. The call must still
    // cancel its return when the owner is restored.
    ShowWindow(dock, SW_HIDE); // the program's own choice while the owner is away
    ShowWindow(owner, SW_RESTORE);
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(palette));
    EXPECT_FALSE(IsWindowVisible(dock));
    EXPECT_FALSE(IsWindowVisible(away));
    EXPECT_EQ(WindowFromPoint(POINT{220, 50}), palette);
}

TEST_F(UserTest, ShowAndHide)
{
    HWND h = Top("S", 0, 0, 200, 100, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(h));
    Recorder::Get().Clear();
    // ShowWindow returns whether the window was visible before, not whether the call succeeded, so
    // FALSE is right for a hidden window.
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    auto show = Recorder::Get().Of(WM_SHOWWINDOW);
    ASSERT_EQ(show.size(), 1u);
    EXPECT_EQ(show[0].wParam, (WPARAM)TRUE);
    EXPECT_EQ(GetActiveWindow(), h);
    HWND c = Child(h, 5, 0, 0, 10, 10, WS_CHILD);
    // A visible parent does not make a child visible; the child needs its own WS_VISIBLE.
    EXPECT_FALSE(IsWindowVisible(c));
    ShowWindow(c, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(c)); // hidden with its parent
    // No other top-level window is left to take over, so there is no active window.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    RECT r;
    GetClientRect(h, &r);
    // The client area spans the full 800 pixels, so the side frames of a maximised window take
    // nothing from it.
    EXPECT_EQ(r.right, 800);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    // The size from before maximising comes back: the left edge is 0, so the right edge equals the
    // width of 200.
    EXPECT_EQ(r.right, 200);
}

TEST_F(UserTest, PositionChangingCanHoldTheWindowInPlace)
{
    HWND h = Top("Hold", 10, 10, 200, 150);
    RECT before;
    GetWindowRect(h, &before);
    // As a frozen palette does: the changing message takes the move and size out.
    Recorder::Get().On(WM_WINDOWPOSCHANGING, [](HWND, WPARAM, LPARAM lp, bool*) {
        ((WINDOWPOS*)lp)->flags |= SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        return (LRESULT)0;
    });
    Recorder::Get().Clear();
    Recorder::Get().On(WM_WINDOWPOSCHANGING, [](HWND, WPARAM, LPARAM lp, bool*) {
        ((WINDOWPOS*)lp)->flags |= SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        return (LRESULT)0;
    });
    // A different place and size are asked for, and the flags added by the handler must be read
    // back after the message for the window to stay put.
    SetWindowPos(h, nullptr, 300, 300, 50, 50, SWP_NOZORDER);
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // Nothing changed, so neither a move nor a size may be reported.
    EXPECT_TRUE(Recorder::Get().Of(WM_MOVE).empty());
    EXPECT_TRUE(Recorder::Get().Of(WM_SIZE).empty());
}

TEST_F(UserTest, DestroyingTheActiveWindowActivatesTheNext)
{
    HWND a = Top("A", 0, 0, 200, 200);
    HWND b = Top("B", 50, 50, 200, 200);
    HWND popup = CreateWindowExA(0, "Recorder", "P", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10,
        100, 100, a, nullptr, nullptr, nullptr);
    // The popup was created visible and last, which makes it the active window.
    EXPECT_EQ(GetActiveWindow(), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), a); // its owner comes back
    DestroyWindow(a);
    // The window a has no owner, so activation passes to the remaining top-level window, and the
    // keyboard focus goes with it.
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserTest, ChangingTheStyleAndTheFrameMovesTheClientArea)
{
    HWND h = Top("Style", 0, 0, 200, 150, WS_POPUP | WS_VISIBLE);
    RECT c;
    GetClientRect(h, &c);
    // A popup without caption or border is all client area, so the full width of 200 shows.
    EXPECT_EQ(c.right, 200);
    Recorder::Get().Clear();
    // The new style leaves out WS_VISIBLE on purpose, to show that a style write cannot hide the
    // window.
    LONG_PTR old = SetWindowLongA(h, GWL_STYLE, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(old & WS_CAPTION, 0);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE); // visibility stays ShowWindow's
    EXPECT_EQ(Recorder::Get().Of(0x007C).size(), 1u); // WM_STYLECHANGING
    EXPECT_EQ(Recorder::Get().Of(0x007D).size(), 1u); // WM_STYLECHANGED
    // Writing the style does not lay out the window again; SWP_FRAMECHANGED asks for a new client
    // area while place, size and order stay.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    GetClientRect(h, &c);
    // A caption without a sizing border has a 3 pixel frame: 200 - 6 = 194 across and 150 - 6 - 19
    // = 125 down.
    EXPECT_EQ(c.right, 200 - 2 * 3);
    EXPECT_EQ(c.bottom, 150 - 2 * 3 - 19);
    RECT adjust{0, 0, 100, 50};
    // This goes the other way, from a client rectangle to the window around it, and needs no
    // window. The sizing frame adds 4 on each side and the caption 19 at the top.
    AdjustWindowRectEx(&adjust, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adjust.left, -4);
    EXPECT_EQ(adjust.top, -4 - 19);
    EXPECT_EQ(adjust.right, 104);
    EXPECT_EQ(adjust.bottom, 54);
}

TEST_F(UserTest, DefaultPlacesAndSizesForTopLevelWindows)
{
    HWND h = CreateWindowExA(0, "Recorder", "D", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
        CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    RECT r;
    GetWindowRect(h, &r);
    // The default size is three quarters of the 800 by 600 screen in both directions.
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 450);
    // Negative sizes are held at zero, so the child exists but has an empty client area.
    HWND c
        = CreateWindowExA(0, "Recorder", "", WS_CHILD, 5, 5, -20, -1, h, nullptr, nullptr, nullptr);
    GetClientRect(c, &r);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
}
