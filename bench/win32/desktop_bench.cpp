// The desktop on both backends. Cross-thread sends: a worker sends to a window whose thread waits
// in GetMessage. The reference is the same round to a window of a plain thread (its wait is the
// headless one even while the SDL desktop runs), taken in turn with each measured round so that a
// change of load on the machine falls on both alike; the figure is the median of the rounds'
// ratios. Dragging: frames per second while a window's caption is dragged across a 1920x1080
// desktop (move, pump, present), with the rate of copying the whole desktop once per frame (what
// presenting used to cost) as the reference. The SDL cases need a display, e.g.
//   xvfb-run -s "-screen 0 1920x1200x24" bench_desktop_bench
// and are skipped with a message without one.
#include "win32/desktop.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

LRESULT CALLBACK Echo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER)
        return (LRESULT)wParam + 1;
    if (msg == WM_USER + 1) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK Pattern(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        for (int y = 0; y < rc.bottom; y += 16)
            for (int x = 0; x < rc.right; x += 16) {
                RECT cell{x, y, x + 16, y + 16};
                HBRUSH b = CreateSolidBrush(RGB(x & 255, y & 255, 128));
                FillRect(dc, &cell, b);
                DeleteObject(b);
            }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterClasses()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Echo;
    wc.lpszClassName = "BenchEcho";
    RegisterClassA(&wc);
    wc.lpfnWndProc = Pattern;
    wc.lpszClassName = "BenchPattern";
    RegisterClassA(&wc);
    done = true;
}

// Seconds for `n` sends to `h` from a fresh worker thread; `serve` runs the receiving loop when
// `h` belongs to this thread and is null when another thread's loop serves it.
template <class Serve> double SendRound(HWND h, int n, bool ownLoop, Serve serve)
{
    auto t0 = Clock::now();
    std::thread worker([&] {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(SendMessageA(h, WM_USER, (WPARAM)i, 0));
        if (ownLoop)
            PostMessageA(h, WM_USER + 1, 0, 0);
    });
    if (ownLoop)
        serve();
    worker.join();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A thread of its own with a window and a message loop, which no backend owns.
class PlainReceiver {
public:
    PlainReceiver()
    {
        thread_ = std::thread([this] {
            HWND h = CreateWindowExA(
                0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> g(lock_);
                window_ = h;
            }
            ready_.notify_all();
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                DispatchMessageA(&m);
            DestroyWindow(h);
        });
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [this] { return window_ != nullptr; });
    }
    ~PlainReceiver()
    {
        PostMessageA(window_, WM_USER + 1, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    HWND window_ = nullptr;
    std::thread thread_;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool StartSdl(benchmark::State& state)
{
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run for the SDL figures");
        return false;
    }
    if (KelborStartDesktop("sdl") != 0) {
        state.SkipWithError("the SDL backend cannot start here");
        return false;
    }
    return true;
}

void BM_CrossThreadSends(benchmark::State& state)
{
    const bool sdl = state.range(0) != 0;
    const int n = 200;
    TestResetDesktop(800, 600);
    RegisterClasses();
    if (sdl && !StartSdl(state))
        return;
    HWND own = CreateWindowExA(
        0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto serve = [] {
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
    };
    // The desktop's first frame and the threads' first wake-ups are not what is measured.
    SendRound(own, n, true, serve);
    std::vector<double> measured, reference, ratios;
    {
        PlainReceiver plain;
        SendRound(plain.Window(), n, false, serve);
        bool referenceFirst = false;
        for (auto _ : state) {
            double r = 0, s = 0;
            if (referenceFirst)
                r = SendRound(plain.Window(), n, false, serve);
            s = SendRound(own, n, true, serve);
            if (!referenceFirst)
                r = SendRound(plain.Window(), n, false, serve);
            referenceFirst = !referenceFirst;
            state.SetIterationTime(s);
            measured.push_back(s);
            reference.push_back(r);
            ratios.push_back(s / r);
        }
    }
    DestroyWindow(own);
    if (sdl)
        KelborStopDesktop();
    state.counters["us_per_send"] = Median(measured) / n * 1e6;
    state.counters["plain_us_per_send"] = Median(reference) / n * 1e6;
    state.counters["ratio_to_plain"] = Median(ratios);
}
BENCHMARK(BM_CrossThreadSends)->Arg(0)->Arg(1)->ArgNames({"sdl"})->UseManualTime()->Iterations(41);

// Frames per second of copying a whole 1920x1080 desktop, the reference for one frame.
double FullCopyFps()
{
    std::vector<uint32_t> a((size_t)1920 * 1080, 1), b(a.size());
    auto t0 = Clock::now();
    const int reps = 30;
    for (int i = 0; i < reps; i++) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(b.data());
    return reps / std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_DragWindow(benchmark::State& state)
{
    const bool sdl = state.range(0) != 0;
    TestResetDesktop(1920, 1080);
    RegisterClasses();
    double reference = FullCopyFps();
    if (sdl && !StartSdl(state)) {
        TestResetDesktop(800, 600);
        return;
    }
    HWND h = CreateWindowExA(0, "BenchPattern", "Dragged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100,
        640, 480, nullptr, nullptr, nullptr, nullptr);
    TestPump(1000);
    RECT r;
    GetWindowRect(h, &r);
    int grabX = r.left + 100, grabY = r.top + 10, x = grabX, step = 8;
    TestMouseDown(grabX, grabY);
    TestPump(100);
    long frames = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        x += step;
        if (x > grabX + 1920 - 640 || x < grabX)
            step = -step, x += 2 * step;
        TestMouseMove(x, grabY);
        TestPump(100); // ends by presenting on SDL
        ++frames;
    }
    double fps = frames / std::chrono::duration<double>(Clock::now() - t0).count();
    TestMouseUp(x, grabY);
    TestPump(100);
    GetWindowRect(h, &r);
    if (r.left == 0)
        state.SkipWithError("the window did not follow the drag");
    DestroyWindow(h);
    if (sdl)
        KelborStopDesktop();
    TestResetDesktop(800, 600);
    state.counters["fps"] = fps;
    state.counters["full_copy_fps"] = reference;
    state.counters["ratio_to_full_copy"] = reference > 0 ? fps / reference : 0;
}
BENCHMARK(BM_DragWindow)->Arg(0)->Arg(1)->ArgNames({"sdl"})->Unit(benchmark::kMillisecond);

} // namespace
