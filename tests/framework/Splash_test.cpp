// The splash and the about box (the spinning slab), the info line and the tooltip windows.
#include "ShellFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "framework/InfoLine.h"
#include "framework/Splash.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/WalkViewTables.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The slab's loop, driven from inside: the clock moves by a step per pass, a key comes at a
// given frame, a picture is taken at another.
struct SlabDrive {
    DWORD stepMs = 16;
    int keyAt = -1;
    int shotAt = -1;
    TestImage shot;
    int frames = 0;
    int32_t elapsed = 0;
    bool keySent = false;
    HWND window = nullptr;
};
SlabDrive g_drive;

void DriveSlab(ModalDialog* splash, int frames, int32_t elapsed)
{
    SlabDrive& d = g_drive;
    d.frames = frames;
    d.elapsed = elapsed;
    d.window = splash->GetWindow() ? splash->GetWindow()->GetHWND() : nullptr;
    if (frames == d.shotAt && d.shot.width == 0)
        TestCaptureWindow(d.window, &d.shot);
    if (frames == d.keyAt && !d.keySent) {
        d.keySent = true;
        TestKeyPress(VK_ESCAPE);
    }
    TestAdvanceClock(d.stepMs);
}

class SplashTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_drive = SlabDrive();
        SetSplashFrameObserver(DriveSlab);
    }
    void TearDown() override
    {
        SetSplashFrameObserver(nullptr);
        ShellTest::TearDown();
    }
    // The slab's own loop answers; the dialog observer leaves it alone.
    void LeaveTheSlabAlone()
    {
        OnNextBox([](ModalDialog*) {});
    }
};

// The timed splash turns three full turns whatever the clock says, and stays at least 5.76 s
// whatever the frames say; a key ends it at once.
TEST_F(SplashTest, SplashLastsItsTurnsAndItsTime)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        DWORD stepMs;
        int keyAt;
        int frames;
        int32_t minElapsed, maxElapsed;
    };
    const std::vector<Case> cases = {
        {16, -1, 256, 360, 360}, // frames done after 256 units: it waits for the time
        {100, -1, 256, 360, 100000}, // time done long before: it finishes the turns
        {16, 5, 5, 0, 10}, // a key
    };
    for (const Case& c : cases) {
        TestSetTickCount(50000);
        g_drive = SlabDrive();
        g_drive.stepMs = c.stepMs;
        g_drive.keyAt = c.keyAt;
        LeaveTheSlabAlone();
        EXPECT_EQ(ShowAbout95(0), 0);
        const int32_t elapsed = int32_t(GetTickCount() / 16) - 50000 / 16;
        EXPECT_EQ(LastSplashFrames(), c.frames) << c.stepMs << " " << c.keyAt;
        EXPECT_GE(elapsed, c.minElapsed);
        EXPECT_LE(elapsed, c.maxElapsed);
        EXPECT_FALSE(IsWindow(g_drive.window));
        EXPECT_STREQ(GetInfoLineText(), kMakerAddress);
    }
}

// The system the stand-in reports is Windows NT: the start-up splash is the still picture,
// which goes by itself after 5.76 s, or at a key.
TEST_F(SplashTest, OnWindowsNTTheSplashIsTheStillPictureForItsTime)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_TRUE(IsWindowsNT());
    struct Case {
        int keyAt;
        int32_t minElapsed, maxElapsed;
    };
    for (const Case& c : {Case{-1, 360, 361}, Case{5, 0, 10}}) {
        SCOPED_TRACE(c.keyAt);
        TestSetTickCount(50000);
        g_drive = SlabDrive();
        g_drive.keyAt = c.keyAt;
        g_drive.shotAt = 1;
        LeaveTheSlabAlone();
        ShowSplash();
        const int32_t elapsed = int32_t(GetTickCount() / 16) - 50000 / 16;
        EXPECT_GE(elapsed, c.minElapsed);
        EXPECT_LE(elapsed, c.maxElapsed);
        // No slab turned: the picture stood still, its middle no shade of grey.
        EXPECT_EQ(LastSplashFrames(), 0);
        EXPECT_FALSE(IsWindow(g_drive.window));
        ASSERT_GT(g_drive.shot.width, 0);
        const uint32_t centre = g_drive.shot.At(g_drive.shot.width / 2, g_drive.shot.height / 2);
        EXPECT_FALSE(((centre >> 16) & 0xFF) == (centre & 0xFF)
            && ((centre >> 8) & 0xFF) == (centre & 0xFF))
            << std::hex << centre;
    }
}

// Help > "About Kelbor Gridwork..." by its keys shows the still picture until a key, however
// long that takes; with Caps Lock on, the slab's other turning comes first.
TEST_F(SplashTest, AboutFromTheHelpMenuWaitsForAKey)
{
    ASSERT_EQ(Start(""), 0);
    struct Seen {
        std::vector<HWND> windows;
        std::vector<int> passes;
    };
    static Seen seen;
    auto about = [this](bool capsLock) {
        seen = Seen();
        TestSetTickCount(50000);
        SetSplashFrameObserver([](ModalDialog* box, int pass, int32_t) {
            HWND w = box->GetWindow() ? box->GetWindow()->GetHWND() : nullptr;
            if (seen.windows.empty() || seen.windows.back() != w) {
                seen.windows.push_back(w);
                seen.passes.push_back(0);
            }
            seen.passes.back() = pass;
            if (pass == 300)
                TestKeyPress(VK_ESCAPE);
            TestAdvanceClock(16);
        });
        if (capsLock)
            TestKeyPress(VK_CAPITAL);
        Pump();
        ASSERT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, capsLock);
        // Each box goes at the observer's key alone.
        if (capsLock)
            OnNextBox([](ModalDialog*) { OnNextBox([](ModalDialog*) {}); });
        else
            LeaveTheSlabAlone();
        TestKeyDown(VK_MENU);
        TestKeyPress('A');
        TestKeyUp(VK_MENU);
        TestKeyPress('A');
        Pump();
        if (capsLock) {
            TestKeyPress(VK_CAPITAL);
            Pump();
        }
    };
    about(false);
    // One window, the still picture: no slab frames, held until the key at pass 300.
    ASSERT_EQ(seen.windows.size(), 1u);
    EXPECT_EQ(seen.passes[0], 300);
    EXPECT_EQ(LastSplashFrames(), 0);
    EXPECT_FALSE(IsWindow(seen.windows[0]));
    about(true);
    // The slab first (300 frames turned), then the still picture.
    ASSERT_EQ(seen.windows.size(), 2u);
    EXPECT_EQ(seen.passes[0], 300);
    EXPECT_EQ(seen.passes[1], 300);
    EXPECT_EQ(LastSplashFrames(), 0);
    SetSplashFrameObserver(DriveSlab);
}

// The slab as the about box shows it: face-on its shadow lies 70 right and 40 down.
TEST_F(SplashTest, TheSlabsShadowLiesRightAndBelowIt)
{
    ASSERT_EQ(Start(""), 0);
    TestSetTickCount(50000);
    g_drive.shotAt = 1; // the first frame: angle 0
    g_drive.keyAt = 300;
    LeaveTheSlabAlone();
    EXPECT_EQ(ShowAbout95(1), 0);
    EXPECT_EQ(LastSplashFrames(), 300);
    EXPECT_FALSE(IsWindow(g_drive.window));
    ASSERT_EQ(g_drive.shot.width, 470);
    ASSERT_EQ(g_drive.shot.height, 240);
    const TestImage& s = g_drive.shot;
    // The shadow shows right of and below the slab, not left of or above it.
    EXPECT_EQ(s.At(430, 200), 0u);
    EXPECT_EQ(s.At(440, 220), 0u);
    EXPECT_NE(s.At(30, 220), 0u);
    EXPECT_NE(s.At(440, 20), 0u);
    // The face toward the light is grey, and so is every pixel of the face's middle.
    const uint32_t face = s.At(200, 100);
    EXPECT_NE(face, 0u);
    EXPECT_EQ((face >> 16) & 0xFF, face & 0xFF);
}

// The about box half-way through a quarter turn, as a person sees it.
TEST_F(SplashTest, AboutBoxPicture)
{
    ASSERT_EQ(Start(""), 0);
    TestSetTickCount(50000);
    g_drive.shotAt = 9; // angle 24
    g_drive.keyAt = 9;
    LeaveTheSlabAlone();
    EXPECT_EQ(ShowAbout95(1), 0);
    ASSERT_GT(g_drive.shot.width, 0);
    golden::Compare(g_drive.shot, "about_box.png");
}

// With the program's painters the faces show the pictures drawn at build time: face-on the
// front picture, half a turn on the back one, and the other pair in the tipping turn; every
// frame of the box draws its face so.
TEST_F(SplashTest, AboutBoxFacesShowTheirPictures)
{
    // The program's start-up: the walk view's tables (the textured drawing's scratch lists).
    InstallWalkViewTables();
    ASSERT_EQ(Start(""), 0);
    InstallMediaServices();
    struct Case {
        int mode, shotAt;
        const char* golden; // null: no picture kept
    };
    const std::vector<Case> cases = {
        {1, 1, "about_box_front.png"}, // angle 0
        {1, 44, "about_box_back.png"}, // angle 129: the back face
        {-1, 1, nullptr},
    };
    std::vector<uint32_t> centres;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TestSetTickCount(50000);
        g_drive = SlabDrive();
        g_drive.shotAt = c.shotAt;
        g_drive.keyAt = c.shotAt;
        LeaveTheSlabAlone();
        EXPECT_EQ(ShowAbout95(c.mode), 0);
        ASSERT_EQ(g_drive.shot.width, 470);
        EXPECT_EQ(LastSplashTexturedFrames(), LastSplashFrames());
        EXPECT_GT(LastSplashFrames(), 0);
        // The face's middle is no shade of grey: it shows a picture.
        const uint32_t centre = g_drive.shot.At(200, 100);
        EXPECT_FALSE(((centre >> 16) & 0xFF) == (centre & 0xFF)
            && ((centre >> 8) & 0xFF) == (centre & 0xFF))
            << std::hex << centre;
        centres.push_back(centre);
        if (c.golden)
            golden::Compare(g_drive.shot, c.golden);
    }
    // Front, back and the other front are three different pictures.
    EXPECT_NE(centres[0], centres[1]);
    EXPECT_NE(centres[0], centres[2]);
    RemoveMediaServices();
    // Without the textured drawing the faces take their shades again.
    g_drive = SlabDrive();
    g_drive.keyAt = 3;
    LeaveTheSlabAlone();
    EXPECT_EQ(ShowAbout95(1), 0);
    EXPECT_EQ(LastSplashTexturedFrames(), 0);
}

// The turned geometry: face-on the outline stands as it is; a quarter turn makes it edge-on,
// and the sides' shades follow the light.
TEST_F(SplashTest, SlabTurnsAboutItsVerticalAxis)
{
    struct Case {
        int angle, mode;
        int point;
        LONG frontX, frontY, backX;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 99, 100, 99}, // cos 32767/32768 rounds 100 down to 99
        {64, 0, 0, -14, 100, 15}, // 15 x sine 32767 shifts down to 14, -15 x sine to -15
        {128, 0, 7, -200, -50, -200},
        {64, -1, 0, -14, -14, 15},
    };
    for (const Case& c : cases) {
        SlabPose pose;
        pose.Turn(c.angle, c.mode);
        EXPECT_EQ(pose.front[(size_t)c.point].x, c.frontX) << c.angle << " " << c.mode;
        EXPECT_EQ(pose.front[(size_t)c.point].y, c.frontY) << c.angle << " " << c.mode;
        EXPECT_EQ(pose.back[(size_t)c.point].x, c.backX) << c.angle << " " << c.mode;
    }
    SlabPose pose;
    pose.Turn(0, 0);
    // The top side faces the light (y 110), the bottom side away from it.
    EXPECT_GT(SlabGrey(pose.sideNormals[27]), 0);
    EXPECT_EQ(SlabGrey(pose.sideNormals[13]), -1);
    EXPECT_EQ(pose.frontNormal, (std::array<int32_t, 3>{0, 0, 255}));
    EXPECT_EQ(SlabSine(64), 32767);
    EXPECT_EQ(SlabSine(192), -32767);
}

// The info line draws only a changed text; a restore draws it again; the gauge's colour follows
// the free memory.
TEST_F(SplashTest, InfoLineDrawsChangesAndRestores)
{
    ASSERT_EQ(Start(""), 0);
    HWND frame = GetFrameHWND();
    RECT c;
    GetClientRect(frame, &c);
    const POINT probe{60, c.bottom - 8};
    auto paintOver = [&] {
        HDC dc = GetDC(frame);
        RECT strip{0, c.bottom - 20, c.right - 30, c.bottom};
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &strip, b);
        DeleteObject(b);
        ReleaseDC(frame, dc);
    };
    auto covered = [&] {
        HDC dc = GetDC(frame);
        const COLORREF at = GetPixel(dc, probe.x, probe.y);
        ReleaseDC(frame, dc);
        return at == RGB(255, 0, 255);
    };
    SetInfoLineText("one");
    paintOver();
    SetInfoLineText("one");
    EXPECT_TRUE(covered());
    SetInfoLineText("two");
    EXPECT_FALSE(covered());
    paintOver();
    RestoreInfoLine();
    EXPECT_FALSE(covered());
    EXPECT_STREQ(GetInfoLineText(), "two");
    EXPECT_EQ(IsInfoLineShown(), 1);
    // The gauge at the right end shows the colour of the memory there is.
    HDC dc = GetDC(frame);
    const COLORREF gauge = GetPixel(dc, c.right - 11, c.bottom - 9);
    ReleaseDC(frame, dc);
    EXPECT_EQ(gauge, MemoryGaugeColor(GetFreeMemory(), GetTotalMemory()));

    struct Level {
        uint32_t free;
        COLORREF colour;
    };
    // A total of 9900 makes each percent 100 units.
    for (const Level& l : {Level{1400, RGB(255, 0, 0)}, Level{1500, RGB(225, 255, 0)},
             Level{2999, RGB(225, 255, 0)}, Level{3000, RGB(0, 128, 0)}, Level{0, RGB(255, 0, 0)}})
        EXPECT_EQ(MemoryGaugeColor(l.free, 9900), l.colour) << l.free;
    EXPECT_EQ(MemoryGaugeColor(0xFFFFFFFFu, 0xFFFFFFFFu), RGB(0, 128, 0));
}

// Tips keep inside the screen: above their rectangle near the bottom, against the right edge
// near it.
TEST_F(SplashTest, ToolTipsKeepInsideTheScreen)
{
    const RECT screen{0, 0, 800, 600};
    struct Case {
        RECT tip, avoid, expect;
    };
    const std::vector<Case> cases = {
        {{101, 591, 161, 607}, {100, 580, 140, 590}, {100, 563, 161, 580}},
        {{780, 101, 840, 117}, {779, 90, 790, 100}, {741, 101, 801, 117}},
        {{-20, 101, 40, 117}, {-21, 90, 10, 100}, {0, 101, 61, 117}},
        {{101, -30, 161, -14}, {100, -60, 140, -31}, {100, 0, 161, 17}},
        {{101, 101, 161, 117}, {100, 90, 140, 100}, {101, 101, 161, 117}},
    };
    for (const Case& c : cases) {
        RECT r = c.tip;
        ToolTip::KeepInside(&r, &screen, &c.avoid);
        EXPECT_EQ(r.left, c.expect.left) << c.tip.left << "," << c.tip.top;
        EXPECT_EQ(r.top, c.expect.top) << c.tip.left << "," << c.tip.top;
        EXPECT_EQ(r.right, c.expect.right) << c.tip.left << "," << c.tip.top;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.tip.left << "," << c.tip.top;
    }
}

// A tip shows below its rectangle without taking the focus; the same text again leaves it where
// it is; no text shows nothing.
TEST_F(SplashTest, ToolTipShowsHidesAndStaysPut)
{
    ASSERT_EQ(Start(""), 0);
    HWND focus = GetFocus();
    ToolTip* tip = ToolTip::Create();
    ASSERT_NE(tip->window, nullptr);
    EXPECT_FALSE(IsWindowVisible(tip->window));
    const RECT avoid{200, 150, 260, 170};
    EXPECT_EQ(ToolTip::Show(tip, &avoid, "Walk forward"), 1);
    EXPECT_TRUE(IsWindowVisible(tip->window));
    EXPECT_EQ(GetFocus(), focus);
    RECT r;
    GetWindowRect(tip->window, &r);
    EXPECT_EQ(r.left, 201);
    EXPECT_EQ(r.top, 171);
    EXPECT_EQ(r.right - r.left, tip->textRect.right - tip->textRect.left + 3);
    SetWindowPos(tip->window, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    EXPECT_EQ(ToolTip::Show(tip, &avoid, "Walk forward"), 1);
    GetWindowRect(tip->window, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(ToolTip::Show(tip, &avoid, nullptr), 0);
    EXPECT_STREQ(tip->text, "Walk forward");
    // The text is drawn in the tip.
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(tip->window, &shot));
    int dark = 0;
    for (int y = 1; y < shot.height - 1; ++y)
        for (int x = 1; x < shot.width - 1; ++x)
            dark += (shot.At(x, y) & 0xFF) < 0x40;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(ToolTip::Hide(tip), 1);
    EXPECT_FALSE(IsWindowVisible(tip->window));
    EXPECT_EQ(tip->shown, 0);
    ToolTip::Destroy(tip);
}

} // namespace

namespace {

// What was typed and clicked before a box came up goes, in pairs of a key and a click; a quit on
// the way stays for the loop (the program would not end otherwise).
TEST(FlushInputTest, KeysAndClicksGoAndAQuitStays)
{
    TestResetDesktop(640, 480);
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    struct Case {
        int keys, clicks;
        bool quit;
    };
    for (const Case& c : {Case{2, 2, false}, Case{2, 2, true}, Case{0, 0, true}}) {
        for (int i = 0; i < c.keys; ++i)
            PostMessageA(target, WM_KEYDOWN, 'A' + i, 0);
        for (int i = 0; i < c.clicks; ++i)
            PostMessageA(target, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
        if (c.quit)
            PostQuitMessage(3);
        FlushInputEvents();
        MSG m;
        int input = 0, quits = 0;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                ++quits;
            else if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                || (m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK))
                ++input;
            if (m.message == WM_QUIT)
                break;
            DispatchMessageA(&m);
        }
        EXPECT_EQ(input, 0) << c.keys << " " << c.clicks;
        EXPECT_EQ(quits, c.quit ? 1 : 0) << c.keys << " " << c.clicks;
    }
    DestroyWindow(target);
    TestResetDesktop(640, 480);
}

} // namespace

namespace {

// The gauge's free memory counts the cache the system hands back on demand, as the kernel
// estimates it, not only the pages nobody uses.
TEST(MemoryFiguresTest, AvailableMemoryCountsTheReclaimableCache)
{
    TestReleaseMemory();
    FILE* f = fopen("/proc/meminfo", "r");
    if (!f)
        GTEST_SKIP() << "no /proc/meminfo";
    char line[128];
    unsigned long long kb = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
            break;
    fclose(f);
    if (kb == 0)
        GTEST_SKIP() << "the kernel gives no estimate";
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    // Both readings move a little between them.
    EXPECT_NEAR((double)status.dwAvailPhys, (double)kb * 1024, 512.0 * 1024 * 1024);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
}

// Tests fix the memory the gauge shows, so pictures holding it do not follow the machine's load.
TEST(MemoryFiguresTest, TestsSeeTheMemoryTheySet)
{
    TestSetMemory(1000000, 200000);
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys, 1000000u);
    EXPECT_EQ(status.dwAvailPhys, 200000u);
    EXPECT_EQ(status.dwMemoryLoad, 80u);
    EXPECT_EQ(MemoryGaugeColor(GetFreeMemory(), GetTotalMemory()), RGB(225, 255, 0));
    TestResetDesktop(640, 480);
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwAvailPhys * 4, status.dwTotalPhys * 3);
    EXPECT_EQ(MemoryGaugeColor(GetFreeMemory(), GetTotalMemory()), RGB(0, 128, 0));
}

} // namespace
