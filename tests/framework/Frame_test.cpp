#include "ShellFixture.h"

#include "framework/InfoLine.h"
#include "platform/Services.h"
#include "framework/Palette.h"
#include "framework/PrintPort.h"
#include "platform/ColorEnvironment.h"
#include "platform/InputFlags.h"
#include "win32/desktop.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"

namespace {

// A pane with a tall content that records its input.
struct ScrollPane : Pane {
    int downs = 0, ups = 0, hovers = 0, draws = 0;
    std::vector<int> downFlags;
    ScrollPane() : Pane(1) {}
    void GetContentRect(RECT* out) override { *out = RECT{0, 0, 100, 1000}; }
    void MouseDown(int, int, int flags) override
    {
        ++downs;
        downFlags.push_back(flags);
    }
    void MouseUp(int, int, int) override { ++ups; }
    void TrackControls(int, int, int flags, int) override { hovers += (flags & kModifierMouse) ? 1 : 0; }
    void Draw(int, int, int) override { ++draws; }
};

class FrameTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
    }
    Window* MakeWindow(int flags, RECT r, int closeMode = 1)
    {
        auto* w = new Window();
        w->Create(&r, "W", 40, 40, 4000, 4000, 0, 0, flags, closeMode);
        Front()->AddWindow(w);
        return w;
    }
};

TEST_F(FrameTest, PlacementFollowsTheWorkAreaWidth)
{
    struct Case {
        RECT work;
        RECT want;
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, {64, 3, 637, 477}},
        {{0, 0, 800, 600}, {64, 20, 780, 580}},
        {{0, 0, 1024, 768}, {112, 20, 912, 620}},
    };
    for (const Case& c : cases) {
        RECT got;
        FramePlacement(c.work, &got);
        EXPECT_TRUE(EqualRect(&got, &c.want))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
    for (int show : {0, 2, 6, 7, 8, 9})
        EXPECT_EQ(ShowCommandIsVisible(show), 0) << show;
    for (int show : {1, 3, 4, 5, 10})
        EXPECT_EQ(ShowCommandIsVisible(show), 1) << show;
}

TEST_F(FrameTest, FramesHandTheOneFrameWindowOn)
{
    FrameWindow* first = Front();
    HWND hwnd = first->GetHWND();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ((FrameWindow*)GetWindowLongPtrA(hwnd, 0), first);
    // File > New with nothing changed: the new document's frame takes the same window. It may
    // also take the freed frame's address, so the count of documents made tells it apart.
    const int made = services.made;
    ASSERT_EQ(OpenDocumentFile(nullptr, kOpenUntitled), 1);
    FrameWindow* second = Front();
    EXPECT_EQ(services.made, made + 1);
    EXPECT_EQ(second->GetHWND(), hwnd);
    EXPECT_EQ((FrameWindow*)GetWindowLongPtrA(hwnd, 0), second);
    EXPECT_EQ(FrameList().size(), 1u);
    // Closing the document leaves the start-up frame holding the window, named for the program
    // alone.
    second->SetTitlePrefix("Map");
    second->SetTitle("level1");
    EXPECT_EQ(Caption(hwnd), "Map - level1");
    second->Close();
    EXPECT_TRUE(FrameList().empty());
    EXPECT_EQ(GetStartupFrame()->GetHWND(), hwnd);
    EXPECT_EQ(GetFrameHWND(), hwnd);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork");
    // Closing that window ends the program.
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    int quit = -1;
    Pump(400, &quit);
    EXPECT_EQ(quit, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(FrameTest, CancelOnTheSaveQuestionLeavesEverythingUntouched)
{
    FrameWindow* frame = Front();
    HWND hwnd = frame->GetHWND();
    services.last->dirty = 1;
    // Quitting asks; Cancel keeps the frame, its window and its document.
    ScriptBox(IDCANCEL);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    int quit = -1;
    Pump(400, &quit);
    EXPECT_EQ(quit, -1);
    auto log = BoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Save changes to \"Untitled\"?");
    EXPECT_EQ(Front(), frame);
    EXPECT_EQ(frame->GetHWND(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(services.last->dirty, 1);
    EXPECT_TRUE(services.saves.empty());
    // Opening another document and cancelling keeps the old one too.
    ScriptBox(IDCANCEL);
    size_t opened = services.opens.size();
    EXPECT_EQ(OpenDocumentFile(nullptr, kOpenUntitled), 0);
    EXPECT_EQ(Front(), frame);
    EXPECT_EQ(services.opens.size(), opened);
    // Yes with a failing save keeps it as well; an untitled document saves under a new name.
    services.saveResult = -1;
    ScriptBox(IDYES);
    TestScriptFileName((dir / "failing.GWX").string().c_str());
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    Pump(400, &quit);
    EXPECT_EQ(quit, -1);
    EXPECT_EQ(services.saves, std::vector<int>{2});
    EXPECT_EQ(Front(), frame);
    // No: the program ends.
    ScriptBox(IDNO);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    Pump(400, &quit);
    EXPECT_EQ(quit, 0);
    EXPECT_TRUE(FrameList().empty());
}

TEST_F(FrameTest, WindoidsFloatAboveTheirFrame)
{
    FrameWindow* frame = Front();
    RECT fr;
    GetWindowRect(frame->GetHWND(), &fr);
    RECT r{fr.left + 100, fr.top + 100, fr.left + 220, fr.top + 200};
    Window* windoid = MakeWindow(kWindowCaption | kWindowFloating | kWindowToolCaption, r);
    windoid->AddPane(new ScrollPane());
    windoid->Show();
    Pump();
    EXPECT_EQ(GetWindow(windoid->GetHWND(), GW_OWNER), frame->GetHWND());
    // Clicking the frame activates it, and the windoid still lies over it.
    POINT inFrame{fr.left + 400, fr.top + 300};
    TestClick(inFrame.x, inFrame.y);
    Pump();
    POINT inWindoid{r.left + 30, r.top + 30};
    HWND hit = WindowFromPoint(inWindoid);
    EXPECT_TRUE(hit == windoid->GetHWND() || IsChild(windoid->GetHWND(), hit));
    EXPECT_EQ(GetActiveWindow(), frame->GetHWND());
    // Hidden while the application is inactive, back when it returns.
    SendMessageA(windoid->GetHWND(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(windoid->GetHWND()));
    SendMessageA(windoid->GetHWND(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(windoid->GetHWND()));
    // A windoid hidden at deactivation stays hidden when the application comes back.
    windoid->Hide();
    SendMessageA(windoid->GetHWND(), WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(windoid->GetHWND(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(IsWindowVisible(windoid->GetHWND()));
}

// A narrow pane in a wider windoid: dragged by its caption partly off the desktop and back, the
// windoid shows the button face wherever no pane is, not the desktop or its own old pieces, and
// the desktop is what a full repaint of it shows.
TEST_F(FrameTest, ADraggedWindoidPaintsWhatNoPaneCovers)
{
    FrameWindow* frame = Front();
    RECT fr;
    GetWindowRect(frame->GetHWND(), &fr);
    RECT r{fr.left + 300, fr.top + 120, fr.left + 420, fr.top + 340};
    Window* windoid = MakeWindow(kWindowCaption | kWindowFloating | kWindowToolCaption, r);
    auto* pane = new ScrollPane();
    windoid->AddPane(pane);
    windoid->Show();
    Pump();
    HWND h = windoid->GetHWND();
    HWND paneWindow = GetWindow(h, GW_CHILD);
    ASSERT_NE(paneWindow, nullptr);
    // Only the left part of the client is the pane's.
    RECT client;
    GetClientRect(h, &client);
    SetWindowPos(paneWindow, nullptr, 0, 0, client.right / 3, client.bottom / 2,
        SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT wr;
    GetWindowRect(h, &wr);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    const int desktopBottom = desk.bottom;
    // Down until most of it is below the desktop's edge, then back, painting on the way: each
    // step is a press on the caption, a move and a release.
    const POINT home{(wr.left + wr.right) / 2, wr.top + 5};
    const int away = desktopBottom - 40 - home.y;
    POINT grab = home;
    auto step = [&](int i) {
        POINT to{home.x - 10 * i, home.y + away * i / 8};
        TestMouseDown(grab.x, grab.y);
        Pump();
        TestMouseMove(to.x, to.y);
        Pump();
        TestMouseUp(to.x, to.y);
        Pump();
        grab = to;
    };
    for (int i = 1; i <= 8; i++)
        step(i);
    for (int i = 7; i >= 0; i--)
        step(i);
    RECT now;
    GetWindowRect(h, &now);
    ASSERT_TRUE(EqualRect(&now, &wr))
        << "the windoid did not come back: " << now.left << "," << now.top << " not " << wr.left
        << "," << wr.top;
    TestImage dragged;
    ASSERT_TRUE(TestCaptureDesktop(&dragged));
    RECT cs = client, ps;
    MapWindowPoints(h, nullptr, (POINT*)&cs, 2);
    GetWindowRect(paneWindow, &ps);
    const uint32_t face = 0xC0C0C0;
    int stale = 0;
    for (int y = cs.top; y < cs.bottom; y++)
        for (int x = cs.left; x < cs.right; x++) {
            POINT p{x, y};
            if (!PtInRect(&ps, p) && dragged.At(x, y) != face)
                ++stale;
        }
    EXPECT_EQ(stale, 0) << "pixels beside the pane are not the button face";
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    TestImage fresh;
    ASSERT_TRUE(TestCaptureDesktop(&fresh));
    EXPECT_TRUE(fresh.pixels == dragged.pixels) << "the desktop differs from a full repaint";
}

TEST_F(FrameTest, ClosingTheActiveWindowActivatesTheNext)
{
    Window* a = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 150}, 2);
    a->Show();
    Window* b = MakeWindow(kWindowCaption | kWindowSizable, RECT{30, 30, 230, 180}, 2);
    b->Show();
    Pump();
    ASSERT_EQ(GetActiveWindowObject(Front()), b);
    b->Close();
    Pump();
    EXPECT_EQ(GetActiveWindowObject(Front()), a);
    EXPECT_EQ(Front()->Windows().size(), 1u);
    // Close mode 0 asks the frame to close: the save question comes up.
    Window* c = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 150}, 0);
    c->Show();
    services.last->dirty = 1;
    ScriptBox(IDCANCEL);
    SendMessageA(c->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_EQ(BoxLog().size(), 1u);
    EXPECT_EQ(Front()->Windows().size(), 2u);
}

TEST_F(FrameTest, PanesScrollWithinTheirLimits)
{
    Window* w = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 200});
    auto* pane = new ScrollPane();
    w->AddPane(pane);
    w->Show();
    Pump();
    int min, max;
    pane->GetVScrollRange(&min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1000 - (pane->VisibleRect().bottom));
    EXPECT_EQ(pane->ScrollBy(0, 5), 1); // at the top already
    EXPECT_EQ(pane->GetVScrollValue(), 0);
    int draws = pane->draws;
    EXPECT_EQ(pane->ScrollBy(0, -50), 0);
    EXPECT_EQ(pane->GetVScrollValue(), 50);
    EXPECT_GT(pane->draws, draws);
    // Only the horizontal axis asked, and there is no horizontal bar: nothing moves.
    EXPECT_EQ(pane->ScrollBy(5, -5), 2);
    EXPECT_EQ(pane->GetVScrollValue(), 50);
    // No horizontal bar: value 0, range 0..0, setters do nothing.
    pane->SetHScrollValue(30);
    EXPECT_EQ(pane->GetHScrollValue(), 0);
    pane->GetHScrollRange(&min, &max);
    EXPECT_EQ(max, 0);
    pane->ScrollTo(0, 5000, 0);
    EXPECT_EQ(pane->GetVScrollValue(), 1000 - pane->VisibleRect().bottom);
}

TEST_F(FrameTest, HeldButtonRepeatsWithoutMovement)
{
    TestSetTickCount(1000);
    Window* w = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 200});
    auto* pane = new ScrollPane();
    w->AddPane(pane);
    w->Show();
    Pump();
    POINT p{20, 20};
    ClientToScreen(pane->GetHWND(), &p);
    TestMouseDown(p.x, p.y);
    Pump(60);
    ASSERT_EQ(pane->downs, 1);
    EXPECT_EQ(pane->downFlags[0] & 0x20000, 0x20000);
    EXPECT_TRUE(IsButtonHeld());
    // The clock stands still and the mouse does not move, yet hover events keep coming.
    int first = pane->hovers;
    Pump(60);
    EXPECT_GT(pane->hovers, first + 20);
    TestMouseUp(p.x, p.y);
    Pump(60);
    EXPECT_EQ(pane->ups, 1);
    EXPECT_FALSE(IsButtonHeld());
    // Released: the repeat dies out and the queue empties.
    Pump(60);
    EXPECT_EQ(Pump(60), 0);
    // A double click reports 0x10000 without a button-down bit.
    TestAdvanceClock(2000);
    TestClick(p.x, p.y);
    TestClick(p.x, p.y);
    Pump(60);
    ASSERT_GE(pane->downFlags.size(), 3u);
    EXPECT_EQ(pane->downFlags.back() & 0xF0000, 0x10000);
}

TEST_F(FrameTest, FindPaneAtNeedsAPointInsideTheWindow)
{
    Window* w = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 200});
    auto* pane = new ScrollPane();
    w->AddPane(pane);
    w->Show();
    EXPECT_EQ(w->FindPaneAt(10, 10), pane);
    EXPECT_EQ(w->FindPaneAt(-1, 10), nullptr);
    EXPECT_EQ(w->FindPaneAt(10, 5000), nullptr);
    // Left and top edges are inside, right and bottom edges outside.
    RECT bounds;
    w->GetBounds(&bounds);
    EXPECT_EQ(w->FindPaneAt(bounds.left, bounds.top), pane);
    EXPECT_EQ(w->FindPaneAt(bounds.right, bounds.top), nullptr);
    EXPECT_EQ(w->FindPaneAt(bounds.left, bounds.bottom), nullptr);
}

// The frame realises the program's palette when it may choose the colours, and repaints when
// another window changed them.
TEST_F(FrameTest, PaletteMessagesRealiseAndRepaint)
{
    HWND frame = GetFrameHWND();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0), 1);
    ValidateRect(frame, nullptr);
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(frame, &dirty, FALSE));
    EXPECT_EQ(SendMessageA(frame, WM_PALETTECHANGED, WPARAM(HWND(nullptr)), 0), 0);
    ASSERT_TRUE(GetUpdateRect(frame, &dirty, FALSE));
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_TRUE(EqualRect(&dirty, &client));
}

// A pane that records where its hover events came.
struct HoverRecordingPane : Pane {
    std::vector<POINT> moves;
    HoverRecordingPane() : Pane(0) {}
    void MouseMoved(int x, int y, int) override { moves.push_back(POINT{x, y}); }
};

// The pointer leaving the panes for a window's frame or caption, or for the frame's own strip
// and caption, ends the hover of the pane it was over: the pane hears (-1, -1) once and is no
// longer the hovered one.
TEST_F(FrameTest, ThePointerOnAFrameOrCaptionEndsThePanesHover)
{
    FrameWindow* frame = Front();
    Window* w = MakeWindow(kWindowCaption | kWindowSizable, RECT{40, 40, 300, 240});
    auto* pane = new HoverRecordingPane();
    w->AddPane(pane);
    w->Show();
    Pump();
    RECT caption, info;
    GetWindowRect(w->GetHWND(), &caption);
    frame->GetInfoLineRect(&info);
    RECT frameRect;
    GetWindowRect(frame->GetHWND(), &frameRect);
    struct Case {
        const char* where;
        POINT at;
    };
    const Case cases[] = {
        {"the window's caption", POINT{(caption.left + caption.right) / 2, caption.top + 8}},
        {"the frame's info line", POINT{(info.left + info.right) / 2, (info.top + info.bottom) / 2}},
        {"the frame's caption", POINT{(frameRect.left + frameRect.right) / 2, frameRect.top + 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        RECT inPane;
        GetWindowRect(pane->GetHWND(), &inPane);
        TestMouseMove(inPane.left + 30, inPane.top + 30);
        Pump();
        ASSERT_EQ(GetHoverPane(), pane);
        pane->moves.clear();
        TestMouseMove(c.at.x, c.at.y);
        Pump();
        EXPECT_EQ(GetHoverPane(), nullptr);
        ASSERT_EQ(pane->moves.size(), 1u);
        EXPECT_EQ(pane->moves[0].x, -1);
        EXPECT_EQ(pane->moves[0].y, -1);
    }
}

// A window's frame painted again draws the info line with its last text over whatever covered
// the strip; the palette messages realise the program's palette and repaint the window without
// erasing it, for MDI windows and windoids alike.
TEST_F(FrameTest, AWindowsFramePaintAndPaletteMessagesActAsTheFramesDo)
{
    FrameWindow* frame = Front();
    Window* mdi = MakeWindow(kWindowCaption | kWindowSizable, RECT{40, 40, 300, 240});
    mdi->AddPane(new HoverRecordingPane());
    mdi->Show();
    RECT fr;
    GetWindowRect(frame->GetHWND(), &fr);
    Window* windoid = MakeWindow(kWindowCaption | kWindowFloating | kWindowToolCaption,
        RECT{fr.left + 100, fr.top + 100, fr.left + 220, fr.top + 200});
    windoid->AddPane(new HoverRecordingPane());
    windoid->Show();
    Pump();
    SetInfoLineText("The strip's last words");
    RECT info;
    frame->GetInfoLineRect(&info);
    for (Window* w : {mdi, windoid}) {
        SCOPED_TRACE(w == mdi ? "MDI window" : "windoid");
        // Something paints over the strip behind the program's back.
        HDC dc = GetDC(frame->GetHWND());
        RECT client;
        GetClientRect(frame->GetHWND(), &client);
        RECT strip{0, client.bottom - 20, client.right, client.bottom};
        FillRect(dc, &strip, (HBRUSH)GetStockObject(BLACK_BRUSH));
        ReleaseDC(frame->GetHWND(), dc);
        TestImage before;
        ASSERT_TRUE(TestCaptureDesktop(&before));
        const POINT probe{info.left + 3, info.bottom - 3};
        ASSERT_EQ(before.At(probe.x, probe.y), 0u);
        SendMessageA(w->GetHWND(), WM_NCPAINT, 1, 0);
        TestImage after;
        ASSERT_TRUE(TestCaptureDesktop(&after));
        EXPECT_NE(after.At(probe.x, probe.y), 0u) << "the strip drawn again";
        EXPECT_STREQ(GetInfoLineText(), "The strip's last words");

        ValidateRect(w->GetHWND(), nullptr);
        EXPECT_EQ(SendMessageA(w->GetHWND(), WM_QUERYNEWPALETTE, 0, 0), 1);
        RECT dirty{};
        ASSERT_FALSE(GetUpdateRect(w->GetHWND(), &dirty, FALSE));
        SendMessageA(w->GetHWND(), WM_PALETTECHANGED, WPARAM(HWND(nullptr)), 0);
        ASSERT_TRUE(GetUpdateRect(w->GetHWND(), &dirty, FALSE));
        RECT client2{};
        GetClientRect(w->GetHWND(), &client2);
        EXPECT_TRUE(EqualRect(&dirty, &client2));
        PAINTSTRUCT ps;
        BeginPaint(w->GetHWND(), &ps);
        EXPECT_FALSE(ps.fErase) << "repainted without erasing";
        EndPaint(w->GetHWND(), &ps);
    }
}

// A maximised window closed from its caption goes back to its own size first: the window left
// in front is then shown at its own size, not maximised in its place.
TEST_F(FrameTest, AMaximisedWindowClosedFromItsCaptionLeavesTheOthersAtTheirSize)
{
    Window* a = MakeWindow(kWindowCaption | kWindowSizable | kWindowSysMenu, RECT{0, 0, 200, 150}, 2);
    a->Show();
    Window* b = MakeWindow(kWindowCaption | kWindowSizable | kWindowSysMenu, RECT{30, 30, 230, 180}, 2);
    b->Show();
    Pump();
    RECT own{};
    GetWindowRect(a->GetHWND(), &own);
    SendMessageA(a->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    ASSERT_TRUE(IsZoomed(a->GetHWND()));
    b->BringToFront();
    Pump();
    ASSERT_TRUE(IsZoomed(b->GetHWND())) << "a maximised MDI window passes the state on";
    const HWND left = a->GetHWND();
    SendMessageA(b->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    ASSERT_EQ(Front()->Windows().size(), 1u);
    EXPECT_EQ(GetActiveWindowObject(Front()), a);
    EXPECT_FALSE(IsZoomed(left));
    RECT after{};
    GetWindowRect(left, &after);
    EXPECT_TRUE(EqualRect(&own, &after)) << "left at its own size";
}

// A press in any window puts the front frame's Tools windoid back on top of the other windoids,
// without activating it.
TEST_F(FrameTest, APressInAWindowBringsTheToolsWindoidOnTop)
{
    FrameWindow* frame = Front();
    RECT fr;
    GetWindowRect(frame->GetHWND(), &fr);
    Window* tools = MakeWindow(kWindowCaption | kWindowFloating | kWindowToolCaption,
        RECT{fr.left + 100, fr.top + 100, fr.left + 160, fr.top + 260});
    tools->AddPane(new HoverRecordingPane());
    tools->Show();
    frame->SetToolWindoid(tools);
    Window* other = MakeWindow(kWindowCaption | kWindowFloating | kWindowToolCaption,
        RECT{fr.left + 130, fr.top + 120, fr.left + 260, fr.top + 220});
    other->AddPane(new HoverRecordingPane());
    other->Show();
    Window* view = MakeWindow(kWindowCaption | kWindowSizable, RECT{300, 200, 600, 400});
    auto* pane = new HoverRecordingPane();
    view->AddPane(pane);
    view->Show();
    Pump();
    BringWindowToTop(other->GetHWND());
    Pump();
    auto above = [](HWND a, HWND b) {
        for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
            if (h == b)
                return true;
        return false;
    };
    ASSERT_TRUE(above(other->GetHWND(), tools->GetHWND()));
    RECT r;
    GetWindowRect(pane->GetHWND(), &r);
    ClickApart(POINT{r.left + 20, r.top + 20});
    Pump();
    EXPECT_TRUE(above(tools->GetHWND(), other->GetHWND())) << "the Tools windoid on top";
    EXPECT_NE(GetActiveWindow(), tools->GetHWND());
    // A box over the Tools windoid stays in front of it when pressed.
    Window* box = MakeWindow(kWindowCaption | kWindowDialogLike,
        RECT{fr.left + 80, fr.top + 80, fr.left + 300, fr.top + 240});
    auto* field = new HoverRecordingPane();
    box->AddPane(field);
    box->Show();
    Pump();
    ASSERT_TRUE(above(box->GetHWND(), tools->GetHWND()));
    GetWindowRect(field->GetHWND(), &r);
    // The first press makes the box the active window, the second is one inside it.
    ClickApart(POINT{r.left + 20, r.top + 20});
    Pump();
    ASSERT_EQ(GetActiveWindow(), box->GetHWND());
    ClickApart(POINT{r.left + 30, r.top + 20});
    Pump();
    EXPECT_TRUE(above(box->GetHWND(), tools->GetHWND())) << "the Tools windoid over the box";
    box->Destroy();
    Pump();
    frame->SetToolWindoid(nullptr);
}

// Windows' settings changing (the desktop resized) loads the system colours again and asks once
// more whether a printer is installed.
TEST_F(FrameTest, ChangedSettingsReloadTheColoursAndCheckThePrinterAgain)
{
    FrameWindow* frame = Front();
    PrintPort* setup = frame->GetPrintSettings();
    ASSERT_NE(setup, nullptr);
    WriteProfileStringA("windows", "device", nullptr);
    SendMessageA(frame->GetHWND(), WM_SETTINGCHANGE, 0, 0);
    ASSERT_EQ(setup->GetPrinterInstalled(), 0);
    const RGB16 face = RaisedButtonColors[0];
    RaisedButtonColors[0] = RGB16{1, 2, 3};
    WriteProfileStringA("windows", "device", "Office Printer,winspool,LPT1:");
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    KelborResizeDesktop(w - 16, h - 16);
    Pump();
    EXPECT_EQ(setup->GetPrinterInstalled(), 1);
    EXPECT_EQ(RaisedButtonColors[0].red, face.red);
    EXPECT_EQ(RaisedButtonColors[0].green, face.green);
    EXPECT_EQ(RaisedButtonColors[0].blue, face.blue);
    WriteProfileStringA("windows", "device", nullptr);
}

} // namespace

namespace {

// Paints through the shared buffer: white, then a red square at (10, 10)-(30, 30).
struct BufferedPane : Pane {
    int size;
    explicit BufferedPane(int s) : Pane(0), size(s) {}
    void ComputeLayout(RECT* r, POINT*, int, int) override
    {
        r->right = r->left + size;
        r->bottom = r->top + size;
    }
    void Draw(int, int, int) override
    {
        if (BeginDraw() != 0)
            return;
        RECT all = visibleRect_;
        PortSetForeColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
        PortPaintRect(&all);
        RECT box{10, 10, 30, 30};
        PortSetForeColor(RGB16{0xFFFF, 0, 0});
        PortPaintRect(&box);
        EndDraw();
        CopyFromOffscreen(&all);
    }
};

TEST_F(FrameTest, PanesDrawThroughTheOneSharedBuffer)
{
    Window* w = MakeWindow(kWindowCaption | kWindowSizable, RECT{0, 0, 200, 200});
    auto* small = new BufferedPane(40);
    auto* large = new BufferedPane(120);
    w->AddPane(large);
    w->AddPane(small);
    w->Show();
    Pump();
    small->Refresh(kDrawWhole);
    ASSERT_TRUE(Pane::Buffer());
    EXPECT_EQ(Pane::Buffer()->GetWidth(), 40);
    EXPECT_EQ(Pane::BufferOwner(), small);
    EXPECT_EQ(GetFocusedPane(), nullptr); // drawing over, no pane is the port
    large->Refresh(kDrawWhole);
    EXPECT_EQ(Pane::Buffer()->GetWidth(), 120);
    EXPECT_EQ(Pane::BufferOwner(), large);
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    POINT origin{0, 0};
    ClientToScreen(large->GetHWND(), &origin);
    // Inside the square red, outside white, exactly as painted.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            uint32_t got = shot.At(origin.x + x, origin.y + y);
            ASSERT_EQ(got, inside ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
        }
    // The buffer now belongs to the large pane: a copy for the small one is skipped.
    RECT r{0, 0, 40, 40};
    HDC dc = GetDC(small->GetHWND());
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    ReleaseDC(small->GetHWND(), dc);
    small->CopyFromOffscreen(&r);
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    POINT s{15, 15};
    ClientToScreen(small->GetHWND(), &s);
    EXPECT_EQ(shot.At(s.x, s.y), 0x0000FFu);
}

} // namespace

namespace {

TEST_F(FrameTest, InfoLineHelpAndToolRectangles)
{
    FrameWindow* frame = Front();
    RECT c;
    frame->GetContentRect(&c);
    int width = c.right - c.left;
    RECT line;
    frame->GetInfoLineRect(&line);
    EXPECT_EQ(line.bottom - line.top, 20);
    SendMessageA(frame->GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(width - 10, 5));
    // Whole kilobytes of the free memory, which moves a little between two readings.
    const uint32_t free = GetFreeMemory();
    long kb = -1;
    char tail[32] = {};
    ASSERT_EQ(sscanf(frame->InfoLineText(), "Free memory space is %ld %31s", &kb, tail), 2);
    EXPECT_STREQ(tail, "Kbytes.");
    EXPECT_NEAR((double)kb, (double)(free / 1024), 64.0 * 1024);
    SendMessageA(frame->GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    EXPECT_STREQ(frame->InfoLineText(),
        "This displays information about an item or area pointed to by the cursor.");
    // Strip mode 3: a floating box 69 to 15 pixels left of the content.
    RECT tool;
    frame->GetToolWindoidRect(&tool);
    EXPECT_EQ(tool.left, c.left - 69);
    EXPECT_EQ(tool.right, c.left - 15);
    EXPECT_EQ(tool.top, c.top + 15);
    EXPECT_EQ(tool.bottom, c.top + 189);
    frame->SetToolStripMode(0);
    frame->GetToolWindoidRect(&tool);
    EXPECT_TRUE(IsRectEmpty(&tool));
}

// The info line's free-memory text is the figure the gauge beside it shows, in kilobytes:
// what the memory service answers, which holds at most 4 GB.
TEST_F(FrameTest, TheFreeMemoryTextIsTheGaugesFigure)
{
    FrameWindow* frame = Front();
    RECT c;
    frame->GetContentRect(&c);
    const int width = c.right - c.left;
    struct Case {
        unsigned long long total, available;
    } cases[] = {{1ull << 30, 3ull << 28}, {16ull << 30, 12ull << 30}, {8ull << 30, 5ull << 20}};
    for (const Case& k : cases) {
        TestSetMemory(k.total, k.available);
        SendMessageA(frame->GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(width - 10, 5));
        char want[100];
        snprintf(
            want, sizeof want, "Free memory space is %ld Kbytes.", (long)(GetFreeMemory() / 1024));
        EXPECT_STREQ(frame->InfoLineText(), want);
        // Never more than the service can answer, whatever the system holds.
        EXPECT_LE(GetFreeMemory() / 1024, 0xFFFFFFFFu / 1024);
    }
    TestSetMemory(1ull << 30, 3ull << 28);
}

TEST_F(FrameTest, WindoidsAreKeptOnTheScreen)
{
    RECT work;
    GetScreenWorkRect(&work);
    Window* w = MakeWindow(kWindowCaption | kWindowFloating, RECT{-50, 100, 50, 200});
    w->Show();
    w->KeepOnScreen();
    POINT origin{0, 0};
    ClientToScreen(w->GetHWND(), &origin);
    EXPECT_EQ(origin.x, work.left + 4);
    // A window already on the screen stays where it is.
    Window* still = MakeWindow(kWindowCaption | kWindowFloating, RECT{300, 300, 400, 400});
    still->Show();
    RECT before, after;
    still->GetScreenRect(&before);
    still->KeepOnScreen();
    still->GetScreenRect(&after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

} // namespace
