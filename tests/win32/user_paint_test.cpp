// Pixels on the desktop: frames, backgrounds, clipping of overlapped windows, captures, PNG.
#include "user_recorder.h"

#include <cstdio>
#include <functional>
#include <filesystem>
#include <cstdlib>
#include <string>

namespace {

const uint32_t kTeal = 0x008080, kNavy = 0x000080, kGrey = 0x808080, kWhite = 0xFFFFFF,
               kRed = 0xFF0000, kFace = 0xC0C0C0;

void EnsureWhiteClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recorder::Proc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "RecorderWhite";
    ASSERT_NE(RegisterClassA(&wc), 0);
    done = true;
}

HWND White(const char* title, int x, int y, int w, int h, DWORD style)
{
    return CreateWindowExA(
        0, "RecorderWhite", title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

// The window paints its whole client red, though only the update area shows it; the others
// paint as their class does.
void PaintWholeClientRed(HWND window)
{
    Recorder::Get().On(WM_PAINT, [window](HWND w, WPARAM, LPARAM, bool* handled) {
        if (w != window) {
            *handled = false;
            return (LRESULT)0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all;
        GetClientRect(w, &all);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        return (LRESULT)0;
    });
}

uint32_t Pixel(int x, int y)
{
    TestImage img;
    EXPECT_TRUE(TestCaptureDesktop(&img));
    return img.At(x, y);
}

std::string HomeFile(const char* name)
{
    const char* home = getenv("KELBOR_HOME");
    std::string dir = home ? home : ".";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

} // namespace

TEST_F(UserTest, FramesBackgroundsAndTheDesktopArePainted)
{
    EnsureWhiteClass();
    HWND a = White("A", 50, 50, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    TestPump(100);
    EXPECT_EQ(Pixel(10, 10), kTeal);
    EXPECT_EQ(Pixel(200, 50 + 4 + 3), kNavy); // active caption
    EXPECT_EQ(Pixel(200, 50 + 4 + 18), kFace); // the line under the caption
    EXPECT_EQ(Pixel(200, 150), kWhite); // client background
    EXPECT_EQ(Pixel(50 + 1, 150), kWhite); // inner frame highlight
    EXPECT_EQ(Pixel(50 + 299, 150), 0u); // outer dark shadow
    EXPECT_EQ(Pixel(50 + 2, 150), kFace); // sizing border
    // Another window takes the activation: the caption turns grey.
    HWND b = White("B", 500, 300, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    TestPump(100);
    EXPECT_EQ(Pixel(200, 50 + 4 + 3), kGrey);
    EXPECT_EQ(Pixel(600, 300 + 4 + 3), kNavy);
    (void)a;
    (void)b;
}

TEST_F(UserTest, PaintingIsClippedToWhatTheWindowShows)
{
    EnsureWhiteClass();
    HWND a = White("A", 50, 50, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND b = White("B", 100, 100, 100, 100, WS_POPUP | WS_VISIBLE);
    TestPump(100);
    PaintWholeClientRed(a);
    RECT left{0, 0, 40, 200};
    InvalidateRect(a, &left, FALSE);
    TestPump(100);
    EXPECT_EQ(Pixel(60, 100), kRed); // inside the update area
    EXPECT_EQ(Pixel(300, 100), kWhite); // outside it
    InvalidateRect(a, nullptr, FALSE);
    TestPump(100);
    EXPECT_EQ(Pixel(300, 100), kRed);
    EXPECT_EQ(Pixel(150, 150), kWhite); // b lies above a
    // Moving b away uncovers a, which paints the uncovered part.
    SetWindowPos(b, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TestPump(100);
    EXPECT_EQ(Pixel(150, 150), kRed);
    EXPECT_EQ(Pixel(550, 450), kWhite);
    EXPECT_EQ(Pixel(120, 300), kTeal); // the desktop where a does not reach
    // Destroying a shows the desktop again.
    DestroyWindow(a);
    TestPump(100);
    EXPECT_EQ(Pixel(150, 150), kTeal);
}

// Scrolling a window moves its own pixels: what lay under another window over it (a palette over
// the frame's client) is painted again where it lands, not left showing that window's picture.
TEST_F(UserTest, ScrollingRepaintsWhatCameFromUnderAnotherWindow)
{
    EnsureWhiteClass();
    HWND a = White("A", 50, 50, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND b = White("B", 100, 100, 100, 100, WS_POPUP | WS_VISIBLE);
    PaintWholeClientRed(a);
    InvalidateRect(a, nullptr, FALSE);
    TestPump(100);
    ASSERT_EQ(Pixel(150, 95), kRed);
    ASSERT_EQ(Pixel(150, 105), kWhite) << "b over a";
    for (int i = 0; i < 3; ++i) {
        ScrollWindowEx(a, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        TestPump(100);
    }
    for (int y = 70; y < 100; y += 3)
        EXPECT_EQ(Pixel(150, y), kRed) << y;
    EXPECT_EQ(Pixel(150, 105), kWhite) << "b still over a";
    (void)b;
}

TEST_F(UserTest, UpdateRegionsAreRegions)
{
    HWND a = Top("A", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    TestPump(100);
    RECT r1{0, 0, 10, 10}, r2{100, 100, 110, 110};
    InvalidateRect(a, &r1, FALSE);
    InvalidateRect(a, &r2, FALSE);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(a, rgn, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(rgn, 5, 5));
    EXPECT_FALSE(PtInRegion(rgn, 50, 50)); // not a bounding box
    HRGN part = CreateRectRgn(0, 0, 10, 10);
    ValidateRgn(a, part);
    EXPECT_EQ(GetUpdateRgn(a, rgn, FALSE), SIMPLEREGION);
    RECT box;
    GetUpdateRect(a, &box, FALSE);
    EXPECT_TRUE(EqualRect(&box, &r2));
    DeleteObject(part);
    DeleteObject(rgn);
}

TEST_F(UserTest, CaptureAndPngOfTheProgramFrame)
{
    // The same frame the gridwork program opens: its headless capture is what an SDL screenshot
    // of the program shows (scripts/gridwork-xvfb-check compares the two).
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "CaptureFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND frame
        = CreateWindowExA(0, "CaptureFrame", "Gridwork", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100,
            75, 600, 450, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    TestPump(100);
    TestImage desk, win;
    ASSERT_TRUE(TestCaptureDesktop(&desk));
    EXPECT_EQ(desk.width, 800);
    EXPECT_EQ(desk.height, 600);
    ASSERT_TRUE(TestCaptureWindow(frame, &win));
    EXPECT_EQ(win.width, 600);
    EXPECT_EQ(win.height, 450);
    EXPECT_EQ(win.At(300, 200), kFace);
    // The title is drawn: caption text pixels lie in the caption's left part.
    int white = 0;
    for (int y = 4; y < 22; y++)
        for (int x = 4; x < 80; x++)
            white += win.At(x, y) == kWhite;
    EXPECT_GT(white, 20);
    std::string path = HomeFile("gridwork_headless.png");
    ASSERT_TRUE(TestWritePng(desk, path.c_str()));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(fread(sig, 1, 8, f), 8u);
    fclose(f);
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
    EXPECT_FALSE(TestWritePng(desk, "/nonexistent-folder/x.png"));
    TestImage empty;
    EXPECT_FALSE(TestWritePng(empty, path.c_str()));
    DestroyWindow(frame);
    UnregisterClassA("CaptureFrame", nullptr);
}

TEST_F(UserTest, ResizingTheDesktopRepaintsIt)
{
    HWND a = Top("A", 10, 10, 200, 100);
    TestPump(100);
    TestResetDesktop(640, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.bottom, 480);
    TestImage img;
    TestCaptureDesktop(&img);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.At(600, 400), kTeal);
    (void)a;
}

// A DC taken before another window comes over its window (a pane holding its DC while a menu
// opens above it) draws only where its window still shows, and again where it shows once more.
TEST_F(UserTest, AHeldDcFollowsTheWindowsThatComeOverItsWindow)
{
    EnsureWhiteClass();
    HWND below = White("Below", 50, 50, 300, 200, WS_POPUP | WS_VISIBLE);
    TestPump(100);
    HDC held = GetDC(below);
    ASSERT_NE(held, nullptr);
    HWND menu = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "RecorderWhite", "",
        WS_POPUP | WS_BORDER, 150, 100, 120, 80, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    TestPump(100);
    HBRUSH red = CreateSolidBrush(RGB(0xFF, 0, 0));
    RECT all{0, 0, 300, 200};
    FillRect(held, &all, red);
    // Around the window above: drawn; under it: the window above as it painted itself.
    EXPECT_EQ(Pixel(60, 60), kRed);
    EXPECT_EQ(Pixel(200, 140), kWhite);
    // Gone again, the window below takes the held DC's drawing everywhere.
    DestroyWindow(menu);
    FillRect(held, &all, red);
    EXPECT_EQ(Pixel(200, 140), kRed);
    ReleaseDC(below, held);
    DeleteObject(red);
    DestroyWindow(below);
}

// What is not on the screen uncovers nothing: a hidden window, or one inside a hidden window, is
// moved, sized or shown without the window beneath it painting, while a shown one that moves off
// it makes it paint. An area uncovered inside that window's client leaves its frame as it is.
TEST_F(UserTest, OnlyWhatWasOnTheScreenUncoversTheWindowBeneath)
{
    HWND beneath = Top("Beneath", 20, 20, 400, 300);
    HWND hidden = Top("Hidden", 60, 60, 200, 150, WS_OVERLAPPEDWINDOW);
    HWND inner = Child(hidden, 1, 10, 10, 100, 80, WS_CHILD);
    // Over the frame of the window beneath and into its client.
    HWND shown = Top("Shown", 10, 10, 80, 60, WS_POPUP | WS_VISIBLE);
    const UINT still = SWP_NOZORDER | SWP_NOACTIVATE;
    struct Case {
        const char* what;
        std::function<void()> act;
        bool paints, paintsFrame;
    } cases[] = {
        {"a hidden window moved",
            [&] { SetWindowPos(hidden, nullptr, 90, 80, 0, 0, SWP_NOSIZE | still); }, false, false},
        {"a hidden window sized",
            [&] { SetWindowPos(hidden, nullptr, 0, 0, 300, 250, SWP_NOMOVE | still); }, false,
            false},
        {"a child shown in a hidden window", [&] { ShowWindow(inner, SW_SHOWNA); }, false, false},
        {"a child moved in a hidden window",
            [&] { SetWindowPos(inner, nullptr, 40, 30, 0, 0, SWP_NOSIZE | still); }, false, false},
        {"a shown window moved off the frame",
            [&] { SetWindowPos(shown, nullptr, 150, 120, 0, 0, SWP_NOSIZE | still); }, true, true},
        {"a shown window moved within the client",
            [&] { SetWindowPos(shown, nullptr, 170, 140, 0, 0, SWP_NOSIZE | still); }, true, false},
    };
    for (const Case& c : cases) {
        TestPump(100);
        Recorder::Get().Clear();
        c.act();
        TestPump(100);
        int paints = 0, frames = 0;
        for (const Rec& r : Recorder::Get().Of(WM_PAINT))
            paints += r.hwnd == beneath;
        for (const Rec& r : Recorder::Get().Of(WM_NCPAINT))
            frames += r.hwnd == beneath;
        EXPECT_EQ(paints > 0, c.paints) << c.what;
        EXPECT_EQ(frames > 0, c.paintsFrame) << c.what;
    }
}

// A frame measured again without its client moving (a menu bar redrawn with as many rows) draws
// its frame only: its client is not cleared, its children do not repaint, and it is not told of
// a size. One whose client
// does change (a menu bar given to a window that had none) is told its new size and repaints.
TEST_F(UserTest, AFrameMeasuredAgainInPlaceRedrawsOnlyTheFrame)
{
    HWND top = Top("Menus", 40, 40, 400, 300);
    HWND inner = Child(top, 1, 10, 10, 120, 90);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 100, "&File");
    struct Case {
        const char* what;
        std::function<void()> act;
        bool clientChanges;
    } cases[] = {
        {"a menu bar given", [&] { ASSERT_TRUE(SetMenu(top, bar)); }, true},
        {"the same menu bar drawn again", [&] { ASSERT_TRUE(DrawMenuBar(top)); }, false},
        {"the frame measured again",
            [&] {
                SetWindowPos(top, nullptr, 0, 0, 0, 0,
                    SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            },
            false},
    };
    for (const Case& c : cases) {
        TestPump(100);
        RECT before;
        GetClientRect(top, &before);
        Recorder::Get().Clear();
        c.act();
        TestPump(100);
        RECT after;
        GetClientRect(top, &after);
        EXPECT_EQ(!EqualRect(&before, &after), c.clientChanges) << c.what;
        auto count = [](UINT msg, HWND hwnd) {
            int n = 0;
            for (const Rec& r : Recorder::Get().Of(msg))
                n += r.hwnd == hwnd;
            return n;
        };
        EXPECT_GT(count(WM_NCPAINT, top), 0) << c.what;
        EXPECT_EQ(count(WM_SIZE, top) > 0, c.clientChanges) << c.what;
        // Its paint message may come to draw the frame; the client is not cleared.
        EXPECT_EQ(count(WM_ERASEBKGND, top) > 0, c.clientChanges) << c.what;
        EXPECT_EQ(count(WM_PAINT, inner) > 0, c.clientChanges) << c.what;
    }
    DestroyWindow(top);
}

// A window whose paint only validates its client (it has nothing to draw, as a pane in a
// minimised window) is not asked to paint again: a frame it still owes is drawn after its paint,
// whatever asked for it (its parent raised, a frame invalidated, a window moved off its frame).
TEST_F(UserTest, APaintThatOnlyValidatesIsNotAskedAgain)
{
    const auto onlyValidate = [] {
        Recorder::Get().On(WM_PAINT, [](HWND hwnd, WPARAM, LPARAM, bool*) {
            ValidateRect(hwnd, nullptr);
            return LRESULT(0);
        });
    };
    HWND top = Top("Validates", 40, 40, 400, 300);
    HWND pane = Child(top, 1, 10, 10, 120, 90);
    HWND other = Top("Other", 300, 200, 200, 150);
    HWND cover = Top("Cover", 20, 20, 200, 100);
    TestPump(200);
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the parent raised",
            [&] { SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"a frame invalidated",
            [&] { RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); }},
        {"a window moved off its caption",
            [&] {
                SetWindowPos(cover, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
                TestPump(200);
                SetWindowPos(cover, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }},
        {"the other window raised over it and back",
            [&] {
                SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }},
    };
    for (const Case& c : cases) {
        Recorder::Get().Clear();
        onlyValidate();
        c.act();
        // Every paint is served, and nothing asks again: the queue empties.
        EXPECT_LT(TestPump(2000), 2000) << c.what;
        MSG m;
        EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << c.what;
        int topFrames = 0;
        for (const Rec& r : Recorder::Get().Of(WM_NCPAINT))
            topFrames += r.hwnd == top;
        EXPECT_GT(topFrames, 0) << c.what;
        // The caption (of an inactive window) is drawn where the cover left it.
        EXPECT_EQ(Pixel(60, 40 + 4 + 3), kGrey) << c.what;
    }
    EXPECT_TRUE(IsWindow(pane));
    DestroyWindow(cover);
    DestroyWindow(other);
    DestroyWindow(top);
}
