// A program waiting for messages on the SDL desktop under a virtual X display shows its window
// on the display, and what another thread's send makes it repaint, while it waits; it is woken
// both by
// its other threads and by the display: every send from a worker is answered while it waits in
// GetMessage with no timer running (half of them repaint the window, so that some waits begin
// right after a frame went to the display), a post, a thread message and a timer each end a
// wait, and the pointer moved over its window by another X client reaches it as WM_MOUSEMOVE. Answers 77 ("skipped") when the SDL desktop cannot start, 1 on a
// wrong answer and 2 when a wait never ends (after minutes).
#include "win32/desktop.h"
#include "win32/windows.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Moves the pointer of the display to (x, y) of its screen through a connection of its own.
bool WarpPointerElsewhere(int x, int y, int* screenWidth, int* screenHeight);
bool ReadScreenMiddle(unsigned* rgb);

namespace {

std::atomic<int> moves{0};
std::atomic<COLORREF> colour{RGB(200, 40, 90)};
std::atomic<bool> watchingMoves{false};

LRESULT CALLBACK Echo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_USER:
        if (wParam % 2)
            InvalidateRect(hwnd, nullptr, TRUE);
        return (LRESULT)wParam * 3;
    case WM_USER + 1:
        PostQuitMessage(0);
        return 0;
    case WM_USER + 5:
        colour = (COLORREF)wParam;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(colour);
        FillRect((HDC)wParam, &r, b);
        DeleteObject(b);
        return 1;
    }
    case WM_MOUSEMOVE:
        if (watchingMoves && moves++ == 0)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Ends the program if a wait lasts minutes: a lost wake-up would otherwise hang it.
struct Watchdog {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    std::thread thread;
    Watchdog()
    {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> g(lock);
            if (!cv.wait_for(g, std::chrono::minutes(3), [this] { return done; })) {
                std::printf("a wait for messages was never woken\n");
                std::fflush(stdout);
                std::_Exit(2);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            done = true;
        }
        cv.notify_all();
        thread.join();
    }
};

int RunLoop()
{
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    return (int)m.wParam;
}

} // namespace

int main()
{
    if (KelborStartDesktop("sdl") != 0) {
        std::printf("skipped: the SDL desktop cannot start here\n");
        return 77;
    }
    Watchdog watchdog;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Echo;
    wc.lpszClassName = "WakeEcho";
    RegisterClassA(&wc);
    // The window covers the desktop, so the pointer anywhere over the desktop is over it.
    HWND h = CreateWindowExA(0, "WakeEcho", "", WS_POPUP | WS_VISIBLE, 0, 0,
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr,
        nullptr);
    if (!h)
        return 1;
    UpdateWindow(h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);

    // While this thread waits, another one watches the middle of the screen, where the window
    // is, until the window's colour is there (or a minute has passed), then has it repainted in
    // another colour by a send and watches for that one.
    std::atomic<bool> shown{false}, screenRead{true};
    std::thread looker([&] {
        auto showsUp = [&](COLORREF c) {
            const unsigned want = (unsigned)GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            unsigned seen = 0;
            while (std::chrono::steady_clock::now() < deadline) {
                if (!(screenRead = ReadScreenMiddle(&seen)))
                    return false;
                if (seen == want)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        };
        shown = showsUp(colour);
        if (shown) {
            SendMessageA(h, WM_USER + 5, (WPARAM)RGB(30, 160, 70), 0);
            shown = showsUp(RGB(30, 160, 70));
        }
        PostMessageA(h, WM_USER + 1, 0, 0);
    });
    RunLoop();
    looker.join();
    if (!screenRead) {
        std::printf("skipped: no second connection to the display\n");
        return 77;
    }
    if (!shown) {
        std::printf("the window never reached the screen while the program waited\n");
        return 1;
    }

    // Sends from another thread, one after another, each answered while this thread waits.
    const int n = 300;
    std::vector<LRESULT> answers;
    std::thread worker([&] {
        for (int i = 0; i < n; i++)
            answers.push_back(SendMessageA(h, WM_USER, (WPARAM)i, 0));
        PostMessageA(h, WM_USER + 1, 0, 0);
    });
    RunLoop();
    worker.join();
    int wrong = n - (int)answers.size();
    for (size_t i = 0; i < answers.size(); i++)
        wrong += (int)(answers[i] != 3 * (LRESULT)i);
    if (wrong) {
        std::printf("%d of %d sends were answered wrongly\n", wrong, n);
        return 1;
    }

    // Each of these alone ends a wait of this thread, which has nothing else to do. The other
    // thread's send is answered inside GetMessage, so its post comes while this thread is in
    // there, most often asleep.
    const DWORD self = GetCurrentThreadId();
    auto fromAnotherThread = [&](std::function<void()> post) {
        return std::thread([&, post] {
            SendMessageA(h, WM_USER, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            post();
        });
    };
    struct Waker {
        const char* what;
        std::function<std::thread()> start;
        HWND hwnd;
        UINT message;
    };
    const Waker wakers[] = {
        {"a message posted by another thread",
            [&] { return fromAnotherThread([&] { PostMessageA(h, WM_USER + 2, 0, 0); }); }, h,
            WM_USER + 2},
        {"a thread message from another thread",
            [&] {
                return fromAnotherThread([&] { PostThreadMessageA(self, WM_USER + 3, 0, 0); });
            },
            nullptr, WM_USER + 3},
        {"a timer",
            [&] {
                SetTimer(h, 7, 20, nullptr);
                return std::thread();
            },
            h, WM_TIMER},
    };
    for (const Waker& w : wakers) {
        InvalidateRect(h, nullptr, TRUE);
        std::thread other = w.start();
        bool arrived = false;
        while (!arrived && GetMessageA(&m, nullptr, 0, 0) > 0) {
            arrived = m.hwnd == w.hwnd && m.message == w.message;
            DispatchMessageA(&m);
        }
        if (other.joinable())
            other.join();
        KillTimer(h, 7);
        if (!arrived) {
            std::printf("%s did not end the wait\n", w.what);
            return 1;
        }
    }

    // Input from the display: another client moves the pointer to and fro over the middle of
    // the screen, where the desktop's window is, until this thread has seen a move.
    std::atomic<bool> seen{false};
    std::atomic<bool> warped{true};
    watchingMoves = true;
    std::thread mover([&] {
        for (int k = 0; !seen; k++) {
            int w = 0, ht = 0;
            if (!WarpPointerElsewhere(0, 0, &w, &ht)
                || !WarpPointerElsewhere(w / 2 + (k % 2 ? 7 : -7), ht / 2, &w, &ht)) {
                warped = false;
                PostMessageA(h, WM_USER + 1, 0, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    RunLoop();
    seen = true;
    mover.join();
    if (!warped) {
        std::printf("skipped: no second connection to the display\n");
        return 77;
    }
    if (moves == 0) {
        std::printf("the pointer's moves never arrived\n");
        return 1;
    }
    DestroyWindow(h);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    UnregisterClassA("WakeEcho", nullptr);
    KelborStopDesktop();
    std::printf("%d sends answered, %d pointer moves seen\n", n, moves.load());
    return 0;
}
