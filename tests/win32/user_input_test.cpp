// Mouse and keyboard routing: activation order, focus, capture, disabled windows, the frame.
#include "user_recorder.h"
#include "win32/user/user_internal.h"

#include <algorithm>

namespace {
// Feeds synthetic mouse, wheel, key and text events into the window system and checks which window
// received which message, in what order and with what parameters. A typical test builds windows,
// settles pending input, clears the recorder, injects events, settles again and reads the
// recorder's log. Injected events wait in a queue until a pump takes them, so where a test settles
// decides whether events are handled one by one or pile up. Calls such as SetActiveWindow,
// ShowWindow and ReleaseCapture log their messages at once, and some tests read the log after them
// without pumping.
void SettleInput() { TestPump(200); }
} // namespace

// The point (400, 100) lies in B, which spans x 300 to 500. B is asked first, then A is
// deactivated before B is activated, the focus moves once both are done, and the button messages
// come last.
TEST_F(UserTest, ClickActivatesInThisOrder)
{
    HWND a = Top("A", 0, 0, 200, 200);
    HWND b = Top("B", 300, 0, 200, 200);
    SetActiveWindow(a);
    SettleInput();
    ASSERT_EQ(GetActiveWindow(), a);
    ASSERT_EQ(GetFocus(), a);
    Recorder::Get().Clear();
    TestClick(400, 100);
    SettleInput();
    // WM_ACTIVATEAPP is in the filter but not in the wanted list, so a stray one fails the
    // comparison: both windows belong to the same application.
    auto seq = Recorder::Get().Only({WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS,
        WM_SETFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_ACTIVATEAPP});
    std::vector<std::pair<HWND, UINT>> want{{b, WM_MOUSEACTIVATE}, {a, WM_NCACTIVATE},
        {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS},
        {b, WM_LBUTTONDOWN}, {b, WM_LBUTTONUP}};
    EXPECT_EQ(seq, want);
    auto act = Recorder::Get().Of(WM_ACTIVATE);
    ASSERT_EQ(act.size(), 2u);
    // The lParam of WM_ACTIVATE names the other window of the pair: A, going inactive, is told
    // about B, and B is told about A. The low word of wParam tells a click from other activations.
    EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
    EXPECT_EQ((HWND)act[0].lParam, b);
    EXPECT_EQ(LOWORD(act[1].wParam), WA_CLICKACTIVE);
    EXPECT_EQ((HWND)act[1].lParam, a);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    auto down = Recorder::Get().Of(WM_LBUTTONDOWN);
    // The wanted point is computed rather than written as (100, 100), because B's frame and
    // caption shift its client origin away from its window corner.
    POINT p{400, 100};
    ScreenToClient(b, &p);
    EXPECT_EQ(GET_X_LPARAM(down[0].lParam), p.x);
    EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), p.y);
    EXPECT_EQ(down[0].wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
}

TEST_F(UserTest, FirstActivationTellsTheApplication)
{
    // The explicit style has no WS_VISIBLE, so the window is created hidden and the first
    // activation happens inside ShowWindow, after the log has been cleared.
    HWND a = Top("A", 0, 0, 200, 200, WS_OVERLAPPEDWINDOW);
    Recorder::Get().Clear();
    ShowWindow(a, SW_SHOW);
    auto seq = Recorder::Get().Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS});
    std::vector<std::pair<HWND, UINT>> want{
        {a, WM_ACTIVATEAPP}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {a, WM_SETFOCUS}};
    EXPECT_EQ(seq, want);
    EXPECT_EQ(Recorder::Get().Of(WM_ACTIVATEAPP)[0].wParam, (WPARAM)TRUE);
    // Losing the activation to nothing (the OS window lost focus) tells the application too.
    Recorder::Get().Clear();
    SetActiveWindow(nullptr);
    auto off = Recorder::Get().Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS});
    // WM_ACTIVATEAPP comes first when activation is gained but after WM_ACTIVATE when it is lost.
    // The focus change ends both sequences.
    std::vector<std::pair<HWND, UINT>> wantOff{
        {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {a, WM_ACTIVATEAPP}, {a, WM_KILLFOCUS}};
    EXPECT_EQ(off, wantOff);
    EXPECT_EQ(Recorder::Get().Of(WM_ACTIVATEAPP)[0].wParam, (WPARAM)FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserTest, MouseActivateCanEatTheClick)
{
    HWND a = Top("A", 0, 0, 200, 200);
    HWND b = Top("B", 300, 0, 200, 200);
    SetActiveWindow(a);
    SettleInput();
    Recorder::Get().On(
        WM_MOUSEACTIVATE, [](HWND, WPARAM, LPARAM, bool*) { return (LRESULT)MA_ACTIVATEANDEAT; });
    Recorder::Get().Clear();
    // Set again after Clear, so that the answer is in force when the click is taken.
    Recorder::Get().On(
        WM_MOUSEACTIVATE, [](HWND, WPARAM, LPARAM, bool*) { return (LRESULT)MA_ACTIVATEANDEAT; });
    TestClick(400, 100);
    SettleInput();
    // MA_ACTIVATEANDEAT still activates B but swallows the press. The release is not covered by
    // that answer and arrives alone, so a window can see WM_LBUTTONUP without a WM_LBUTTONDOWN.
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_TRUE(Recorder::Get().Of(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(Recorder::Get().Of(WM_LBUTTONUP).size(), 1u);
}

// A press on a child of the active window tells the child (and, through the default, its
// parent) as the system does, without activating anything; a press on the active window itself
// asks nothing.
TEST_F(UserTest, APressInTheActiveWindowsChildAsksItButActivatesNothing)
{
    HWND a = Top("A", 0, 0, 300, 200);
    HWND child = Child(a, 1, 10, 10, 100, 80);
    SetActiveWindow(a);
    SettleInput();
    ASSERT_EQ(GetActiveWindow(), a);
    Recorder::Get().Clear();
    POINT inChild{20, 20};
    ClientToScreen(child, &inChild);
    TestClick(inChild.x, inChild.y);
    SettleInput();
    auto asked = Recorder::Get().Of(WM_MOUSEACTIVATE);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].hwnd, child);
    EXPECT_EQ(asked[1].hwnd, a) << "the default passes the question to the parent";
    // WM_MOUSEACTIVATE carries the top-level window in wParam even when a child is asked. Its
    // lParam holds the hit-test code in the low word and the mouse message in the high word.
    EXPECT_EQ((HWND)asked[0].wParam, a);
    EXPECT_EQ(LOWORD(asked[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(asked[0].lParam), WM_LBUTTONDOWN);
    EXPECT_TRUE(Recorder::Get().Of(WM_ACTIVATE).empty());
    EXPECT_EQ(Recorder::Get().Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(GetActiveWindow(), a);
    // The active window's own client area.
    Recorder::Get().Clear();
    // The child covers client points 10 to 110 across and 10 to 90 down, so (250, 150) lands on A
    // itself.
    POINT inA{250, 150};
    ClientToScreen(a, &inA);
    TestClick(inA.x, inA.y);
    SettleInput();
    EXPECT_TRUE(Recorder::Get().Of(WM_MOUSEACTIVATE).empty());
    EXPECT_EQ(Recorder::Get().Of(WM_LBUTTONDOWN).size(), 1u);
    // A child that eats the press keeps it from the child.
    Recorder::Get().Clear();
    Recorder::Get().On(
        WM_MOUSEACTIVATE, [](HWND, WPARAM, LPARAM, bool*) { return (LRESULT)MA_NOACTIVATEANDEAT; });
    TestClick(inChild.x, inChild.y);
    SettleInput();
    EXPECT_TRUE(Recorder::Get().Of(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(UserTest, CapturedMouseMessagesCarryPointsOutsideTheClient)
{
    // Borderless popups have their client origin at their window corner, so here a client point is
    // the screen point minus (100, 100).
    HWND a = Top("A", 100, 100, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND other = Top("O", 400, 100, 200, 200, WS_POPUP | WS_VISIBLE);
    SettleInput();
    TestMouseDown(150, 150);
    SettleInput();
    // The capture is taken while the button is down, once the press has been handled. It then
    // outlasts the release and ends at ReleaseCapture below.
    SetCapture(a);
    Recorder::Get().Clear();
    TestMouseMove(450, 120); // over the other window
    // Settling after each move keeps the two from merging into one, so that each can be checked.
    SettleInput();
    TestMouseMove(40, 30); // over the desktop
    SettleInput();
    TestMouseUp(40, 30);
    SettleInput();
    auto moves = Recorder::Get().Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 3u); // the release moves to its point first
    for (auto& m : moves)
        EXPECT_EQ(m.hwnd, a);
    // Screen x 450 less A's 100 gives 350, beyond its width of 200, and (40, 30) gives (-60, -70).
    // The values are negative, so they must be read with the signed GET_X_LPARAM; LOWORD would
    // turn -60 into 65476.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 350);
    EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), -60);
    EXPECT_EQ(GET_Y_LPARAM(moves[1].lParam), -70);
    auto up = Recorder::Get().Of(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].hwnd, a);
    EXPECT_EQ(GET_X_LPARAM(up[0].lParam), -60);
    // A captured mouse needs no search for the window under it, so no window gets a hit test.
    EXPECT_TRUE(Recorder::Get().Of(WM_NCHITTEST).empty());
    (void)other;
    ReleaseCapture();
    auto changed = Recorder::Get().Of(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, a);
    Recorder::Get().Clear();
    // The same point as the first captured move now goes to the window really under it, which
    // shows that the capture is gone.
    TestMouseMove(450, 120);
    SettleInput();
    auto after = Recorder::Get().Of(WM_MOUSEMOVE);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].hwnd, other);
}

// Three moves are injected with no pump between them, so they are still waiting together when
// taken. They collapse into one message that carries the last point, (30, 40).
TEST_F(UserTest, ConsecutiveMovesMerge)
{
    HWND a = Top("A", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    SettleInput();
    Recorder::Get().Clear();
    TestMouseMove(10, 10);
    TestMouseMove(20, 20);
    TestMouseMove(30, 40);
    SettleInput();
    auto moves = Recorder::Get().Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(30, 40));
    (void)a;
}

TEST_F(UserTest, DisabledWindowsGetNoInput)
{
    HWND a = Top("A", 0, 0, 200, 200);
    HWND b = Top("B", 300, 0, 200, 200);
    HWND child = Child(b, 3, 10, 10, 50, 50);
    SetActiveWindow(b);
    SetFocus(child);
    SettleInput();
    EXPECT_EQ(GetFocus(), child);
    // EnableWindow returns whether the window was disabled before the call, hence FALSE for a
    // window that was enabled.
    EXPECT_EQ(EnableWindow(child, FALSE), FALSE);
    EXPECT_EQ(GetFocus(), nullptr); // a disabled window loses the focus
    EXPECT_FALSE(IsWindowEnabled(child));
    // SetFocus on a disabled window is refused: it returns null and the focus stays where it was,
    // here nowhere.
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    Recorder::Get().Clear();
    POINT p{20, 20};
    ClientToScreen(child, &p);
    TestClick(p.x, p.y);
    SettleInput();
    for (auto& r : Recorder::Get().Log())
        EXPECT_NE(r.hwnd, child) << "message " << r.msg;
    // The press over the disabled child is not handed to its parent either: no window logs a
    // WM_LBUTTONDOWN.
    EXPECT_TRUE(Recorder::Get().Of(WM_LBUTTONDOWN).empty());
    // A disabled top-level window takes neither clicks nor activation nor keys.
    EnableWindow(a, FALSE);
    Recorder::Get().Clear();
    TestClick(100, 100);
    SettleInput();
    EXPECT_EQ(GetActiveWindow(), b);
    for (auto& r : Recorder::Get().Log())
        EXPECT_NE(r.hwnd, a) << "message " << r.msg;
    // Activation by call is refused just as activation by click is, and B stays active.
    SetActiveWindow(a);
    EXPECT_EQ(GetActiveWindow(), b);
    EnableWindow(a, TRUE);
    // The log was last cleared after A was disabled, so the single WM_ENABLE counted here comes
    // from enabling it again.
    EXPECT_EQ(Recorder::Get().Of(WM_ENABLE).size(), 1u);
    TestClick(100, 100);
    SettleInput();
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(UserTest, KeysGoToTheFocusOrAsSystemKeysToTheActiveWindow)
{
    HWND a = Top("A", 0, 0, 200, 200);
    HWND c = Child(a, 1, 0, 0, 50, 50);
    SettleInput();
    SetFocus(c);
    Recorder::Get().Clear();
    TestKeyPress('X');
    SettleInput();
    ASSERT_EQ(Recorder::Get().Of(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Recorder::Get().Of(WM_KEYDOWN)[0].hwnd, c);
    // With no focus window a key is not lost: it goes to the active window, as WM_SYSKEYDOWN
    // instead of WM_KEYDOWN.
    SetFocus(nullptr);
    Recorder::Get().Clear();
    TestKeyPress('X');
    SettleInput();
    EXPECT_TRUE(Recorder::Get().Of(WM_KEYDOWN).empty());
    ASSERT_EQ(Recorder::Get().Of(WM_SYSKEYDOWN).size(), 1u);
    EXPECT_EQ(Recorder::Get().Of(WM_SYSKEYDOWN)[0].hwnd, a);
}

TEST_F(UserTest, DoubleClickNeedsTheClassStyleAndTime)
{
    // The clock is set by hand so that the gaps are exact: the clicks fall at ticks 100, 200 and
    // 1200. The second, 100 later and one pixel off, is a double click; the third comes too late
    // and is a plain press.
    TestSetTickCount(100);
    HWND a = Top("A", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    SettleInput();
    Recorder::Get().Clear();
    TestClick(50, 50);
    TestAdvanceClock(100);
    TestClick(51, 50);
    TestAdvanceClock(1000);
    TestClick(51, 50);
    SettleInput();
    // WM_LBUTTONDBLCLK takes the place of the second WM_LBUTTONDOWN rather than joining it, so
    // three presses give two downs and one double click.
    EXPECT_EQ(Recorder::Get().Of(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_EQ(Recorder::Get().Of(WM_LBUTTONDBLCLK).size(), 1u);
    (void)a;
}

// A window dragged away by its caption or border and back to the very point where the drag
// began ends where it began, whether the release comes there or after a last move there.
TEST_F(UserTest, ADragBackToItsStartPutsTheWindowBack)
{
    struct Case {
        const char* what;
        // The window is 300 wide, so x 299 is its last column and falls on the right border, while
        // (60, 10) falls on the caption.
        int grabX, grabY; // from the window's top left
        bool moveBeforeRelease;
    } cases[] = {
        {"caption, moved back then released", 60, 10, true},
        {"caption, released at the start", 60, 10, false},
        {"right border, moved back then released", 299, 80, true},
        {"right border, released at the start", 299, 80, false},
    };
    HWND a = Top("Frame", 100, 100, 300, 200);
    SettleInput();
    for (const Case& c : cases) {
        TestAdvanceClock(1000); // each press its own, not a double click on the caption
        // The start is read afresh for each case because all of them share one window; a case that
        // leaves it displaced does not spoil the next.
        RECT start;
        GetWindowRect(a, &start);
        const POINT grab{start.left + c.grabX, start.top + c.grabY};
        TestMouseDown(grab.x, grab.y);
        SettleInput();
        // Moves of (15, 10), (30, 20) and (45, 30) from the grab point, each settled so that the
        // drag follows every step instead of one merged move.
        for (int i = 1; i <= 3; i++) {
            TestMouseMove(grab.x + 15 * i, grab.y + 10 * i);
            SettleInput();
        }
        RECT away;
        GetWindowRect(a, &away);
        // Without this check a drag that never took hold would pass the test, since the window
        // would trivially be at its start.
        EXPECT_FALSE(EqualRect(&away, &start)) << c.what << ": the drag did not move it";
        if (c.moveBeforeRelease) {
            TestMouseMove(grab.x, grab.y);
            SettleInput();
        }
        // In the cases without the last move the window is still away at this point, so the
        // release alone has to bring it back.
        TestMouseUp(grab.x, grab.y);
        SettleInput();
        RECT back;
        GetWindowRect(a, &back);
        EXPECT_TRUE(EqualRect(&back, &start))
            << c.what << ": at " << back.left << "," << back.top << "," << back.right << ","
            << back.bottom << " not " << start.left << "," << start.top << "," << start.right
            << "," << start.bottom;
    }
}

TEST_F(UserTest, CaptionDragMovesAndCloseBoxCloses)
{
    HWND a = Top("Frame", 100, 100, 300, 200);
    SettleInput();
    RECT r;
    GetWindowRect(a, &r);
    // Drag the caption 50 right and 30 down.
    TestMouseDown(r.left + 60, r.top + 10);
    // The press is taken before the pointer moves; the move and the release then follow without a
    // pump between them.
    SettleInput();
    TestMouseMove(r.left + 110, r.top + 40);
    TestMouseUp(r.left + 110, r.top + 40);
    SettleInput();
    RECT moved;
    GetWindowRect(a, &moved);
    // The window moves by the pointer's travel, from (160, 110) to (210, 140), so its corner goes
    // from (100, 100) to (150, 130).
    EXPECT_EQ(moved.left, r.left + 50);
    EXPECT_EQ(moved.top, r.top + 30);
    EXPECT_EQ(moved.right - moved.left, 300);
    EXPECT_FALSE(Recorder::Get().Of(WM_MOVE).empty());
    // Hit testing of the frame parts.
    EXPECT_EQ(SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.left + 1, moved.top + 50)), HTLEFT);
    // The right and bottom of a RECT are exclusive, so the last pixel inside the window is at
    // minus 1 on both axes.
    EXPECT_EQ(SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.right - 1, moved.bottom - 1)),
        HTBOTTOMRIGHT);
    EXPECT_EQ(
        SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.left + 60, moved.top + 10)), HTCAPTION);
    EXPECT_EQ(
        SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.left + 60, moved.top + 60)), HTCLIENT);
    EXPECT_EQ(
        SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.right - 14, moved.top + 12)), HTCLOSE);
    EXPECT_EQ(SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(moved.right - 30, moved.top + 12)),
        HTMAXBUTTON);
    // Dragging the right border sizes.
    TestMouseDown(moved.right - 1, moved.top + 80);
    SettleInput();
    // The press is at right - 1 and the release at right + 39, a travel of 40, so the width grows
    // from 300 to 340.
    TestMouseMove(moved.right + 39, moved.top + 80);
    TestMouseUp(moved.right + 39, moved.top + 80);
    SettleInput();
    GetWindowRect(a, &r);
    EXPECT_EQ(r.right - r.left, 340);
    // The close box: WM_SYSCOMMAND, WM_CLOSE, then the window goes.
    Recorder::Get().Clear();
    // r was read again after the sizing, so the click follows the close box to the new right edge.
    TestClick(r.right - 14, r.top + 12);
    SettleInput();
    auto seq = Recorder::Get().Only({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    std::vector<std::pair<HWND, UINT>> want{{a, WM_SYSCOMMAND}, {a, WM_CLOSE}, {a, WM_DESTROY}};
    EXPECT_EQ(seq, want);
    EXPECT_FALSE(IsWindow(a));
}

TEST_F(UserTest, ReleasingTheCloseBoxElsewhereDoesNothing)
{
    HWND a = Top("Frame", 100, 100, 300, 200);
    SettleInput();
    RECT r;
    GetWindowRect(a, &r);
    TestMouseDown(r.right - 14, r.top + 12);
    SettleInput();
    // The release point is inside the window but off the close box. The press alone must neither
    // close nor move the window; the button acts when released over itself.
    TestMouseUp(r.right - 100, r.top + 100);
    SettleInput();
    EXPECT_TRUE(IsWindow(a));
    RECT same;
    GetWindowRect(a, &same);
    EXPECT_TRUE(EqualRect(&r, &same));
}

TEST_F(UserTest, CursorsAndMetrics)
{
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), LoadCursorA(nullptr, IDC_ARROW));
    // The last error is zeroed first, so a nonzero value afterwards must come from the failed
    // load.
    SetLastError(0);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(12345)), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    // Program cursors come from the resource table (the test program carries cursor 10000).
    HCURSOR tool = LoadCursorA(nullptr, MAKEINTRESOURCE(10000));
    ASSERT_NE(tool, nullptr);
    SetCursor(tool);
    EXPECT_EQ(GetCursor(), tool);
    user::CursorImage image;
    ASSERT_TRUE(user::GetCursorImage(tool, &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.hotspotX, 5);
    EXPECT_EQ(image.hotspotY, 7);
    // The fixture is an opaque black and white checkerboard.
    int white = 0, opaque = 0;
    for (uint32_t p : image.argb) {
        // Each pixel holds alpha in its top byte and colour in the lower three. All 1024 must be
        // opaque and exactly 512 white.
        opaque += (p >> 24) == 0xFF;
        white += (p & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_EQ(opaque, 32 * 32);
    EXPECT_EQ(white, 32 * 32 / 2);
    // Neighbouring pixels must differ as well, since the count of white would also fit an image
    // split into two solid halves.
    EXPECT_NE(image.argb[0], image.argb[1]);
    EXPECT_TRUE(DestroyCursor(tool));
    // The handle is dead after the first call, so destroying it again reports failure.
    EXPECT_FALSE(DestroyCursor(tool));
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
    EXPECT_EQ(GetSystemMetrics(SM_CYVTHUMB), 16);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), RGB(0, 128, 128));
    EXPECT_NE(GetSysColorBrush(COLOR_3DFACE), nullptr);
    // Repeated calls return the same brush: system colour brushes are shared, and callers must not
    // delete them.
    EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE), GetSysColorBrush(COLOR_3DFACE));
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
    // Moving over a window lets it set its cursor.
    WNDCLASSA wc{};
    // This window uses DefWindowProcA directly, so it is the default handling that puts up the
    // class cursor when the pointer moves over it.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = "IBeamWindow";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "IBeamWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
        nullptr, nullptr, nullptr);
    TestMouseMove(50, 50);
    TestPump(10); // the cursor is asked for as the move is taken
    EXPECT_EQ(GetCursor(), wc.hCursor);
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(h);
    UnregisterClassA("IBeamWindow", nullptr);
}

TEST_F(UserTest, KeysGoWhereTheFocusIsWhenTheyAreTaken)
{
    HWND top = Top("T", 0, 0, 300, 200);
    HWND a = Child(top, 1, 10, 10, 50, 20);
    HWND b = Child(top, 2, 10, 40, 50, 20);
    SetFocus(a);
    SettleInput();
    Recorder::Get().Clear();
    // The handler moves the focus from A to B while Tab is being handled, with X already waiting
    // in the queue. X must go to the focus as it is when X is taken; choosing the window at
    // injection would send it to A.
    Recorder::Get().On(WM_KEYDOWN, [&](HWND h, WPARAM vk, LPARAM, bool*) {
        if (h == a && vk == VK_TAB)
            SetFocus(b);
        return (LRESULT)0;
    });
    // Both keys are typed before the program takes either.
    TestKeyPress(VK_TAB);
    TestKeyPress('X');
    SettleInput();
    auto downs = Recorder::Get().Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].hwnd, a);
    EXPECT_EQ(downs[1].hwnd, b);
    EXPECT_EQ(downs[1].wParam, (WPARAM)'X');
    auto chars = Recorder::Get().Of(WM_CHAR);
    // Tab makes a WM_CHAR of its own, so the character of X is the second. It is lower case
    // because Shift is not held.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[1].hwnd, b);
    EXPECT_EQ(chars[1].wParam, (WPARAM)'x');
}

TEST_F(UserTest, CaptureSetByAPressTakesTheMovesQueuedBehindIt)
{
    HWND a = Top("A", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND b = Top("B", 300, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    SettleInput();
    Recorder::Get().Clear();
    // The capture is taken inside the press handler, by which time the move over B and the release
    // are already queued.
    Recorder::Get().On(WM_LBUTTONDOWN, [&](HWND h, WPARAM, LPARAM, bool*) {
        SetCapture(h);
        return (LRESULT)0;
    });
    TestMouseDown(50, 50);
    TestMouseMove(350, 60); // over B, before the press is taken
    TestMouseUp(360, 70);
    SettleInput();
    auto moves = Recorder::Get().Of(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    for (auto& m : moves)
        EXPECT_EQ(m.hwnd, a);
    // A sits at the screen origin without a border, so the screen x of the release, 360, is also
    // its client x.
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 360);
    auto up = Recorder::Get().Of(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].hwnd, a);
    for (auto& r : Recorder::Get().Log()) {
        // Hit tests and cursor requests lie outside the WM_MOUSEFIRST to WM_MOUSELAST range, so
        // they are named separately; B must not see those either.
        bool mouse = (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) || r.msg == WM_NCHITTEST
            || r.msg == WM_SETCURSOR;
        EXPECT_FALSE(mouse && r.hwnd == b) << "mouse message " << r.msg << " went to B";
    }
    ReleaseCapture();
}

TEST_F(UserTest, WheelGoesToTheFocusAndUpToTheParent)
{
    HWND top = Top("T", 0, 0, 300, 200);
    HWND child = Child(top, 1, 10, 10, 50, 20);
    SetFocus(child);
    SettleInput();
    Recorder::Get().Clear();
    TestKeyDown(VK_CONTROL);
    // The pointer is inside the top window but well clear of the child, so delivery to the child
    // shows that the focus decides and not the position.
    TestMouseWheel(200, 150, -2);
    TestKeyUp(VK_CONTROL);
    SettleInput();
    auto wheels = Recorder::Get().Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u); // the child's default passes it on
    EXPECT_EQ(wheels[0].hwnd, child);
    EXPECT_EQ(wheels[1].hwnd, top);
    // Two notches towards the user give -2 * 120 = -240. The Control key held during the turn
    // appears in the low word of wParam.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -2 * WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam) & MK_CONTROL, MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 200); // screen coordinates
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 150);
}

TEST_F(UserTest, TypedTextArrivesInTheAnsiCodePageUtf8)
{
    HWND top = Top("T", 0, 0, 300, 200);
    SetFocus(top);
    SettleInput();
    struct Case {
        const char* utf8;
        std::vector<WPARAM> chars;
    } cases[] = {
        {"aZ!", {'a', 'Z', '!'}},
        // e acute (a dead key's result), sharp s, pound: each character's bytes in order
        {"\xc3\xa9\xc3\x9f\xc2\xa3", {0xC3, 0xA9, 0xC3, 0x9F, 0xC2, 0xA3}},
        {"\xe2\x82\xac", {0xE2, 0x82, 0xAC}}, // euro
        // Cyrillic, CJK and an emoji, which no single-byte code page holds
        {"\xd0\x96\xe4\xb8\xad\xf0\x9f\x98\x80",
            {0xD0, 0x96, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}},
        {"\x01\x7f", {}}, // control characters come from key presses, not text
    };
    // With UTF-8 as the ANSI code page, a character outside ASCII arrives as one WM_CHAR per byte.
    // A program has to gather 2 to 4 messages to get the whole character.
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
    for (auto& c : cases) {
        Recorder::Get().Clear();
        TestInputText(c.utf8);
        SettleInput();
        std::vector<WPARAM> got;
        for (auto& r : Recorder::Get().Of(WM_CHAR)) {
            EXPECT_EQ(r.hwnd, top);
            got.push_back(r.wParam);
        }
        EXPECT_EQ(got, c.chars) << c.utf8;
        EXPECT_TRUE(Recorder::Get().Of(WM_KEYDOWN).empty());
    }
    // With a text-delivering backend, key presses make only control characters.
    {
        // The state is shared, so the flag is changed under its lock. The inner scope releases the
        // lock before any input is injected.
        std::lock_guard<std::mutex> g(user::S().lock);
        user::S().textInput = true;
    }
    Recorder::Get().Clear();
    TestKeyPress('Q');
    // Return still yields '\r' from its key press, while Q yields nothing and its letter comes
    // from the text. If both made characters, the letter would arrive twice.
    TestKeyPress(VK_RETURN);
    TestInputText("q");
    SettleInput();
    {
        // The flag is put back before the results are checked. An ASSERT between setting and
        // resetting it would return early and leave it on.
        std::lock_guard<std::mutex> g(user::S().lock);
        user::S().textInput = false;
    }
    std::vector<WPARAM> got;
    for (auto& r : Recorder::Get().Of(WM_CHAR))
        got.push_back(r.wParam);
    EXPECT_EQ(got, (std::vector<WPARAM>{'\r', 'q'}));
}

// A window answering HTTRANSPARENT is looked through: the click goes to the window below it in
// the same thread (a sibling beneath, else the parent), moves too; nothing reaches the window.
TEST_F(UserTest, ClicksPassThroughTransparentWindowsToTheOneBelow)
{
    HWND top = Top("Top", 10, 10, 300, 200);
    HWND glass = Child(top, 1, 0, 0, 100, 100);
    HWND below = Child(top, 2, 0, 0, 100, 100); // created later, so beneath the first
    ASSERT_TRUE(glass && below);
    // The hook captures this list by reference, so adding a window later changes its answers
    // without writing a new hook.
    std::vector<HWND> transparent{glass};
    auto lookThrough = [&](HWND h, WPARAM, LPARAM, bool* handled) {
        if (std::find(transparent.begin(), transparent.end(), h) != transparent.end())
            return (LRESULT)HTTRANSPARENT;
        *handled = false;
        return (LRESULT)0;
    };
    // Both children fill the same rectangle, so this point is (20, 30) in the client area of
    // either one.
    POINT p{20, 30};
    ClientToScreen(glass, &p);
    auto clicksOf = [](HWND h) {
        // One whole click counts as 2, a press and a release. A press reported as WM_LBUTTONDBLCLK
        // is not counted and would leave the total at 1.
        int n = 0;
        for (auto& r : Recorder::Get().Log())
            if (r.hwnd == h && (r.msg == WM_LBUTTONDOWN || r.msg == WM_LBUTTONUP))
                n++;
        return n;
    };
    Recorder::Get().Clear();
    Recorder::Get().On(WM_NCHITTEST, lookThrough);
    TestClick(p.x, p.y);
    SettleInput();
    EXPECT_EQ(clicksOf(glass), 0);
    EXPECT_EQ(clicksOf(below), 2);
    auto downs = Recorder::Get().Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(20, 30)); // in the receiver's client coordinates

    // Both transparent: the parent gets it.
    transparent.push_back(below);
    Recorder::Get().Clear();
    Recorder::Get().On(WM_NCHITTEST, lookThrough);
    // The move is one pixel off the previous click, so the pointer really changes position before
    // the next one.
    TestMouseMove(p.x + 1, p.y);
    TestClick(p.x, p.y);
    SettleInput();
    EXPECT_EQ(clicksOf(glass) + clicksOf(below), 0);
    EXPECT_EQ(clicksOf(top), 2);
    auto moves = Recorder::Get().Of(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    for (auto& m : moves)
        EXPECT_EQ(m.hwnd, top);
}
