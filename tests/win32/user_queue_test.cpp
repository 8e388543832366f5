// Queue order, quit, nested loops, timers, filters, cross-thread sends, key translation.
#include "user_recorder.h"

#include <atomic>
#include <thread>

namespace {

// Empties the calling thread's queue without waiting and returns the message numbers in the order
// they were retrieved. Each message is dispatched as well, which a paint needs: PM_REMOVE does not
// take WM_PAINT away, only validating the window does, so the loop would not end if paints were
// merely collected. WM_QUIT ends the drain and is recorded but not dispatched. Sent messages are
// handled inside PeekMessage and do not show in the result.
std::vector<UINT> Drain(HWND filter = nullptr)
{
    std::vector<UINT> got;
    MSG m;
    while (PeekMessageA(&m, filter, 0, 0, PM_REMOVE)) {
        got.push_back(m.message);
        if (m.message == WM_QUIT)
            break;
        DispatchMessageA(&m);
    }
    return got;
}

} // namespace

TEST_F(UserTest, PostedFifoThenQuitBeforePaintAndTimers)
{
    // The clock is set by hand, so timers come due by the test's steps: set at 1000 with a period
    // of 50, the timer is overdue at 1060.
    TestSetTickCount(1000);
    HWND h = Top("Q", 0, 0, 200, 200);
    Drain();
    SetTimer(h, 7, 50, nullptr);
    TestAdvanceClock(60);
    InvalidateRect(h, nullptr, TRUE);
    PostMessageA(h, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    // Posted after the quit and still retrieved before it: PostQuitMessage leaves a mark that
    // turns into WM_QUIT only once no posted message is waiting.
    PostMessageA(h, WM_USER + 2, 0, 0);
    MSG m;
    std::vector<UINT> got;
    // GetMessage returns 0 for WM_QUIT but still fills m, so the exit code can be read after the
    // loop. The paint and the timer are still pending then, for the drain below.
    while (GetMessageA(&m, nullptr, 0, 0)) {
        got.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    std::vector<UINT> want{WM_USER + 1, WM_USER + 2};
    EXPECT_EQ(got, want);
    // Without a quit, painting comes before a due timer.
    got = Drain();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], (UINT)WM_PAINT);
    EXPECT_EQ(got[1], (UINT)WM_TIMER);
}

TEST_F(UserTest, ABusyTimerStarvesNeitherPaintingNorQuitting)
{
    TestSetTickCount(1000);
    HWND h = Top("Busy", 0, 0, 200, 200);
    Drain();
    // The timer is always due: the clock moves past it on every tick it handles.
    int ticks = 0;
    // The period is 1 and each tick moves the clock by 10, so the timer is due again as soon as
    // its handler returns.
    Recorder::Get().On(WM_TIMER, [&](HWND, WPARAM, LPARAM, bool*) {
        ++ticks;
        TestAdvanceClock(10);
        return (LRESULT)0;
    });
    SetTimer(h, 1, 1, nullptr);
    TestAdvanceClock(5);
    InvalidateRect(h, nullptr, TRUE);
    MSG m;
    // One message is taken at a time, so each step shows which of the waiting kinds comes first.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
    DispatchMessageA(&m);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    DispatchMessageA(&m);
    // The tick just handled has made the timer due again, so this quit competes with a waiting
    // timer. The count of 1 below shows that no second tick got in.
    PostQuitMessage(9);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_EQ(ticks, 1);
    // The handler refers to the local ticks, so it must not run once this test has returned.
    KillTimer(h, 1);
}

TEST_F(UserTest, PaintIsCoalescedAndGoesAwayWhenValidated)
{
    HWND h = Top("P", 0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    Drain();
    Recorder::Get().Clear();
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 90};
    // Three invalidations, one of them repeating an area, add up to one update region. Only the
    // middle one asks for erasing, and that is enough for the whole paint.
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, TRUE);
    InvalidateRect(h, &a, FALSE);
    RECT seen{};
    BOOL erase = FALSE;
    Recorder::Get().On(WM_PAINT, [&](HWND w, WPARAM, LPARAM, bool*) {
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND and validates the update region, so no further paint
        // follows this one.
        BeginPaint(w, &ps);
        seen = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(w, &ps);
        return (LRESULT)0;
    });
    EXPECT_EQ(TestPump(10), 1);
    EXPECT_EQ(Recorder::Get().Of(WM_PAINT).size(), 1u);
    EXPECT_EQ(Recorder::Get().Of(WM_ERASEBKGND).size(), 1u);
    EXPECT_TRUE(erase); // the class has no brush, so the window must erase itself
    // The bounding box of a and b: left and top 10 come from a, right 60 and bottom 90 from b.
    RECT want{10, 10, 60, 90};
    EXPECT_TRUE(EqualRect(&seen, &want));
    EXPECT_EQ(TestPump(10), 0);
    // Validating part of the area leaves the rest; validating the rest ends the paint.
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    // The two areas do not overlap, so taking a away leaves exactly b.
    ValidateRect(h, &a);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_TRUE(EqualRect(&u, &b));
    ValidateRect(h, &b);
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(UserTest, TimersFireAfterTheirTimeOnceAndStopWhenKilled)
{
    // Set at 5000 with a period of 100, the timer is due at 5100: nothing comes at 5099, one
    // message at 5100.
    TestSetTickCount(5000);
    HWND h = Top("T", 0, 0, 200, 200);
    Drain();
    ASSERT_EQ(SetTimer(h, 9, 100, nullptr), 9u);
    EXPECT_EQ(Drain(), std::vector<UINT>{});
    TestAdvanceClock(99);
    EXPECT_EQ(Drain(), std::vector<UINT>{});
    TestAdvanceClock(1);
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
    TestAdvanceClock(1000); // ten periods late: still one message
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
    auto timers = Recorder::Get().Of(WM_TIMER);
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0].wParam, 9u);
    // Thread timers call their procedure.
    static int calls;
    // A procedure passed to SetTimer cannot capture, so the counter is static and must be reset in
    // case the test runs more than once in a process.
    calls = 0;
    // Without a window the id passed in is ignored. The one returned is the only handle on the
    // timer, and KillTimer needs it together with a null window.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { calls++; });
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(KillTimer(h, 9));
    EXPECT_FALSE(KillTimer(h, 9));
    TestAdvanceClock(10);
    Drain();
    EXPECT_EQ(calls, 1);
    // A posted WM_TIMER whose lParam names no timer is an ordinary message.
    PostMessageA(h, WM_TIMER, 77, (LPARAM)0x1234);
    Drain();
    EXPECT_EQ(Recorder::Get().Of(WM_TIMER).back().wParam, 77u);
    EXPECT_TRUE(KillTimer(nullptr, id));
    TestAdvanceClock(100);
    EXPECT_EQ(Drain(), std::vector<UINT>{});
    // Two ticks of timer 9 and the posted message. The thread timer adds none, as its messages go
    // to its procedure and not to a window.
    EXPECT_EQ(Recorder::Get().Of(WM_TIMER).size(), 3u);
}

// The outer pump dispatches WM_USER with depth 1, whose loop takes the WM_USER with depth 2, whose
// loop in turn takes the quit request with code 20. That ends loop 2 alone; it then posts +5 and a
// quit request with code 10, which loop 1 takes. Loop 1 posts +6 on leaving, and the outer pump
// handles it, which shows that it still runs.
TEST_F(UserTest, NestedLoopsEndOneAtATime)
{
    HWND h = Top("N", 0, 0, 200, 200);
    Drain();
    std::vector<std::string> trace;
    // WM_USER opens a nested loop (like a modal dialog); WM_USER+9 posts the quit that ends it.
    Recorder::Get().On(WM_USER, [&](HWND, WPARAM depth, LPARAM, bool*) {
        trace.push_back("enter " + std::to_string(depth));
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0)) {
            // Lower messages, such as paints, are dispatched but kept out of the trace.
            if (m.message >= WM_USER)
                trace.push_back(
                    "in " + std::to_string(depth) + ": " + std::to_string(m.message - WM_USER));
            DispatchMessageA(&m);
        }
        trace.push_back("leave " + std::to_string(depth) + " code " + std::to_string(m.wParam));
        // A quit comes only after every posted message, so the next steps are posted now.
        if (depth == 2) {
            // Posted before the inner loop ended, these would have been taken by that loop, since
            // its quit waits for the posted messages.
            PostMessageA(h, WM_USER + 5, 0, 0);
            PostMessageA(h, WM_USER + 9, 10, 0);
        } else {
            PostMessageA(h, WM_USER + 6, 0, 0);
        }
        return (LRESULT)0;
    });
    // The exit code travels in wParam, so the trace shows which quit ended which loop.
    Recorder::Get().On(WM_USER + 9, [&](HWND, WPARAM code, LPARAM, bool*) {
        PostQuitMessage((int)code);
        return (LRESULT)0;
    });
    PostMessageA(h, WM_USER, 1, 0); // outer modal loop
    PostMessageA(h, WM_USER, 2, 0); // inner modal loop, opened from the outer one
    PostMessageA(h, WM_USER + 9, 20, 0); // ends the inner loop only
    int quit = -1;
    TestPump(20, &quit);
    std::vector<std::string> want{"enter 1", "in 1: 0", "enter 2", "in 2: 9", "leave 2 code 20",
        "in 1: 5", "in 1: 9", "leave 1 code 10"};
    EXPECT_EQ(trace, want);
    EXPECT_EQ(quit, -1); // no quit left over for the outer pump
    EXPECT_EQ(Recorder::Get().Of(WM_USER + 6).size(), 1u);
}

TEST_F(UserTest, PeekFiltersByWindowAndRangeAndCanLeaveMessages)
{
    HWND a = Top("A", 0, 0, 100, 100);
    HWND b = Top("B", 0, 0, 100, 100);
    HWND a1 = Child(a, 1, 0, 0, 10, 10);
    Drain();
    PostMessageA(b, WM_USER + 1, 0, 0);
    PostMessageA(a1, WM_USER + 2, 0, 0);
    PostMessageA(a, WM_USER + 3, 0, 0);
    PostMessageA(nullptr, WM_USER + 4, 0, 0);
    MSG m;
    // The oldest message belongs to b and is passed over by the filter.
    ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, a1); // a child's messages count as the parent's
    ASSERT_TRUE(PeekMessageA(&m, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 2);
    // The range starts above the child's +2, which is skipped and stays queued.
    ASSERT_TRUE(PeekMessageA(&m, a, WM_USER + 3, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 3);
    // A window of -1 matches only messages posted to the thread, which have no window.
    ASSERT_TRUE(PeekMessageA(&m, (HWND)-1, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 4);
    EXPECT_EQ(m.hwnd, nullptr);
    // The only message left for b is +1, just below the range.
    EXPECT_FALSE(PeekMessageA(&m, b, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE) >> 16, (DWORD)QS_POSTMESSAGE);
    std::vector<UINT> rest = Drain();
    std::vector<UINT> want{WM_USER + 1, WM_USER + 2};
    EXPECT_EQ(rest, want);
}

TEST_F(UserTest, SendAcrossThreadsBlocksUntilTheOwnerHandlesIt)
{
    HWND main = Top("Main", 0, 0, 100, 100);
    Drain();
    DWORD mainThread = GetWindowThreadProcessId(main, nullptr);
    std::atomic<DWORD> handledOn{0};
    Recorder::Get().On(WM_USER + 1, [&](HWND w, WPARAM wp, LPARAM, bool*) {
        handledOn = GetWindowThreadProcessId(w, nullptr);
        return (LRESULT)(wp * 2);
    });
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendMessageA(main, WM_USER + 1, 21, 0);
        done = true;
        PostMessageA(main, WM_USER + 2, 0, 0);
    });
    // The owner handles the sent message while it waits in GetMessage.
    MSG m;
    // The sent +1 lies outside this filter and is handled all the same. The call returns only for
    // +2, which the worker posts after its send has come back and done is set.
    ASSERT_TRUE(GetMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2));
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn, mainThread);
}

// The main thread's send waits for the worker, whose handler sends back to the main thread. Unless
// a waiting sender serves incoming sends, both would wait forever. The inner answer 100 plus 1
// gives 101.
TEST_F(UserTest, OwnerHandlesIncomingSendsWhileItsOwnSendWaits)
{
    HWND main = Top("Main", 0, 0, 100, 100);
    Drain();
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> stop{false};
    Recorder::Get().On(WM_USER + 1, [&](HWND, WPARAM, LPARAM, bool*) {
        // Runs on the worker: calls back into the main thread, which is blocked in its send.
        return SendMessageA(main, WM_USER + 2, 0, 0) + 1;
    });
    Recorder::Get().On(WM_USER + 2, [&](HWND, WPARAM, LPARAM, bool*) { return (LRESULT)100; });
    std::thread worker([&] {
        // Created on the worker, so the worker owns it and its loop handles what is sent to it.
        HWND w = CreateWindowExA(
            0, "Recorder", "W", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        workerWindow = w;
        MSG m;
        while (!stop && GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        DestroyWindow(w);
    });
    while (!workerWindow)
        std::this_thread::yield();
    EXPECT_EQ(SendMessageA(workerWindow, WM_USER + 1, 0, 0), 101);
    stop = true;
    // The worker looks at stop only between messages, so after the flag is set something must wake
    // its GetMessage.
    PostMessageA(workerWindow, WM_NULL, 0, 0);
    worker.join();
    EXPECT_FALSE(IsWindow(workerWindow));
    // A window of another thread cannot be destroyed from here.
}

TEST_F(UserTest, DestroyFromAnotherThreadFails)
{
    std::atomic<HWND> w{nullptr};
    std::atomic<bool> stop{false};
    std::thread t([&] {
        w = CreateWindowExA(
            0, "Recorder", "W", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The thread has to stay alive here, since its windows go away when it ends.
        while (!stop)
            std::this_thread::yield();
        DestroyWindow(w);
    });
    while (!w)
        std::this_thread::yield();
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(w));
    // 5 is ERROR_ACCESS_DENIED.
    EXPECT_EQ(GetLastError(), 5u);
    EXPECT_TRUE(IsWindow(w));
    stop = true;
    t.join();
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(UserTest, TranslateMakesCharactersAndRepeatsAreMarked)
{
    HWND h = Top("K", 0, 0, 100, 100);
    Drain();
    EXPECT_EQ(GetFocus(), h);
    Recorder::Get().Clear();
    TestKeyDown('A');
    TestKeyDown('A', true);
    TestKeyUp('A');
    TestKeyDown(VK_SHIFT);
    TestKeyPress('1');
    TestKeyUp(VK_SHIFT);
    TestPump(50);
    auto downs = Recorder::Get().Of(WM_KEYDOWN);
    // Two for A, one for Shift and one for 1. Shift makes no character, so only three WM_CHAR
    // follow.
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    EXPECT_NE(downs[1].lParam & (1 << 30), 0); // repeat: the key was already down
    auto ups = Recorder::Get().Of(WM_KEYUP);
    ASSERT_FALSE(ups.empty());
    EXPECT_NE((DWORD)ups[0].lParam & 0x80000000u, 0u);
    auto chars = Recorder::Get().Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, (WPARAM)'a');
    EXPECT_EQ(chars[1].wParam, (WPARAM)'a');
    EXPECT_EQ(chars[2].wParam, (WPARAM)'!');
    // The character follows its key-down directly.
    auto log = Recorder::Get().Log();
    // All keys were queued before the pump ran, so the first character has to get ahead of the
    // second key-down already waiting. Writing i + 1 < size also keeps an empty log from wrapping
    // below zero.
    for (size_t i = 0; i + 1 < log.size(); i++) {
        if (log[i].msg == WM_KEYDOWN && log[i].wParam == 'A') {
            EXPECT_EQ(log[i + 1].msg, (UINT)WM_CHAR);
        }
    }
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // GetKeyState follows the queue; GetAsyncKeyState the keyboard itself.
    TestKeyDown(VK_CONTROL);
    // A key that is down makes these calls return a negative value. The key-down has not been
    // retrieved yet, so the queue's view still has Control up.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    TestPump(5);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    TestKeyUp(VK_CONTROL);
    TestPump(5);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(UserTest, QueueStatusReportsNewKindsOnce)
{
    HWND h = Top("S", 0, 0, 100, 100);
    Drain();
    // Reading the status clears the marks for new input, so what is reported next comes from the
    // key below.
    GetQueueStatus(QS_ALLINPUT);
    TestKeyDown('B');
    DWORD s = GetQueueStatus(QS_KEY | QS_MOUSEBUTTON);
    // The low word holds the kinds that arrived since the last call, the high word those still in
    // the queue.
    EXPECT_EQ(LOWORD(s), QS_KEY);
    EXPECT_EQ(HIWORD(s), QS_KEY);
    s = GetQueueStatus(QS_KEY);
    EXPECT_EQ(LOWORD(s), 0);
    EXPECT_EQ(HIWORD(s), QS_KEY);
    Drain();
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_KEY)), 0);
    TestKeyUp('B');
    (void)h;
}

TEST_F(UserTest, WindowsOfAnEndedThreadGoAway)
{
    std::atomic<HWND> w{nullptr};
    std::thread t([&] {
        // Neither window is destroyed by the thread; its end has to take them away.
        w = CreateWindowExA(0, "Recorder", "W", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr,
            nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(
            0, "Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, w, nullptr, nullptr, nullptr);
        (void)child;
    });
    t.join();
    ASSERT_NE(w.load(), nullptr);
    EXPECT_FALSE(IsWindow(w));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
    // The point lay inside the ended thread's window, which covered 10 to 60 both ways.
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), GetDesktopWindow());
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF, WM_USER, 0, 0));
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 4, 5));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, (UINT)WM_USER + 3);
}

TEST_F(UserTest, ManyThreadsSendingAtOnceAllGetAnswers)
{
    HWND main = Top("Main", 0, 0, 100, 100);
    Drain();
    std::atomic<int> handled{0};
    Recorder::Get().On(WM_USER + 1, [&](HWND, WPARAM wp, LPARAM, bool*) {
        handled++;
        return (LRESULT)(wp + 1);
    });
    constexpr int kThreads = 4, kEach = 50;
    std::atomic<int> wrong{0}, finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; t++)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++)
                if (SendMessageA(main, WM_USER + 1, (WPARAM)(t * 1000 + i), 0) != t * 1000 + i + 1)
                    wrong++;
            finished++;
            PostMessageA(main, WM_USER + 2, 0, 0);
        });
    MSG m;
    int done = 0;
    // GetMessage serves the sends while it waits. Joining the threads first would block them all,
    // as nobody would answer. Each +2 is posted after its thread's last answer, so four of them
    // mean that all 200 sends are done.
    while (done < kThreads && GetMessageA(&m, nullptr, 0, 0) > 0)
        if (m.message == WM_USER + 2)
            done++;
    for (auto& s : senders)
        s.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(handled, kThreads * kEach);
}
