// Progress updates while work runs: each update sets a progress window's line and bar and serves
// that window's messages (as the editor does between two steps of an import or a save). On the SDL
// desktop a busy thread presents at most once per display frame, so an update costs about what it
// costs headless; the ratio to the headless figure of the same run is reported. Without a display
// SDL runs on its dummy video driver (software presenting); under xvfb-run it uses the X server.
#include "win32/desktop.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct ProgressWindow {
    HWND frame = nullptr, line = nullptr, bar = nullptr;
    ProgressWindow()
    {
        frame = CreateWindowExA(0, "STATIC", "Importing", WS_POPUP | WS_CAPTION | WS_VISIBLE, 240,
            200, 320, 110, nullptr, nullptr, nullptr, nullptr);
        line = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 8, 294, 18, frame,
            nullptr, nullptr, nullptr);
        bar = CreateWindowExA(0, PROGRESS_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 10, 30, 294, 14,
            frame, nullptr, nullptr, nullptr);
        SendMessageA(bar, PBM_SETRANGE32, 0, 1 << 30);
        TestPump(1000);
    }
    ~ProgressWindow() { DestroyWindow(frame); }
    void Update(int i, const std::string& text)
    {
        SetWindowTextA(line, text.c_str());
        SendMessageA(bar, PBM_SETPOS, i, 0);
        MSG m;
        for (HWND h : {frame, line, bar})
            while (PeekMessageA(&m, h, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }
};

// Microseconds per update over `n` updates.
double UpdateCost(ProgressWindow& w, int n, int* counter)
{
    auto t0 = Clock::now();
    for (int i = 0; i < n; i++) {
        ++*counter;
        w.Update(*counter, "Reading brush " + std::to_string(*counter));
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
}

void BM_ProgressUpdate(benchmark::State& state)
{
    const int n = 200;
    TestResetDesktop(1024, 768);
    int counter = 0;
    double headless;
    {
        ProgressWindow w;
        UpdateCost(w, n, &counter); // warm the glyph cache
        headless = UpdateCost(w, n, &counter);
    }
    bool dummy = !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY");
    if (dummy)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (KelborStartDesktop("sdl") != 0) {
        state.SkipWithError("the SDL backend cannot start here");
        return;
    }
    double total = 0;
    int rounds = 0;
    {
        ProgressWindow w;
        for (auto _ : state) {
            double us = UpdateCost(w, n, &counter);
            state.SetIterationTime(us * n / 1e6);
            total += us;
            ++rounds;
        }
        TestPump(100); // the last picture goes out
    }
    KelborStopDesktop();
    if (dummy)
        unsetenv("SDL_VIDEODRIVER");
    TestResetDesktop(800, 600);
    double mean = rounds ? total / rounds : 0;
    state.counters["us_per_update_sdl"] = mean;
    state.counters["us_per_update_headless"] = headless;
    state.counters["ratio_to_headless"] = headless > 0 ? mean / headless : 0;
}
BENCHMARK(BM_ProgressUpdate)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
