// The compile dialog on the headless desktop, run modally on the test's thread and driven by
// injected input from a second thread, as a person would: pages, stage boxes, settings kept in
// gui.INI, runs with the stand-in compilers, Stop, Close, the clipboard and the About box.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "compile/CompilerApp.h"
#include "compile/CompileDialog.h"
#include "compile/RunFinish.h"
#include "compile/resources/resource.h"
#include "kilnset_fixture.h"
#include "support/PersonInput.h"
#include "support/WaitUntil.h"
#include "win32/desktop.h"
#include "win32/testing.h"
#define KELBOR_GOLDEN_DIR KILNSET_TEST_DIR "/golden"
#include "win32/golden_util.h"

using namespace kilnset;

namespace {

// Records its window for the driver thread and can refuse the run's timer.
class TestCompileDlg : public CCompileDlg {
public:
    using CCompileDlg::CCompileDlg;
    std::atomic<HWND> window{nullptr};
    std::atomic<int> idles{0};
    bool refuseTimer = false;

    // Waits (on the driver thread) until the dialog has handled everything sent, posted, typed
    // and painted so far: its loop then runs out of messages and has idle time.
    bool Settle()
    {
        int before = idles.load();
        ::PostMessageA(window.load(), WM_NULL, 0, 0);
        bool gone = false;
        const bool ended = testwait::WaitUntil(
            [&] {
                if (idles.load() > before)
                    return true;
                gone = !IsWindow(window.load());
                return gone;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        return ended && !gone;
    }

protected:
    LRESULT OnIdleSeen(WPARAM wParam, LPARAM lParam)
    {
        LRESULT more = CCompileDlg::OnKickIdle(wParam, lParam);
        idles++;
        return more;
    }
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override
    {
        BOOL r = CCompileDlg::OnInitDialog();
        window = m_hWnd;
        return r;
    }
    UINT_PTR StartElapsedTimer() override
    {
        return refuseTimer ? 0 : CCompileDlg::StartElapsedTimer();
    }
};

BEGIN_MESSAGE_MAP(TestCompileDlg, CCompileDlg)
ON_MESSAGE(WM_KICKIDLE, OnIdleSeen)
END_MESSAGE_MAP()

// Waits (on the driver thread) until the condition holds; false only at the shared deadline.
bool WaitFor(const std::function<bool()>& condition)
{
    return testwait::WaitUntil(
        condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

std::string TextOf(HWND hwnd)
{
    char buffer[1024] = "";
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

} // namespace

class KilnsetDialog : public KilnsetTest {
protected:
    void SetUp() override
    {
        KilnsetTest::SetUp();
        TestResetDesktop(800, 600);
        TestClearScripts();
        TestClearMessageBoxLog();
    }
    void TearDown() override
    {
        TestClearScripts();
        TestReleaseClock();
        COleDataSource::FlushClipboard();
        KilnsetTest::TearDown();
    }

    // Runs the dialog modally here while `steps` drives it from a second thread. The dialog is
    // closed with Esc when the steps leave it open. Answers DoModal's result.
    INT_PTR Drive(TestCompileDlg& dlg, const std::function<void(HWND)>& steps)
    {
        std::thread driver([&] {
            // Keys go to the active window: one pressed before the dialog has taken the
            // activation that comes with showing it would reach no one.
            if (!WaitFor([&] {
                    HWND w = dlg.window.load();
                    return w && IsWindowVisible(w) && GetForegroundWindow() == w;
                }))
                return;
            HWND h = dlg.window.load();
            steps(h);
            // Input the steps left (a click on Close) is handled first.
            if (dlg.Settle() && IsWindowVisible(h))
                PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        INT_PTR r = dlg.DoModal();
        driver.join();
        return r;
    }

    static HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
    static void Click(HWND dlg, int id) { ClickDialogItem(dlg, id); }
    // Clicks a check box on its box, not its text.
    static void Tick(HWND dlg, int id)
    {
        RECT r;
        GetWindowRect(Item(dlg, id), &r);
        TestClick(r.left + 6, (r.top + r.bottom) / 2);
    }
    static void ClickTab(HWND dlg, int tab)
    {
        RECT r{};
        HWND t = Item(dlg, IDC_TAB);
        SendMessageA(t, TCM_GETITEMRECT, (WPARAM)tab, (LPARAM)&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(t, &p);
        TestClick(p.x, p.y);
    }
    static bool Checked(HWND dlg, int id)
    {
        return SendMessageA(Item(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static bool Visible(HWND dlg, int id) { return IsWindowVisible(Item(dlg, id)); }
    static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(Item(dlg, id)); }
    static std::vector<std::string> Lines(HWND dlg)
    {
        HWND list = Item(dlg, IDC_OUTPUT);
        std::vector<std::string> lines;
        int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            char buffer[4096] = "";
            SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buffer);
            lines.push_back(buffer);
        }
        return lines;
    }
    static bool HasLine(HWND dlg, const std::string& line)
    {
        for (const std::string& l : Lines(dlg))
            if (l == line)
                return true;
        return false;
    }
    // The dialog is idle again once Start shows its idle caption.
    static bool Idle(HWND dlg)
    {
        std::string caption = TextOf(Item(dlg, IDC_START));
        return caption == "Start Compiling" || caption == "Make Batch File";
    }
    void CompareGolden(const TestImage& shot, const char* name) { golden::Compare(shot, name); }

    std::string program = KILNSET_PROGRAM_DIR;
};

TEST_F(KilnsetDialog, PagesShowOneAtATimeAndMatchTheirPictures)
{
    TestCompileDlg dlg({"KILN!", "/maps/castle.map"}, program, dir);
    TestImage shots[3];
    bool shown[3][3] = {};
    Drive(dlg, [&](HWND h) {
        for (int tab = 0; tab < 3; ++tab) {
            if (tab > 0)
                ClickTab(h, tab);
            dlg.Settle();
            shown[tab][0] = Visible(h, IDC_NOTJUNC) && Visible(h, IDC_HULLSPIN);
            shown[tab][1] = Visible(h, IDC_EXTRA) && Visible(h, IDC_RANGESLIDER);
            shown[tab][2] = Visible(h, IDC_FAST) && Visible(h, IDC_LEVELSPIN);
            TestCaptureWindow(h, &shots[tab]);
        }
    });
    for (int tab = 0; tab < 3; ++tab)
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(shown[tab][page], tab == page) << tab << " " << page;
    CompareGolden(shots[0], "compile_bsp_page.png");
    CompareGolden(shots[1], "compile_light_page.png");
    CompareGolden(shots[2], "compile_vis_page.png");
}

TEST_F(KilnsetDialog, StartsWithTheDefaultsWhenThereIsNoSettingsFile)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    struct Seen {
        bool checks[8] = {};
        std::string hull, level, title, field, start, close;
        int dist = -1, range = -1;
        bool bspShown = false, lightHidden = false, visHidden = false, lightOff = false,
             visOff = false, launchHidden = false, subdivideGone = false, startOn = false,
             labelHidden = false;
        std::vector<std::string> tabs;
    } seen;
    Drive(dlg, [&](HWND h) {
        dlg.Settle();
        int ids[] = {IDC_BSP, IDC_LIGHT, IDC_VIS, IDC_REMOVE, IDC_GILMODE, IDC_BATCH, IDC_EXTRA,
            IDC_NOTJUNC};
        for (int i = 0; i < 8; ++i)
            seen.checks[i] = Checked(h, ids[i]);
        seen.hull = TextOf(Item(h, IDC_HULLNUM));
        seen.level = TextOf(Item(h, IDC_TESTLEVEL));
        seen.title = TextOf(h);
        seen.field = TextOf(Item(h, IDC_MAPNAME));
        seen.start = TextOf(Item(h, IDC_START));
        seen.close = TextOf(Item(h, IDCANCEL));
        seen.dist = (int)SendMessageA(Item(h, IDC_DISTSLIDER), TBM_GETPOS, 0, 0);
        seen.range = (int)SendMessageA(Item(h, IDC_RANGESLIDER), TBM_GETPOS, 0, 0);
        seen.bspShown
            = Visible(h, IDC_NOTJUNC) && Visible(h, IDC_HULLNUM) && Enabled(h, IDC_NOTJUNC);
        seen.lightHidden = !Visible(h, IDC_EXTRA) && !Visible(h, IDC_DISTSLIDER);
        seen.visHidden = !Visible(h, IDC_FAST) && !Visible(h, IDC_TESTLEVEL);
        seen.lightOff = !Enabled(h, IDC_EXTRA) && !Enabled(h, IDC_RANGESLIDER);
        seen.visOff = !Enabled(h, IDC_FAST) && !Enabled(h, IDC_LEVELSPIN);
        seen.launchHidden = !Visible(h, IDC_LAUNCH);
        seen.subdivideGone = !Visible(h, IDC_SUBDIVIDE) && !Enabled(h, IDC_SUBDIVIDE)
            && !Visible(h, IDC_SUBDIVSPIN) && !Visible(h, IDC_SUBDIVLABEL);
        seen.startOn = Enabled(h, IDC_START);
        seen.labelHidden = !Visible(h, IDC_ELAPSED) && !Visible(h, IDC_PROGRESS);
        HWND tab = Item(h, IDC_TAB);
        for (int i = 0; i < (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0); ++i) {
            char text[64] = "";
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(tab, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
            seen.tabs.push_back(text);
        }
    });
    bool want[8] = {true, false, false, true, true, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(seen.checks[i], want[i]) << i;
    EXPECT_EQ(seen.hull, "0");
    EXPECT_EQ(seen.level, "2");
    EXPECT_EQ(seen.dist, 100);
    EXPECT_EQ(seen.range, 50);
    // The title names the program before the map, so its window is told from the others.
    EXPECT_EQ(seen.title, "Kilnset - " + map);
    EXPECT_EQ(seen.field, map);
    EXPECT_EQ(seen.start, "Start Compiling");
    EXPECT_EQ(seen.close, "Close");
    EXPECT_TRUE(seen.bspShown);
    EXPECT_TRUE(seen.lightHidden);
    EXPECT_TRUE(seen.visHidden);
    EXPECT_TRUE(seen.lightOff);
    EXPECT_TRUE(seen.visOff);
    EXPECT_TRUE(seen.launchHidden);
    EXPECT_TRUE(seen.subdivideGone);
    EXPECT_TRUE(seen.startOn);
    EXPECT_TRUE(seen.labelHidden);
    EXPECT_EQ(seen.tabs,
        (std::vector<std::string>{"Bsp Options", "Light Options", "Visibility Options"}));
    // Closed with Esc: the settings are written, the exit code is 0.
    EXPECT_EQ(dlg.GetExitCode(), 0);
    CompileSettings saved = LoadSettings(dir);
    EXPECT_TRUE(saved.bsp);
    EXPECT_EQ(ReadBytes("gui.INI").find("Launch=FALSE") != std::string::npos, true);
}

TEST_F(KilnsetDialog, StageBoxesEnableTheirPagesAndStart)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    bool afterBspOff[3] = {}, afterVisOn[3] = {};
    Drive(dlg, [&](HWND h) {
        Tick(h, IDC_BSP);
        dlg.Settle();
        afterBspOff[0] = Enabled(h, IDC_START);
        afterBspOff[1] = Enabled(h, IDC_NOTJUNC) || Enabled(h, IDC_HULLSPIN);
        afterBspOff[2] = Visible(h, IDC_NOTJUNC); // a cleared stage's page stays in view
        Tick(h, IDC_VIS);
        dlg.Settle();
        afterVisOn[0] = Enabled(h, IDC_START);
        afterVisOn[1] = Enabled(h, IDC_FAST) && Enabled(h, IDC_TESTLEVEL);
        afterVisOn[2] = Enabled(h, IDC_NOTJUNC);
    });
    EXPECT_FALSE(afterBspOff[0]);
    EXPECT_FALSE(afterBspOff[1]);
    EXPECT_TRUE(afterBspOff[2]);
    EXPECT_TRUE(afterVisOn[0]);
    EXPECT_TRUE(afterVisOn[1]);
    EXPECT_FALSE(afterVisOn[2]);
}

TEST_F(KilnsetDialog, AFullRunShowsEveryLineTheElapsedTimeAndCopiesIntoTheGame)
{
    // The BSP compiler waits for a go file, so the clock can be moved while it runs.
    std::string bsp = MakeCompiler("qbsp.sh", {"bsp", "prt", "pts", "h1", "h2", "h3", "h4", "h5"}, 0,
        "echo waiting\nwhile [ ! -e '" + Path("go") + "' ]; do sleep 0.02; done\n");
    std::string light = MakeCompiler("light.sh", {"lit"});
    std::string vis = MakeCompiler("vis.sh", {"vis"});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\nVis=" + vis
        + "\n[DialogInfo]\nLIGHT=TRUE\nVIS=TRUE\n");
    TestSetTickCount(100000);
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    struct {
        std::string caption, label, labelLater, startAfter, labelAfter;
        bool locked = false, shown = false, batchOn = false, tabOn = false, hiddenAfter = false,
             unlockedAfter = false;
        int progress = -1, progressLater = -1;
        std::vector<std::string> lines;
    } seen;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_START);
        ASSERT_TRUE(WaitFor([&] { return HasLine(h, "waiting"); }));
        dlg.Settle();
        seen.caption = TextOf(Item(h, IDC_START));
        seen.locked = !Enabled(h, IDCANCEL) && !Enabled(h, IDC_BSP) && !Enabled(h, IDC_MAPNAME)
            && !Enabled(h, IDC_BROWSE) && !Enabled(h, IDC_CLEAR) && !Enabled(h, IDC_SETDEFAULTS)
            && !Enabled(h, IDC_REMOVE) && !Enabled(h, IDC_NOTJUNC) && !Enabled(h, IDC_EXTRA)
            && !Enabled(h, IDC_FAST);
        seen.batchOn = Enabled(h, IDC_BATCH);
        seen.tabOn = Enabled(h, IDC_TAB);
        seen.shown = Visible(h, IDC_ELAPSED) && Visible(h, IDC_PROGRESS);
        TestAdvanceClock(25000);
        WaitFor(
            [&] { return TextOf(Item(h, IDC_ELAPSED)).find("25 seconds") != std::string::npos; });
        seen.label = TextOf(Item(h, IDC_ELAPSED));
        seen.progress = (int)SendMessageA(Item(h, IDC_PROGRESS), PBM_GETPOS, 0, 0);
        TestAdvanceClock(3700000);
        WaitFor([&] { return TextOf(Item(h, IDC_ELAPSED)).find("1 hours") != std::string::npos; });
        seen.labelLater = TextOf(Item(h, IDC_ELAPSED));
        seen.progressLater = (int)SendMessageA(Item(h, IDC_PROGRESS), PBM_GETPOS, 0, 0);
        WriteBytes("go", "");
        ASSERT_TRUE(WaitFor([&] { return Idle(h); }));
        dlg.Settle();
        seen.lines = Lines(h);
        seen.startAfter = TextOf(Item(h, IDC_START));
        seen.labelAfter = TextOf(Item(h, IDC_ELAPSED));
        seen.hiddenAfter = !Visible(h, IDC_ELAPSED) && !Visible(h, IDC_PROGRESS);
        seen.unlockedAfter = Enabled(h, IDCANCEL) && Enabled(h, IDC_NOTJUNC)
            && Enabled(h, IDC_EXTRA) && Enabled(h, IDC_FAST) && Enabled(h, IDC_MAPNAME);
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(seen.caption, "Stop Compiling");
    EXPECT_TRUE(seen.locked);
    EXPECT_TRUE(seen.batchOn);
    EXPECT_TRUE(seen.tabOn);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.label, "Elapsed Time: 0 hours, 0 minutes, 25 seconds");
    EXPECT_EQ(seen.progress, 1);
    EXPECT_EQ(seen.labelLater, "Elapsed Time: 1 hours, 2 minutes, 5 seconds");
    EXPECT_EQ(seen.progressLater, 2);
    std::vector<std::string> want
        = {"qbsp.sh starts", "waiting", "qbsp.sh ends", "light.sh starts", "light.sh ends",
            "Option \"Gil Mode\" left out: the visibility tool has no switch for it (VisGilMode= "
            "under [Switches] in gui.INI).",
            "vis.sh starts", "vis.sh ends", "Elapsed Time: 1 hours, 2 minutes, 5 seconds",
            "Files sucessfully copied to Hexen II directory."};
    EXPECT_EQ(seen.lines, want);
    EXPECT_EQ(seen.startAfter, "Start Compiling");
    EXPECT_EQ(seen.labelAfter, "Compiling ...");
    EXPECT_TRUE(seen.hiddenAfter);
    EXPECT_TRUE(seen.unlockedAfter);
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), LoadableBsp("qbsp.sh\n"));
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.pts"), "qbsp.sh\n");
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.map"), "{\n}\n");
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"})
        EXPECT_FALSE(Exists(std::string("castle.") + ext)) << ext;
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_EQ(dlg.GetExitCode(), 0);
}

TEST_F(KilnsetDialog, StopEndsTheStageAtOnceAndLeavesNoProcess)
{
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    DWORD stage = 0;
    bool idleAfterStop = false;
    std::string captionDuringRun, captionAfter;
    std::vector<std::string> lines;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_START);
        ASSERT_TRUE(WaitFor([&] { return HasLine(h, "waiting"); }));
        dlg.Settle();
        stage = dlg.Run().StageProcessId();
        // The batch box stays usable during a run but does not relabel Stop.
        Tick(h, IDC_BATCH);
        dlg.Settle();
        captionDuringRun = TextOf(Item(h, IDC_START));
        Click(h, IDC_START); // now Stop
        // The run's end reaches the dialog from its reader, after the click has been handled.
        idleAfterStop = WaitFor([&] { return Idle(h); });
        dlg.Settle();
        idleAfterStop = idleAfterStop && Enabled(h, IDCANCEL);
        captionAfter = TextOf(Item(h, IDC_START));
        lines = Lines(h);
        Click(h, IDCANCEL);
    });
    EXPECT_NE(stage, 0u);
    EXPECT_FALSE(Alive((pid_t)stage));
    EXPECT_TRUE(idleAfterStop);
    EXPECT_EQ(captionDuringRun, "Stop Compiling");
    EXPECT_EQ(captionAfter, "Make Batch File");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Compiler halted by user.");
    EXPECT_EQ(lines.back().rfind("Elapsed Time: ", 0), 0u);
    EXPECT_EQ(dlg.GetExitCode(), kExitStopped);
}

// Alt+F4 before any compile closes the dialog as its close box does: nothing ran, so nothing
// failed, and the editor that started it hears "done".
TEST_F(KilnsetDialog, AltF4BeforeAnyCompileEndsAsDone)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    bool closed = false;
    INT_PTR result = Drive(dlg, [&](HWND h) {
        TestKeyDown(VK_MENU);
        TestKeyPress(VK_F4);
        TestKeyUp(VK_MENU);
        closed = WaitFor([&] { return !IsWindow(h); });
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.GetExitCode(), kExitDone);
}

TEST_F(KilnsetDialog, ClosingDuringARunStopsItFirstAndSaves)
{
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    std::string light = MakeCompiler("light.sh", {});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
    // The close box asks first: No keeps the run going, Yes stops it and closes.
    TestScriptMessageBox(IDNO);
    TestScriptMessageBox(IDYES);
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    DWORD stage = 0;
    bool runningAfterNo = false;
    std::string title;
    INT_PTR result = Drive(dlg, [&](HWND h) {
        title = TextOf(h);
        Tick(h, IDC_LIGHT);
        Click(h, IDC_START);
        ASSERT_TRUE(WaitFor([&] { return HasLine(h, "waiting"); }));
        dlg.Settle();
        stage = dlg.Run().StageProcessId();
        // The close box; Close itself is disabled during the run.
        PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        dlg.Settle();
        runningAfterNo = IsWindowVisible(h) && dlg.IsCompiling() && Alive((pid_t)stage)
            && !HasLine(h, "Compiler halted by user.");
        PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        WaitFor([&] { return !IsWindow(h); });
    });
    EXPECT_TRUE(runningAfterNo);
    // The window's title names the program, then the map; its questions carry it.
    EXPECT_EQ(title, "Kilnset - " + map);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& box : log) {
        EXPECT_EQ(box.text, "A compile is running. Stop it and close Kilnset?");
        EXPECT_EQ(box.caption, "Kilnset - " + map);
        EXPECT_EQ(box.type & 0xFu, (UINT)MB_YESNO);
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(stage, 0u);
    EXPECT_FALSE(Alive((pid_t)stage));
    EXPECT_FALSE(dlg.IsCompiling());
    EXPECT_EQ(dlg.GetExitCode(), kExitStopped);
    EXPECT_TRUE(LoadSettings(dir).light);
}

// A kill, Ctrl+C or a closed terminal ends Kilnset as Close with Yes does, running or idle: the
// stage's processes go, the settings are kept and the exit code says whether a run was stopped.
TEST_F(KilnsetDialog, AQuitSignalStopsTheRunSavesAndCloses)
{
    struct Case {
        int sig;
        bool running;
    };
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    std::string light = MakeCompiler("light.sh", {});
    for (Case c : {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGINT, false}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(testing::Message() << "signal " << c.sig << (c.running ? " running" : " idle"));
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
        kilnset::InstallQuitSignals();
        TestCompileDlg dlg({"KILN!", map}, program, dir);
        DWORD stage = 0;
        bool closed = false;
        INT_PTR result = Drive(dlg, [&](HWND h) {
            Tick(h, IDC_LIGHT);
            if (c.running) {
                Click(h, IDC_START);
                ASSERT_TRUE(WaitFor([&] { return HasLine(h, "waiting"); }));
                dlg.Settle();
                stage = dlg.Run().StageProcessId();
            }
            raise(c.sig);
            closed = WaitFor([&] { return !IsWindow(h); });
        });
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        kilnset::ClearQuitRequest();
        EXPECT_TRUE(closed);
        EXPECT_EQ(result, IDCANCEL);
        if (c.running) {
            EXPECT_NE(stage, 0u);
            EXPECT_FALSE(Alive((pid_t)stage));
        }
        EXPECT_FALSE(dlg.IsCompiling());
        EXPECT_EQ(dlg.GetExitCode(), c.running ? kExitStopped : 0);
        EXPECT_TRUE(LoadSettings(dir).light);
    }
}

// The second click of a double click on Start must not stop the run the first one started.
TEST_F(KilnsetDialog, ADoubleClickOnStartStartsOneRunAndLeavesItGoing)
{
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    bool going = false;
    DWORD stage = 0;
    std::string captionAfterStop;
    Drive(dlg, [&](HWND h) {
        RECT r;
        GetWindowRect(Item(h, IDC_START), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        dlg.Settle();
        ASSERT_TRUE(WaitFor([&] { return HasLine(h, "waiting") || Idle(h); }));
        dlg.Settle();
        stage = dlg.Run().StageProcessId();
        going = TextOf(Item(h, IDC_START)) == "Stop Compiling" && Alive((pid_t)stage)
            && !HasLine(h, "Compiler halted by user.");
        Click(h, IDC_START); // one click stops it
        WaitFor([&] { return Idle(h); });
        dlg.Settle();
        captionAfterStop = TextOf(Item(h, IDC_START));
    });
    EXPECT_TRUE(going);
    EXPECT_EQ(captionAfterStop, "Start Compiling");
    EXPECT_EQ(Calls().size(), 1u);
}

// The template asks for a minimise box only: the caption has no maximise button to press.
TEST_F(KilnsetDialog, TheCaptionHasNoMaximiseButtonItsTemplateDoesNotAskFor)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    std::set<LRESULT> hits;
    LONG style = 0;
    Drive(dlg, [&](HWND h) {
        dlg.Settle();
        style = GetWindowLongA(h, GWL_STYLE);
        RECT r;
        GetWindowRect(h, &r);
        for (int y = r.top; y < r.top + GetSystemMetrics(SM_CYCAPTION) + 4; ++y)
            for (int x = r.left; x < r.right; ++x)
                hits.insert(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)));
    });
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_EQ(hits.count(HTMAXBUTTON), 0u);
    EXPECT_EQ(hits.count(HTMINBUTTON), 1u);
    EXPECT_EQ(hits.count(HTCLOSE), 1u);
}

// Settings that cannot be written where they live are saved in the settings folder and the box
// says so; a program folder that cannot be written keeps them there from the start.
TEST_F(KilnsetDialog, SettingsThatCannotBeSavedGoToTheSettingsFolder)
{
    const std::string unwritable = "/proc/no-such-folder/";
    const std::string fallback = FallbackSettingsFolder();
    ASSERT_FALSE(fallback.empty());
    std::filesystem::remove(fallback + "gui.INI");
    EXPECT_EQ(SettingsFolder(unwritable), fallback);
    EXPECT_EQ(SettingsFolder(dir), dir);

    TestScriptMessageBox(IDOK);
    TestCompileDlg first({"KILN!", map}, program, unwritable);
    Drive(first, [&](HWND h) {
        Tick(h, IDC_VIS);
        Click(h, IDCANCEL);
    });
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text.rfind("The settings could not be saved in " + unwritable + "gui.INI: ", 0),
        0u)
        << log[0].text;
    EXPECT_NE(log[0].text.find("\nThey are saved in " + fallback + "gui.INI instead."),
        std::string::npos)
        << log[0].text;
    EXPECT_TRUE(LoadSettings(fallback).vis);

    // A program in a folder that cannot be written reads and writes them there, and says so.
    TestClearMessageBoxLog();
    TestCompileDlg second({"KILN!", map}, unwritable, "");
    bool vis = false;
    std::vector<std::string> lines;
    Drive(second, [&](HWND h) {
        second.Settle();
        vis = Checked(h, IDC_VIS);
        lines = Lines(h);
    });
    EXPECT_TRUE(vis);
    EXPECT_EQ(lines, (std::vector<std::string>{"The program's folder " + unwritable
                         + " cannot be written: the settings are kept in " + fallback
                         + "gui.INI."}));
    EXPECT_TRUE(TestMessageBoxLog().empty());
    std::filesystem::remove(fallback + "gui.INI");
}

// Stop during a flood of output (a compiler writing 100 MB) ends the run and every process of
// the stage; the time from the click to the idle dialog is measured for the record, not judged.
TEST_F(KilnsetDialog, StopDuringAnOutputFloodEndsTheRun)
{
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0,
        "echo $$ > '" + Path("flood.pid") + "'\n"
        "head -c 100000000 /dev/zero | tr '\\0' 'x' | fold -w 99\n");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    double latencyMs = -1;
    DWORD stage = 0;
    int linesAtStop = 0;
    std::vector<std::string> tail;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_START);
        HWND list = Item(h, IDC_OUTPUT);
        ASSERT_TRUE(testwait::WaitUntil([&] { return !Idle(h); }));
        ASSERT_TRUE(testwait::WaitUntil([&] {
            return SendMessageA(list, LB_GETCOUNT, 0, 0) > 100 || Idle(h);
        }));
        stage = dlg.Run().StageProcessId();
        linesAtStop = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Away from where Start was clicked, so that a quick Stop is not the second half of a
        // double click (which counts as one click).
        RECT r;
        GetWindowRect(Item(h, IDC_START), &r);
        auto start = std::chrono::steady_clock::now();
        TestClick(r.left + 12, (r.top + r.bottom) / 2);
        ASSERT_TRUE(testwait::WaitUntil([&] { return Idle(h); }));
        latencyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
        dlg.Settle();
        std::vector<std::string> all = Lines(h);
        tail.assign(all.end() - 2, all.end());
    });
    EXPECT_NE(stage, 0u);
    EXPECT_FALSE(Alive((pid_t)stage));
    pid_t flood = pid_t(std::stol(ReadBytes("flood.pid")));
    EXPECT_TRUE(testwait::WaitUntil([&] { return !Alive(flood); }));
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], "Compiler halted by user.");
    RecordProperty("StopLatencyMs", std::to_string(latencyMs));
    RecordProperty("LinesBeforeStop", linesAtStop);
    std::printf("Stop during a 100 MB flood: %.1f ms from the click to the idle dialog (%d lines "
                "shown)\n",
        latencyMs, linesAtStop);
}

// The application runs the dialog and ends with its exit code: 1 after a failed run (the BSP
// builder failed, or ended well on an empty map, which the window names and which replaces
// nothing in the game), 0 after a good one (the launch option is never set).
TEST_F(KilnsetDialog, TheApplicationEndsWithTheDialogsExitCode)
{
    const std::string good = LoadableBsp("the good map\n");
    const std::string emptyMap = "The game cannot load the map " + Path("castle.bsp") + ": it is empty.";
    struct Case {
        const char* what;
        int status;
        std::vector<std::string> writes;
        const char* extra;
        bool failing;
    } cases[] = {
        {"the builder fails", 1, {"bsp"}, "", true},
        {"the builder leaves an empty map", 0, {}, ": > \"$b.bsp\"\n", true},
        {"the builder leaves a map", 0, {"bsp"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool failing = c.failing;
        WriteBytes("game/data1/maps/castle.bsp", good);
        std::string bsp = MakeCompiler("qbsp.sh", c.writes, c.status, c.extra);
        WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
        std::vector<std::string> shown;
        CCompilerApp app({"KILN!", map});
        app.programFolder = program;
        app.settingsFolder = dir;
        std::thread driver([&] {
            HWND h = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                h = FindWindowA(nullptr, ("Kilnset - " + map).c_str());
                return h && IsWindowVisible(h);
            }));
            Click(h, IDC_START);
            WaitFor([&] { return HasLine(h, "qbsp.sh ends") && Idle(h); });
            shown = Lines(h);
            Click(h, IDCANCEL);
        });
        EXPECT_FALSE(app.InitInstance());
        driver.join();
        EXPECT_EQ(app.ExitInstance(), failing ? kExitFailed : 0);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        auto has = [&](const std::string& line) {
            return std::find(shown.begin(), shown.end(), line) != shown.end();
        };
        EXPECT_EQ(has(text::kCopied), !failing);
        EXPECT_EQ(has(emptyMap), c.status == 0 && failing);
        EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp") == good, failing);
    }
}

// Options set by hand are written to gui.INI on Close and come back in the next dialog.
TEST_F(KilnsetDialog, SettingsSurviveARestartThroughGuiIni)
{
    TestCompileDlg first({"KILN!", map}, program, dir);
    Drive(first, [&](HWND h) {
        Tick(h, IDC_LIGHT);
        Tick(h, IDC_VIS);
        Tick(h, IDC_REMOVE);
        Tick(h, IDC_WATERVIS);
        RECT r;
        GetWindowRect(Item(h, IDC_HULLSPIN), &r);
        TestClick((r.left + r.right) / 2, r.top + 3); // up twice: 2
        TestClick((r.left + r.right) / 2, r.top + 3);
        first.Settle();
        ClickTab(h, 1);
        first.Settle();
        Tick(h, IDC_EXTRA);
        // The distance scale at 33 (no key gets it there); the range at its right end by key.
        SendMessageA(Item(h, IDC_DISTSLIDER), TBM_SETPOS, TRUE, 33);
        Click(h, IDC_RANGESLIDER);
        TestKeyPress(VK_END);
        first.Settle();
        ClickTab(h, 2);
        first.Settle();
        Tick(h, IDC_FAST);
        GetWindowRect(Item(h, IDC_LEVELSPIN), &r);
        TestClick((r.left + r.right) / 2, r.bottom - 3); // down twice from 2: 1, then 4
        TestClick((r.left + r.right) / 2, r.bottom - 3);
        first.Settle();
        Click(h, IDCANCEL);
    });
    std::string ini = ReadBytes("gui.INI");
    for (const char* line : {"BSP=TRUE", "LIGHT=TRUE", "VIS=TRUE", "Remove=FALSE", "Launch=FALSE",
             "WaterVis=TRUE", "NoTjunc=FALSE", "HullNum=2", "Extra=TRUE", "Dist=1.6700",
             "Range=2.0000", "Fast=TRUE", "GilMode=TRUE", "TestLevel=4"})
        EXPECT_NE(ini.find("\n" + std::string(line) + "\n"), std::string::npos) << line << " in\n"
                                                                                << ini;

    TestCompileDlg second({"KILN!", map}, program, dir);
    struct {
        bool light = false, vis = false, remove = true, waterVis = false, extra = false,
             fast = false, lightPage = false;
        std::string hull, level;
        int dist = -1, range = -1;
    } seen;
    Drive(second, [&](HWND h) {
        second.Settle();
        seen.light = Checked(h, IDC_LIGHT);
        seen.vis = Checked(h, IDC_VIS);
        seen.remove = Checked(h, IDC_REMOVE);
        seen.waterVis = Checked(h, IDC_WATERVIS);
        seen.extra = Checked(h, IDC_EXTRA);
        seen.fast = Checked(h, IDC_FAST);
        seen.lightPage = Enabled(h, IDC_EXTRA);
        seen.hull = TextOf(Item(h, IDC_HULLNUM));
        seen.level = TextOf(Item(h, IDC_TESTLEVEL));
        seen.dist = (int)SendMessageA(Item(h, IDC_DISTSLIDER), TBM_GETPOS, 0, 0);
        seen.range = (int)SendMessageA(Item(h, IDC_RANGESLIDER), TBM_GETPOS, 0, 0);
    });
    EXPECT_TRUE(seen.light);
    EXPECT_TRUE(seen.vis);
    EXPECT_FALSE(seen.remove);
    EXPECT_TRUE(seen.waterVis);
    EXPECT_TRUE(seen.extra);
    EXPECT_TRUE(seen.fast);
    EXPECT_TRUE(seen.lightPage);
    EXPECT_EQ(seen.hull, "2");
    EXPECT_EQ(seen.level, "4");
    EXPECT_EQ(seen.dist, 34); // 1.67 in single precision reads back one step further
    EXPECT_EQ(seen.range, 200);
}

TEST_F(KilnsetDialog, SetDefaultsKeepsTheBatchBoxAndStartThenWritesTheBatchFile)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    struct {
        std::string captionBatch, captionAfterDefaults, hull, level;
        bool batch = false, bsp = false, light = true, vis = true, remove = false, gil = false,
             noTjunc = true, extra = true, iniBeforeClose = true, stillIdle = false;
        int dist = -1, range = -1;
        std::vector<std::string> lines;
    } seen;
    Drive(dlg, [&](HWND h) {
        Tick(h, IDC_BATCH);
        dlg.Settle();
        seen.captionBatch = TextOf(Item(h, IDC_START));
        Tick(h, IDC_NOTJUNC);
        Tick(h, IDC_LIGHT);
        Tick(h, IDC_VIS);
        Tick(h, IDC_REMOVE);
        SendMessageA(Item(h, IDC_HULLSPIN), UDM_SETPOS32, 0, 4);
        SendMessageA(Item(h, IDC_DISTSLIDER), TBM_SETPOS, TRUE, 10);
        SendMessageA(Item(h, IDC_RANGESLIDER), TBM_SETPOS, TRUE, 190);
        ClickTab(h, 1);
        dlg.Settle();
        Tick(h, IDC_EXTRA);
        ClickTab(h, 2);
        dlg.Settle();
        Tick(h, IDC_GILMODE);
        Click(h, IDC_SETDEFAULTS);
        dlg.Settle();
        seen.captionAfterDefaults = TextOf(Item(h, IDC_START));
        seen.batch = Checked(h, IDC_BATCH);
        seen.bsp = Checked(h, IDC_BSP);
        seen.light = Checked(h, IDC_LIGHT);
        seen.vis = Checked(h, IDC_VIS);
        seen.remove = Checked(h, IDC_REMOVE);
        seen.gil = Checked(h, IDC_GILMODE);
        seen.noTjunc = Checked(h, IDC_NOTJUNC);
        seen.extra = Checked(h, IDC_EXTRA);
        seen.hull = TextOf(Item(h, IDC_HULLNUM));
        seen.level = TextOf(Item(h, IDC_TESTLEVEL));
        seen.dist = (int)SendMessageA(Item(h, IDC_DISTSLIDER), TBM_GETPOS, 0, 0);
        seen.range = (int)SendMessageA(Item(h, IDC_RANGESLIDER), TBM_GETPOS, 0, 0);
        seen.iniBeforeClose = Exists("gui.INI");
        Click(h, IDC_START); // Make Batch File
        dlg.Settle();
        seen.lines = Lines(h);
        seen.stillIdle = Idle(h) && Enabled(h, IDCANCEL);
    });
    EXPECT_EQ(seen.captionBatch, "Make Batch File");
    EXPECT_EQ(seen.captionAfterDefaults, "Make Batch File");
    EXPECT_TRUE(seen.batch);
    EXPECT_TRUE(seen.bsp);
    EXPECT_FALSE(seen.light);
    EXPECT_FALSE(seen.vis);
    EXPECT_TRUE(seen.remove);
    EXPECT_TRUE(seen.gil);
    EXPECT_FALSE(seen.noTjunc);
    EXPECT_FALSE(seen.extra);
    EXPECT_EQ(seen.hull, "0");
    EXPECT_EQ(seen.level, "2");
    EXPECT_EQ(seen.dist, 100);
    EXPECT_EQ(seen.range, 50);
    EXPECT_FALSE(seen.iniBeforeClose);
    EXPECT_TRUE(seen.stillIdle);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"Created batch file: " + Path("comph2.bat")}));
    std::string batch = ReadBytes("comph2.bat");
    EXPECT_NE(batch.find("\n" + ShellQuote("qbsp") + " " + ShellQuote(map) + " || exit 1\n"),
        std::string::npos)
        << batch;
    EXPECT_TRUE(Calls().empty()); // nothing was compiled
}

TEST_F(KilnsetDialog, CtrlCPutsTheSelectedLinesOnTheClipboardFromAnyControl)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    std::string copied, afterNoSelection, field;
    Drive(dlg, [&](HWND h) {
        HWND list = Item(h, IDC_OUTPUT);
        for (const char* line : {"zero", "one", "two", "three"})
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)line);
        dlg.Settle();
        auto clickLine = [&](int index) {
            RECT r{};
            SendMessageA(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(list, &p);
            TestClick(p.x, p.y);
        };
        clickLine(3);
        TestKeyDown(VK_CONTROL);
        clickLine(0);
        clickLine(2);
        TestKeyUp(VK_CONTROL);
        Click(h, IDC_MAPNAME); // the keys go to the map field now
        TestKeyDown(VK_CONTROL);
        TestKeyPress('C');
        TestKeyUp(VK_CONTROL);
        dlg.Settle();
        field = TextOf(Item(h, IDC_MAPNAME));
        auto clipboard = [] {
            std::string text;
            if (OpenClipboard(nullptr)) {
                if (HANDLE data = GetClipboardData(CF_TEXT)) {
                    text = (const char*)GlobalLock(data);
                    GlobalUnlock(data);
                }
                CloseClipboard();
            }
            return text;
        };
        copied = clipboard();
        Click(h, IDC_CLEAR);
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "unselected");
        Click(h, IDC_MAPNAME);
        TestKeyDown(VK_CONTROL);
        TestKeyPress('C');
        TestKeyUp(VK_CONTROL);
        dlg.Settle();
        afterNoSelection = clipboard();
    });
    EXPECT_EQ(copied, "zero\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(afterNoSelection, copied);
    EXPECT_EQ(field, map);
}

// A refused timer and a missing map are both told; the run ends at once as failed and its end
// shows the bad-timer box.
TEST_F(KilnsetDialog, ARefusedTimerAndAMissingMapEndTheRunAtOnce)
{
    TestScriptMessageBox(IDOK);
    // The run's length is read from the clock; a loaded machine must not make it a second.
    TestSetTickCount(100000);
    std::string missing = Path("missing.map");
    TestCompileDlg dlg({"KILN!", missing}, program, dir);
    dlg.refuseTimer = true;
    std::vector<std::string> lines;
    bool idle = false;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_START);
        dlg.Settle();
        lines = Lines(h);
        idle = Idle(h) && Enabled(h, IDCANCEL) && !Visible(h, IDC_PROGRESS);
    });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Progess Meter Failed.  Cannot Start Compilers.");
    EXPECT_EQ(lines[1], "Map file does not exist.");
    EXPECT_EQ(lines[2], "Elapsed Time: 0 hours, 0 minutes, 0 seconds");
    EXPECT_TRUE(idle);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Bad Timer Value.   You shouldn't get this message.");
    EXPECT_EQ(log[0].caption, "Kilnset - " + missing);
    EXPECT_EQ(log[0].type & 0xF0u, (UINT)MB_ICONEXCLAMATION);
    EXPECT_EQ(dlg.GetExitCode(), kExitFailed);
}

TEST_F(KilnsetDialog, BrowseShowsTheChosenMapInTheFieldAndTitle)
{
    std::string other = Path("other.map");
    WriteBytes("other.map", "{\n}\n");
    TestScriptFileName(other.c_str());
    TestScriptFileName(nullptr);
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    std::string field, title, fieldAfterCancel;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_BROWSE);
        dlg.Settle();
        field = TextOf(Item(h, IDC_MAPNAME));
        title = TextOf(h);
        Click(h, IDC_BROWSE);
        dlg.Settle();
        fieldAfterCancel = TextOf(Item(h, IDC_MAPNAME));
    });
    EXPECT_EQ(field, other);
    EXPECT_EQ(title, "Kilnset - " + other);
    EXPECT_EQ(fieldAfterCancel, other);
    EXPECT_EQ(TestScriptsLeft(), 0);
}

// The system menu, opened with Alt+Space as a person does, offers Move, Close and the About item
// enabled, and its About item opens the box by Enter and by a click.
TEST_F(KilnsetDialog, TheSystemMenuOpensTheAboutBox)
{
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "Enter");
        TestCompileDlg dlg({"KILN!", map}, program, dir);
        std::string item;
        std::vector<std::string> texts;
        UINT moveState = MF_GRAYED, closeState = MF_GRAYED, aboutState = MF_GRAYED;
        bool opened = false, closed = false, dialogStillThere = false;
        Drive(dlg, [&](HWND h) {
            HMENU sys = GetSystemMenu(h, FALSE);
            char buffer[64] = "";
            GetMenuStringA(sys, IDM_ABOUTBOX, buffer, sizeof buffer, MF_BYCOMMAND);
            item = buffer;
            // The keys go to the dialog once it has the focus.
            dlg.Settle();
            TestKeyDown(VK_MENU);
            TestKeyPress(VK_SPACE);
            TestKeyUp(VK_MENU);
            HWND popup = WaitForPopupMenu();
            ASSERT_NE(popup, nullptr);
            // The states as the open menu shows them, after the program has updated them.
            SendMessageA(popup, WM_NULL, 0, 0);
            moveState = GetMenuState(sys, SC_MOVE, MF_BYCOMMAND);
            closeState = GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND);
            aboutState = GetMenuState(sys, IDM_ABOUTBOX, MF_BYCOMMAND);
            if (byClick) {
                // The About item is the menu's last.
                RECT r;
                GetWindowRect(popup, &r);
                TestClick((r.left + r.right) / 2, r.bottom - 8);
            } else {
                TestKeyPress(VK_UP); // from no item, Up takes the last
                TestKeyPress(VK_RETURN);
            }
            HWND about = nullptr;
            opened = WaitFor([&] {
                about = FindWindowA(nullptr, "About Kilnset");
                return about && IsWindowVisible(about);
            });
            if (!opened) {
                TestKeyPress(VK_ESCAPE);
                return;
            }
            for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                texts.push_back(TextOf(c));
            TestKeyPress(VK_RETURN);
            closed = WaitFor([&] { return !IsWindow(about); });
            dialogStillThere = IsWindowVisible(h);
        });
        EXPECT_EQ(item, "&About Kilnset...");
        EXPECT_EQ(moveState & MF_GRAYED, 0u);
        EXPECT_EQ(closeState & MF_GRAYED, 0u);
        EXPECT_EQ(aboutState & MF_GRAYED, 0u);
        ASSERT_TRUE(opened);
        EXPECT_NE(
            std::find(texts.begin(), texts.end(), "Kilnset - Kelbor Integrated Compiler Interface"),
            texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Alpha Version"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "OK"), texts.end());
        EXPECT_TRUE(closed);
        EXPECT_TRUE(dialogStillThere);
    }
}

// The desktop shows a minimised window as its caption alone, so the icon is checked as the
// handle the dialog answers.
TEST_F(KilnsetDialog, TheMinimisedDialogAnswersItsIcon)
{
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    bool iconic = false;
    LRESULT dragIcon = 0;
    ICONINFO info{};
    BITMAP bits{};
    Drive(dlg, [&](HWND h) {
        PostMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        dlg.Settle();
        iconic = IsIconic(h);
        dragIcon = SendMessageA(h, WM_QUERYDRAGICON, 0, 0);
        PostMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
        dlg.Settle();
    });
    EXPECT_TRUE(iconic);
    EXPECT_EQ((HICON)dragIcon, dlg.Icon());
    // The program's own icon, at the system's icon size.
    ASSERT_TRUE(GetIconInfo(dlg.Icon(), &info));
    ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof bits, &bits));
    EXPECT_EQ(bits.bmWidth, GetSystemMetrics(SM_CXICON));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// A light-only run on a map without a .bsp file: the copy fails, its box names the dialog's
// title, and the list keeps its last line in view.
TEST_F(KilnsetDialog, AFailedCopyShowsItsBoxAndTheListFollowsTheLastLine)
{
    std::string light = MakeCompiler(
        "light.sh", {}, 0, "i=0; while [ $i -lt 40 ]; do echo line $i; i=$((i+1)); done\n");
    WriteSettings("[Compilers]\nLight=" + light + "\n[DialogInfo]\nBSP=FALSE\nLIGHT=TRUE\n");
    TestScriptMessageBox(IDOK);
    TestCompileDlg dlg({"KILN!", map}, program, dir);
    int top = -1, caret = -1, count = 0;
    std::vector<std::string> lines;
    Drive(dlg, [&](HWND h) {
        Click(h, IDC_START);
        ASSERT_TRUE(WaitFor([&] { return HasLine(h, "line 39") && Idle(h); }));
        dlg.Settle();
        HWND list = Item(h, IDC_OUTPUT);
        top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
        count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        lines = Lines(h);
        Click(h, IDCANCEL);
    });
    ASSERT_GE(lines.size(), 4u);
    // The step's three lines, then why it failed.
    EXPECT_EQ(lines[lines.size() - 4], "BSP copy Failed");
    EXPECT_EQ(lines[lines.size() - 3], Path("castle.bsp"));
    EXPECT_EQ(lines[lines.size() - 2], Path("game") + "/data1/maps/castle.bsp");
    EXPECT_EQ(lines.back(), "The system cannot find the file specified.");
    EXPECT_GT(top, 0);
    EXPECT_EQ(caret, count - 1);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Files were not copied to the Hexen II Directory.");
    EXPECT_EQ(log[0].caption, "Kilnset - " + map);
    // The stage itself ended well: the run ends as not copied, not as a failed compile.
    EXPECT_EQ(dlg.GetExitCode(), kExitNotCopied);
}

// What a person sees right after a message box over the dialog has closed: the controls it
// covered are drawn again without anything forcing a redraw. The box is the bad-timer warning of
// a run that cannot begin, so every line in the picture is the same from run to run.
TEST_F(KilnsetDialog, TheDialogIsWholeRightAfterAMessageBoxCloses)
{
    TestInteractiveMessageBoxes(TRUE);
    TestSetTickCount(100000);
    const char* title = "/maps/castle.map";
    TestCompileDlg dlg({"KILN!", title}, program, dir);
    dlg.refuseTimer = true;
    TestImage shot;
    bool boxSeen = false, boxGone = false;
    Drive(dlg, [&](HWND h) {
        dlg.Settle();
        Click(h, IDC_START);
        HWND box = nullptr;
        // The box has the dialog's title for its caption; it is the other window of that name.
        boxSeen = testwait::WaitUntil([&] {
            HWND w = GetForegroundWindow();
            if (w && w != h && IsWindowVisible(w) && TextOf(w) == "Kilnset - " + std::string(title))
                box = w;
            return box != nullptr;
        });
        if (!boxSeen)
            return;
        TestKeyPress(VK_RETURN);
        boxGone = testwait::WaitUntil([&] { return !IsWindow(box); });
        dlg.Settle();
        TestCaptureWindow(h, &shot);
    });
    TestInteractiveMessageBoxes(FALSE);
    ASSERT_TRUE(boxSeen);
    ASSERT_TRUE(boxGone);
    // Nothing forced a redraw: what the box covered was painted again by the windows themselves.
    CompareGolden(shot, "compile_after_message_box.png");
}
