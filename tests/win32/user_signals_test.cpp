// SIGINT and SIGTERM close the main window as its close box does; a modal box in front of it is
// closed first, and the main window once the box has gone.
#include "support/WaitUntil.h"
#include "user_recorder.h"
#include "win32/desktop.h"

#include <csignal>
#include <cstdio>

namespace {

class SignalTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        // An inherited "ignore", as a shell gives a program it starts in the background.
        old = signal(SIGINT, SIG_IGN);
        ASSERT_EQ(KelborCloseOnSignals(1), 0);
    }
    void TearDown() override
    {
        KelborCloseOnSignals(0);
        signal(SIGINT, old);
        UserTest::TearDown();
    }
    // The closes each window was asked for so far, pumping until `count` have come.
    bool CloseCount(size_t count)
    {
        return testwait::WaitUntil(
            [&] { return Closes().size() >= count; },
            [] {
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&m);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
    }
    std::vector<HWND> Closes()
    {
        std::vector<HWND> out;
        for (const Rec& r : Recorder::Get().Of(WM_SYSCOMMAND))
            if ((r.wParam & 0xFFF0) == SC_CLOSE)
                out.push_back(r.hwnd);
        return out;
    }
    void (*old)(int) = nullptr;
};

TEST_F(SignalTest, EachSignalClosesTheMainWindowAsItsCloseBoxDoes)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Recorder::Get().Clear();
        HWND main = Top("Main", 10, 10, 300, 200);
        // A window it owns (a windoid) is in front and active, and stays.
        HWND tool = CreateWindowExA(0, "Recorder", "Tools", WS_POPUP | WS_CAPTION | WS_VISIBLE,
            320, 10, 100, 100, main, nullptr, nullptr, nullptr);
        SetActiveWindow(tool);
        // Its close is refused, as a program asking whether to save may refuse it.
        Recorder::Get().On(WM_CLOSE, [](HWND, WPARAM, LPARAM, bool*) { return LRESULT(0); });
        ASSERT_EQ(raise(sig), 0);
        ASSERT_TRUE(CloseCount(1));
        EXPECT_EQ(Closes(), std::vector<HWND>{main});
        EXPECT_TRUE(IsWindow(main));
        // The next case starts a request of its own.
        KelborCloseOnSignals(0);
        DestroyWindow(main);
        EXPECT_FALSE(IsWindow(tool));
        ASSERT_EQ(KelborCloseOnSignals(1), 0);
    }
}

TEST_F(SignalTest, AModalBoxIsClosedFirstThenTheWindowBehindIt)
{
    HWND main = Top("Main", 10, 10, 300, 200);
    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME, "Recorder", "Box",
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 200, 100, main, nullptr, nullptr,
        nullptr);
    EnableWindow(main, FALSE);
    SetActiveWindow(box);
    // The box goes on its close as a modal box does, giving its owner back.
    Recorder::Get().On(WM_CLOSE, [main](HWND hwnd, WPARAM, LPARAM, bool* handled) {
        if (hwnd == main)
            return LRESULT(0);
        EnableWindow(main, TRUE);
        DestroyWindow(hwnd);
        *handled = true;
        return LRESULT(0);
    });
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(CloseCount(2));
    EXPECT_EQ(Closes(), (std::vector<HWND>{box, main}));
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindow(main));
}

// A program asking its first questions before its main window shows: each box in turn is
// closed, then the main window once it shows.
TEST_F(SignalTest, QuestionsBeforeTheMainWindowShowsAreClosedThenTheMainWindow)
{
    HWND main = Top("Main", 10, 10, 300, 200, WS_OVERLAPPEDWINDOW);
    auto box = [main](const char* title) {
        HWND b = CreateWindowExA(WS_EX_DLGMODALFRAME, "Recorder", title,
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 200, 100, main, nullptr,
            nullptr, nullptr);
        SetActiveWindow(b);
        return b;
    };
    HWND first = box("First");
    // A closed box goes; the next question follows it, and after the last the main window shows.
    HWND second = nullptr;
    Recorder::Get().On(WM_CLOSE, [&](HWND hwnd, WPARAM, LPARAM, bool*) {
        if (hwnd == first) {
            DestroyWindow(first);
            second = box("Second");
        } else if (hwnd == second) {
            DestroyWindow(second);
            ShowWindow(main, SW_SHOW);
        }
        return LRESULT(0);
    });
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(CloseCount(3));
    EXPECT_EQ(Closes(), (std::vector<HWND>{first, second, main}));
    EXPECT_TRUE(IsWindow(main));
}

} // namespace

namespace {

// A program whose thread never takes the close from its queue (its loop busy elsewhere) is ended
// by the signal, as it would be without the handler. The program here waits for minutes at most.
TEST(SignalBusyTest, AProgramThatDoesNotTakeItsCloseIsEndedByTheSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestResetDesktop(800, 600);
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "SignalBusyMain";
            RegisterClassA(&wc);
            CreateWindowExA(0, "SignalBusyMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                10, 300, 200, nullptr, nullptr, nullptr, nullptr);
            KelborCloseOnSignals(1);
            raise(SIGTERM);
            testwait::WaitUntil([] { return false; },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
            _exit(3);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// A thread in a loop of its own that takes only the mouse still answers, so one signal leaves it
// its windows (and their unsaved work); a second signal, once the first close has waited, ends it.
TEST(SignalBusyTest, ALoopTakingOnlyTheMouseIsEndedByASecondSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestResetDesktop(800, 600);
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "SignalDragMain";
            RegisterClassA(&wc);
            CreateWindowExA(0, "SignalDragMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                10, 300, 200, nullptr, nullptr, nullptr, nullptr);
            KelborCloseOnSignals(1);
            raise(SIGTERM);
            // Past the time a close may wait, the loop still runs: only the second signal ends it.
            const auto start = std::chrono::steady_clock::now();
            bool second = false;
            testwait::WaitUntil([] { return false; }, [&] {
                MSG m;
                PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!second && std::chrono::steady_clock::now() - start > std::chrono::seconds(6)) {
                    second = true;
                    std::fputs("still running\n", stderr);
                    raise(SIGTERM);
                }
            });
            _exit(3);
        },
        ::testing::KilledBySignal(SIGTERM), "still running");
}

} // namespace
