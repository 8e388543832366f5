// The desktop's pixels: moved windows carry theirs, drawn areas are remembered for presenting,
// resizing keeps windows reachable and never pulls the buffer from under a drawing thread.
#include "user_recorder.h"
#include "support/WaitUntil.h"
#include "win32/desktop.h"
#include "win32/internal/surface.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

void Settle() { TestPump(200); }

// A window that paints a pattern of its own (so a copy can be told from the desktop).
LRESULT CALLBACK Painter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        for (int y = 0; y < rc.bottom; y += 8)
            for (int x = 0; x < rc.right; x += 8) {
                RECT cell{x, y, x + 8, y + 8};
                HBRUSH b = CreateSolidBrush(RGB(x & 255, y & 255, (x + y) & 255));
                FillRect(dc, &cell, b);
                DeleteObject(b);
            }
        EndPaint(hwnd, &ps);
    }
    return Recorder::Proc(hwnd, msg, wParam, lParam);
}

void RegisterPainter()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Painter;
        wc.lpszClassName = "Painter";
        RegisterClassA(&wc);
        registered = true;
    }
}

HWND PainterWindow(int x, int y, int w, int h)
{
    RegisterPainter();
    return CreateWindowExA(0, "Painter", "Painter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h,
        nullptr, nullptr, nullptr, nullptr);
}

size_t PaintsOf(HWND h)
{
    size_t n = 0;
    for (auto& r : Recorder::Get().Log())
        n += r.hwnd == h && (r.msg == WM_PAINT || r.msg == WM_NCPAINT || r.msg == WM_ERASEBKGND);
    return n;
}

std::vector<RECT> TakeDirty()
{
    GdiLockSurfaces();
    auto d = GdiTakeSurfaceDirty(&user::S().surface);
    GdiUnlockSurfaces();
    return d;
}

} // namespace

TEST_F(UserTest, AMovedWindowCarriesItsPixels)
{
    HWND h = PainterWindow(50, 60, 240, 160);
    Settle();
    TestImage before, after;
    ASSERT_TRUE(TestCaptureWindow(h, &before));
    Recorder::Get().Clear();
    ASSERT_TRUE(SetWindowPos(h, nullptr, 310, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    Settle();
    EXPECT_EQ(PaintsOf(h), 0u) << "the window painted itself again";
    ASSERT_TRUE(TestCaptureWindow(h, &after));
    ASSERT_EQ(after.width, before.width);
    EXPECT_EQ(after.pixels, before.pixels);
    TestImage desk;
    ASSERT_TRUE(TestCaptureDesktop(&desk));
    EXPECT_EQ(desk.At(60, 70), 0x008080u) << "the old place shows the desktop";
    // Moved partly off the desktop and back: what was hidden is painted, the rest still matches.
    SetWindowPos(h, nullptr, 700, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    Recorder::Get().Clear();
    SetWindowPos(h, nullptr, 310, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    EXPECT_GT(PaintsOf(h), 0u);
    ASSERT_TRUE(TestCaptureWindow(h, &after));
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(UserTest, OnlyDrawnAreasAreLeftToPresent)
{
    HWND h = PainterWindow(100, 100, 120, 90);
    Settle();
    TakeDirty();
    InvalidateRect(h, nullptr, TRUE);
    Settle();
    RECT win;
    GetWindowRect(h, &win);
    auto dirty = TakeDirty();
    ASSERT_FALSE(dirty.empty());
    for (auto& r : dirty) {
        RECT in;
        IntersectRect(&in, &r, &win);
        EXPECT_TRUE(EqualRect(&in, &r)) << r.left << "," << r.top << " " << r.right << ","
                                        << r.bottom << " lies outside the window";
    }
    EXPECT_TRUE(TakeDirty().empty());
    // A move leaves the old place and the new one to present, nothing else.
    SetWindowPos(h, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Settle();
    RECT moved;
    GetWindowRect(h, &moved);
    RECT both;
    UnionRect(&both, &win, &moved);
    long area = 0;
    for (auto& r : TakeDirty()) {
        RECT a, b;
        area += (long)(IntersectRect(&a, &r, &win) ? (a.right - a.left) * (a.bottom - a.top) : 0)
            + (IntersectRect(&b, &r, &moved) ? (b.right - b.left) * (b.bottom - b.top) : 0);
        RECT in;
        IntersectRect(&in, &r, &both);
        EXPECT_TRUE(EqualRect(&in, &r));
    }
    EXPECT_EQ(area, 2L * (win.right - win.left) * (win.bottom - win.top));
}

TEST_F(UserTest, ResizingTheDesktopWhileAnotherThreadDrawsIsSafe)
{
    std::atomic<bool> stop{false};
    std::atomic<int> fills{0};
    std::thread painter([&] {
        // One screen DC held throughout, as a program keeps one: only the surface lock stands
        // between its drawing and a resize.
        HDC dc = GetDC(nullptr);
        while (!stop) {
            RECT rc{0, 0, 2000, 2000};
            HBRUSH b = CreateSolidBrush(RGB(fills & 255, 0, 0));
            FillRect(dc, &rc, b);
            DeleteObject(b);
            ++fills;
        }
        ReleaseDC(nullptr, dc);
    });
    // Every size is new and larger, so each resize moves the pixels to fresh memory.
    for (int i = 0; i < 30; i++) {
        KelborResizeDesktop(640 + 8 * i, 480 + 6 * i);
        TestImage img;
        EXPECT_TRUE(TestCaptureDesktop(&img));
        GdiLockSurfaces();
        TakeDirty();
        GdiUnlockSurfaces();
        while (fills < i) // let the painter reach every size
            std::this_thread::yield();
    }
    stop = true;
    painter.join();
    EXPECT_GE(fills.load(), 30);
}

TEST_F(UserTest, ShrinkingTheDesktopKeepsWindowsReachable)
{
    HWND wide = Top("Wide", 500, 100, 400, 300);
    HWND low = Top("Low", 50, 520, 200, 150);
    HWND fixed = Top("Fixed", 560, 40, 200, 120, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    HWND big = Top("Big", 0, 0, 780, 580);
    ShowWindow(big, SW_MAXIMIZE);
    Settle();
    KelborResizeDesktop(640, 480);
    Settle();
    RECT desk{0, 0, 640, 480};
    for (HWND h : {wide, low, fixed}) {
        RECT r, in;
        GetWindowRect(h, &r);
        IntersectRect(&in, &r, &desk);
        EXPECT_TRUE(EqualRect(&in, &r))
            << "window at " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        // Its caption and close box can be reached with the mouse.
        POINT closeBox{r.right - 14, r.top + 12};
        EXPECT_TRUE(PtInRect(&desk, closeBox));
    }
    RECT r;
    GetWindowRect(wide, &r);
    EXPECT_EQ(r.right - r.left, 400) << "a window that fits keeps its size";
    GetWindowRect(big, &r);
    EXPECT_LE(r.left, 0);
    EXPECT_GE(r.right, 640);
    EXPECT_GE(r.bottom, 480);
    EXPECT_LT(r.right - r.left, 700) << "the maximized window follows the smaller desktop";
    // A window larger than the desktop shrinks to it when it can be sized.
    KelborResizeDesktop(320, 240);
    Settle();
    GetWindowRect(wide, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_LE(r.right, 320);
    EXPECT_LE(r.bottom, 240);
}

// A resized desktop tells every top-level window that the work area changed, once the windows
// stand within it again (the programs re-read their settings then); children hear nothing, and a
// desktop left at its size tells no one.
TEST_F(UserTest, ResizingTheDesktopTellsTheTopLevelWindowsOfTheNewWorkArea)
{
    HWND a = Top("A", 500, 100, 280, 200);
    HWND b = Top("B", 20, 20, 200, 150);
    HWND child = Child(a, 1, 5, 5, 50, 50);
    Settle();
    Recorder::Get().Clear();
    RECT seenByA{};
    Recorder::Get().On(WM_SETTINGCHANGE, [&](HWND hwnd, WPARAM, LPARAM, bool*) {
        if (hwnd == a)
            GetWindowRect(a, &seenByA);
        return (LRESULT)0;
    });
    KelborResizeDesktop(640, 480);
    Settle();
    auto told = Recorder::Get().Of(WM_SETTINGCHANGE);
    std::vector<HWND> windows;
    for (const Rec& r : told) {
        windows.push_back(r.hwnd);
        EXPECT_EQ(r.wParam, (WPARAM)SPI_GETWORKAREA);
    }
    std::sort(windows.begin(), windows.end());
    std::vector<HWND> want{a, b};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(windows, want);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), child), 0);
    EXPECT_LE(seenByA.right, 640) << "told after it was moved into the smaller desktop";
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.right, 640);
    Recorder::Get().Clear();
    KelborResizeDesktop(640, 480);
    Settle();
    EXPECT_TRUE(Recorder::Get().Of(WM_SETTINGCHANGE).empty());
}

TEST_F(UserTest, AMovedChildIsCarriedOnlyWhereItsParentSparesIt)
{
    for (DWORD clip : {0ul, (unsigned long)WS_CLIPCHILDREN}) {
        HWND parent = Top("Parent", 20, 20, 500, 400, WS_OVERLAPPEDWINDOW | WS_VISIBLE | clip);
        RegisterPainter();
        HWND child = CreateWindowExA(0, "Painter", "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 80,
            parent, nullptr, nullptr, nullptr);
        Settle();
        TestImage before, after;
        ASSERT_TRUE(TestCaptureWindow(child, &before));
        Recorder::Get().Clear();
        SetWindowPos(child, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Settle();
        // Without WS_CLIPCHILDREN the parent paints the old place over the child: it paints too.
        EXPECT_EQ(PaintsOf(child) > 0, clip == 0) << "clip children " << clip;
        ASSERT_TRUE(TestCaptureWindow(child, &after));
        EXPECT_EQ(after.pixels, before.pixels);
        TestResetDesktop(800, 600);
    }
}

namespace {

// A backend that presents as the SDL one does (the drawn areas copied to its own picture) and
// counts its presents. Its frame is long enough that a burst fits in one.
class CountingBackend : public user::Backend {
public:
    bool Owns(DWORD thread) override { return thread == owner; }
    void Present() override
    {
        GdiLockSurfaces();
        Win32Surface& s = user::S().surface;
        if ((int)shown.size() != s.width * s.height) {
            shown.assign((size_t)s.width * s.height, 0);
            GdiSurfaceDirty(&s, nullptr);
        }
        for (const RECT& r : GdiTakeSurfaceDirty(&s))
            for (int y = r.top; y < r.bottom; y++)
                for (int x = r.left; x < r.right; x++)
                    shown[(size_t)y * s.width + x] = s.bits[(size_t)y * s.stride + x] & 0xFFFFFF;
        GdiUnlockSurfaces();
        presents++;
    }
    void Poll(int ms) override
    {
        polls++;
        if (onPoll)
            onPoll();
        // Waiting for input (a negative wait has no end): this one ends the wait at once.
        if (ms != 0)
            PostThreadMessageA(owner, WM_USER + 7, 0, 0);
    }
    bool SetClipboardText(const char*) override { return false; }
    std::string GetClipboardText() override { return ""; }
    int FrameInterval() override { return frame; }

    DWORD owner = GetCurrentThreadId();
    int frame = 60 * 60 * 1000;
    int presents = 0, polls = 0;
    std::vector<uint32_t> shown;
    // What a person did meanwhile, read from the backend with each poll.
    std::function<void()> onPoll;
};

// Installs a backend for the scope of a test, whatever way the test leaves.
struct Installed {
    explicit Installed(user::Backend* b) { user::SetBackend(b); }
    ~Installed() { user::SetBackend(nullptr); }
};

} // namespace

TEST_F(UserTest, ABurstOfProgressUpdatesPresentsOnceAndTheLastFrameIsShown)
{
    HWND bar = CreateWindowExA(0, PROGRESS_CLASS, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER, 100,
        100, 300, 30, nullptr, nullptr, nullptr, nullptr);
    HWND line = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 140, 300, 20, nullptr,
        nullptr, nullptr, nullptr);
    SendMessageA(bar, PBM_SETRANGE32, 0, 1000);
    Settle();
    CountingBackend counting;
    std::optional<Installed> installed(&counting);
    // Each update changes the picture and serves the windows' messages as a progress window does.
    MSG m;
    for (int i = 1; i <= 1000; i++) {
        SendMessageA(bar, PBM_SETPOS, i, 0);
        SetWindowTextA(line, ("Reading brush " + std::to_string(i)).c_str());
        for (HWND h : {bar, line})
            while (PeekMessageA(&m, h, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
    }
    int duringBurst = counting.presents;
    // The program then waits for input: what it drew last goes out before the wait.
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 7u);
    installed.reset();
    EXPECT_LE(duringBurst, 1);
    EXPECT_EQ(counting.presents, duringBurst + 1);
    TestImage now;
    ASSERT_TRUE(TestCaptureDesktop(&now));
    ASSERT_EQ(counting.shown.size(), now.pixels.size());
    EXPECT_TRUE(counting.shown == now.pixels) << "the presented picture is not the last one drawn";
    char text[64];
    GetWindowTextA(line, text, sizeof text);
    EXPECT_STREQ(text, "Reading brush 1000");
}

TEST_F(UserTest, ABusyThreadPresentsAgainOnceAFrameHasPassed)
{
    CountingBackend counting;
    counting.frame = 1;
    std::optional<Installed> installed(&counting);
    MSG m;
    bool framed = testwait::WaitUntil(
        [&] { return counting.presents >= 3; }, [&] { PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); });
    installed.reset();
    EXPECT_TRUE(framed);
    // Input is read with every frame: a busy thread still answers a person.
    EXPECT_EQ(counting.polls, counting.presents);
}

// A loop busy with its work that only asks whether input waits (as a playback does) still reads
// what a person types, and shows what it drew.
TEST_F(UserTest, ALoopAskingOnlyTheQueueStatusReadsInputAndPresents)
{
    HWND h = Top("Busy", 10, 10, 200, 100);
    SetFocus(h);
    Settle();
    GetQueueStatus(QS_ALLINPUT);
    CountingBackend counting;
    counting.frame = 1;
    counting.onPoll = [&] {
        if (counting.polls == 2)
            TestKeyDown('A');
        else if (counting.polls == 4)
            TestKeyUp('A');
    };
    std::optional<Installed> installed(&counting);
    const bool stroke = testwait::WaitUntil(
        [&] { return (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY) && counting.polls >= 4; });
    installed.reset();
    EXPECT_TRUE(stroke) << "the key stroke never arrived";
    EXPECT_GE(counting.presents, 4);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE));
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    DestroyWindow(h);
}

namespace {

// A backend that waits for input as the SDL one does, until woken or the wait is over, and
// records each wait it was asked for.
class WaitingBackend : public user::Backend {
public:
    bool Owns(DWORD thread) override { return thread == owner; }
    void Present() override {}
    void Poll(int ms) override
    {
        std::unique_lock<std::mutex> g(lock);
        waits.push_back(ms);
        changed.notify_all();
        auto woken = [&] { return woke; };
        if (ms < 0)
            changed.wait(g, woken);
        else
            changed.wait_for(g, std::chrono::milliseconds(ms), woken);
        woke = false;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> g(lock);
        woke = true;
        changed.notify_all();
    }
    bool SetClipboardText(const char*) override { return false; }
    std::string GetClipboardText() override { return ""; }
    size_t Waits()
    {
        std::lock_guard<std::mutex> g(lock);
        return waits.size();
    }

    DWORD owner = GetCurrentThreadId();
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> waits;
    bool woke = false;
};

} // namespace

// A program with nothing to do sleeps in the backend's wait until something comes, however long
// that is: no wake-ups on a clock while no timer is due.
TEST_F(UserTest, AnIdleProgramWaitsForInputWithoutWakingUp)
{
    HWND h = Top("Idle", 10, 10, 200, 100);
    Settle();
    // Another thread posts to the window once the program sleeps in the backend's wait.
    auto postOnceWaiting = [h](WaitingBackend& waiting) {
        return std::thread([h, &waiting] {
            testwait::WaitUntil([&] { return waiting.Waits() > 0; });
            PostMessageA(h, WM_USER + 9, 0, 0);
        });
    };
    for (bool message : {true, false}) {
        SCOPED_TRACE(message ? "GetMessage" : "WaitMessage");
        WaitingBackend waiting;
        std::optional<Installed> installed(&waiting);
        std::thread other = postOnceWaiting(waiting);
        MSG m;
        if (message) {
            ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
            EXPECT_EQ(m.message, (UINT)WM_USER + 9u);
        } else {
            EXPECT_TRUE(WaitMessage());
            EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        }
        other.join();
        installed.reset();
        EXPECT_EQ(waiting.waits, std::vector<int>{-1});
    }
    // A timer bounds the wait by its time.
    TestSetTickCount(1000);
    SetTimer(h, 3, 400, nullptr);
    WaitingBackend waiting;
    std::optional<Installed> installed(&waiting);
    std::thread other = postOnceWaiting(waiting);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    other.join();
    installed.reset();
    KillTimer(h, 3);
    ASSERT_FALSE(waiting.waits.empty());
    EXPECT_EQ(waiting.waits.front(), 400);
}

TEST(DesktopWindow, EachProgramsWindowHasItsTitleAndItsOwnPlace)
{
    const struct {
        int ux, uy, uw, uh, w, h, step, x, y;
    } cases[] = {
        {0, 0, 1600, 1200, 800, 600, 0, 400, 300}, // centred
        {0, 0, 1600, 1200, 800, 600, 1, 448, 348}, // the next program beside it
        {0, 0, 1600, 1200, 800, 600, 2, 496, 396},
        {100, 50, 1600, 1200, 800, 600, 1, 548, 398}, // the usable area's own origin
        {0, 0, 1600, 1200, 1560, 1180, 1, 40, 20}, // kept inside while it fits
        {0, 0, 800, 600, 1024, 768, 1, 0, 0}, // larger than the area: its corner
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        KelborDesktopWindowPlace(c.ux, c.uy, c.uw, c.uh, c.w, c.h, c.step, &x, &y);
        EXPECT_EQ(x, c.x) << c.w << "x" << c.h << " step " << c.step;
        EXPECT_EQ(y, c.y) << c.w << "x" << c.h << " step " << c.step;
    }
    EXPECT_STREQ(KelborDesktopWindowTitle(), "Kelbor");
    KelborSetDesktopWindow("Kilnset", 1);
    EXPECT_STREQ(KelborDesktopWindowTitle(), "Kilnset");
    EXPECT_EQ(KelborDesktopWindowStep(), 1);
    KelborSetDesktopWindow(nullptr, -3);
    EXPECT_STREQ(KelborDesktopWindowTitle(), "Kelbor");
    EXPECT_EQ(KelborDesktopWindowStep(), 0);
}

// A tool window with child controls dragged partly off the desktop or under another top-level
// window and back: afterwards the desktop shows exactly what a full repaint of the same layout
// shows (no teal or old pieces left inside it, nothing lost beneath it).
namespace {

struct DragCase {
    const char* name;
    std::vector<POINT> path; // the tool window's positions, ending where it began
    bool pumpEachStep;
};

std::vector<POINT> Steps(POINT from, POINT to, int n)
{
    std::vector<POINT> out;
    for (int i = 1; i <= n; i++)
        out.push_back(POINT{from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n});
    return out;
}

std::vector<POINT> Trip(POINT home, POINT away, int n)
{
    std::vector<POINT> go = Steps(home, away, n), back = Steps(away, home, n);
    go.insert(go.end(), back.begin(), back.end());
    return go;
}

const POINT kHome{460, 120};

const DragCase kDrags[] = {
    {"off the bottom, painting on the way", Trip(kHome, POINT{400, 470}, 8), true},
    {"off the bottom, painting at the end", Trip(kHome, POINT{400, 470}, 8), false},
    {"off the right, painting on the way", Trip(kHome, POINT{720, 160}, 6), true},
    {"under a window, painting on the way", Trip(kHome, POINT{560, 330}, 6), true},
    {"under a window, painting at the end", Trip(kHome, POINT{560, 330}, 6), false},
    {"under a window then off the bottom", [] {
         std::vector<POINT> p = Steps(kHome, POINT{560, 330}, 5), q = Steps(POINT{560, 330},
             POINT{560, 520}, 5), r = Steps(POINT{560, 520}, kHome, 7);
         p.insert(p.end(), q.begin(), q.end());
         p.insert(p.end(), r.begin(), r.end());
         return p;
     }(), true},
};

class DragBack : public UserTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(DragBack, TheDesktopMatchesAFreshRepaint)
{
    const DragCase& c = kDrags[GetParam()];
    HWND main = PainterWindow(20, 20, 560, 420);
    // Children of the window beneath too: what the tool window uncovers of them draws again.
    CreateWindowExA(0, "BUTTON", "Beneath", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 300, 300, 120,
        30, main, (HMENU)9, nullptr, nullptr);
    HWND tools = CreateWindowExA(WS_EX_TOOLWINDOW, "Painter", "Tools",
        WS_CAPTION | WS_CLIPCHILDREN | WS_VISIBLE, kHome.x, kHome.y, 110, 230, main, nullptr,
        nullptr, nullptr);
    ASSERT_NE(tools, nullptr);
    // Buttons in a column, a row that reaches over the right part, and a patterned pane.
    const char* names[] = {"Zoom", "Pick", "Lock", "Eye", "Box", "Cone"};
    for (int i = 0; i < 6; i++)
        CreateWindowExA(0, "BUTTON", names[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
            2 + (i % 2) * 26, 2 + (i / 2) * 26, 26, 26, tools, (HMENU)(uintptr_t)(10 + i), nullptr,
            nullptr);
    CreateWindowExA(0, "BUTTON", "Row", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 2, 82, 100, 24,
        tools, (HMENU)20, nullptr, nullptr);
    CreateWindowExA(0, "Painter", "", WS_CHILD | WS_VISIBLE, 4, 110, 96, 60, tools, nullptr,
        nullptr, nullptr);
    // Another top-level window the tool window goes under.
    HWND other = CreateWindowExA(0, "Painter", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 380,
        190, 180, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Settle();
    for (POINT p : c.path) {
        ASSERT_TRUE(SetWindowPos(
            tools, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
        if (c.pumpEachStep)
            Settle();
    }
    Settle();
    TestImage dragged, fresh;
    ASSERT_TRUE(TestCaptureDesktop(&dragged));
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Settle();
    ASSERT_TRUE(TestCaptureDesktop(&fresh));
    ASSERT_EQ(dragged.width, fresh.width);
    ASSERT_EQ(dragged.height, fresh.height);
    int diffs = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < fresh.height; y++)
        for (int x = 0; x < fresh.width; x++)
            if (dragged.At(x, y) != fresh.At(x, y) && diffs++ == 0)
                firstX = x, firstY = y;
    EXPECT_EQ(diffs, 0) << c.name << ": first difference at " << firstX << "," << firstY;
    if (diffs) {
        std::string home = getenv("KELBOR_HOME") ? getenv("KELBOR_HOME") : ".";
        TestWritePng(dragged, (home + "/drag_back_dragged.png").c_str());
        TestWritePng(fresh, (home + "/drag_back_fresh.png").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DragBack,
    ::testing::Range(0, (int)(sizeof kDrags / sizeof kDrags[0])),
    [](const ::testing::TestParamInfo<int>& test) {
        std::string n = kDrags[test.param].name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });
