// The desktop on both backends. Cross-thread sends: 100 SendMessage calls from a worker to a
// window whose thread waits in GetMessage, SDL reported as a ratio to headless measured in the same
// run (medians of the rounds). Dragging: frames per second while a window's caption is dragged across a 1920x1080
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
#include <cstdlib>
#include <cstring>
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

// Seconds for `n` sends from a worker thread while this thread runs its message loop.
double SendRound(int n)
{
    HWND h = CreateWindowExA(
        0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto t0 = Clock::now();
    std::thread worker([&] {
        for (int i = 0; i < n; i++)
            benchmark::DoNotOptimize(SendMessageA(h, WM_USER, (WPARAM)i, 0));
        PostMessageA(h, WM_USER + 1, 0, 0);
    });
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    worker.join();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    DestroyWindow(h);
    return s;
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
    const int n = 100;
    TestResetDesktop(800, 600);
    RegisterClasses();
    // Medians: on a loaded machine a round now and then waits long for a core.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<double> reference;
    for (int i = 0; i < 11; i++)
        reference.push_back(SendRound(n));
    const double headless = median(reference);
    if (sdl && !StartSdl(state))
        return;
    std::vector<double> rounds;
    for (auto _ : state) {
        double s = SendRound(n);
        state.SetIterationTime(s);
        rounds.push_back(s);
    }
    if (sdl)
        KelborStopDesktop();
    const double typical = median(rounds);
    state.counters["ms_per_100_sends"] = typical * 1e3;
    state.counters["headless_ms_per_100_sends"] = headless * 1e3;
    state.counters["ratio_to_headless"] = headless > 0 ? typical / headless : 0;
}
BENCHMARK(BM_CrossThreadSends)->Arg(0)->Arg(1)->ArgNames({"sdl"})->UseManualTime()->Iterations(20);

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
