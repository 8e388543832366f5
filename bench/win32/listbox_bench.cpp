// A compiler's output flood into a list box: 100,000 LB_ADDSTRING, each followed by
// LB_SETCARETINDEX to keep the last line in view (as Kilnset's output list does), with the queue
// pumped between batches so the list and its scroll bar paint while it grows: every 1,000 lines
// (what one 64 KB read of Kilnset's pipe holds), every 100 lines (a harsher loop), and once at
// the end (the appends alone). Reported as a ratio ("x_ref") to filling a
// std::vector<std::string> with the same strings, with the UI time (the thread's processor
// time) in milliseconds.
#include "win32/testing.h"
#include "win32/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The UI thread's own processor time, for the flood and the reference alike, so that other
// work on a shared machine does not count as UI time.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    }
};
const int kLines = 100000;

const std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kLines; i++)
            v.push_back("Processing brush " + std::to_string(i) + " of entity 0 (worldspawn)");
        return v;
    }();
    return lines;
}

double Seconds(double since) { return Clock::now() - since; }

// The reference, measured in this run: the best of a few tries.
double VectorFillSeconds()
{
    static double best = [] {
        double b = 1e9;
        for (int k = 0; k < 5; k++) {
            auto t0 = Clock::now();
            std::vector<std::string> v;
            for (const std::string& s : Lines())
                v.push_back(s);
            benchmark::DoNotOptimize(v.data());
            b = std::min(b, Seconds(t0));
        }
        return b;
    }();
    return best;
}

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// state.range(0): lines between two pumps.
void BM_ListBoxFlood(benchmark::State& state)
{
    const int batch = (int)state.range(0);
    static bool ready = false;
    if (!ready) {
        TestResetDesktop(1024, 768);
        ready = true;
    }
    double reference = VectorFillSeconds(), total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HWND top = CreateWindowExA(0, "STATIC", "output", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
            nullptr, nullptr, nullptr, nullptr);
        HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL, 8, 8, 600,
            440, top, (HMENU)1, nullptr, nullptr);
        Pump();
        state.ResumeTiming();
        auto t0 = Clock::now();
        const auto& lines = Lines();
        for (int i = 0; i < kLines; i++) {
            LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)lines[(size_t)i].c_str());
            SendMessageA(list, LB_SETCARETINDEX, (WPARAM)at, TRUE);
            if ((i + 1) % batch == 0)
                Pump();
        }
        Pump();
        total += Seconds(t0);
        state.PauseTiming();
        DestroyWindow(top);
        state.ResumeTiming();
    }
    double each = total / (double)state.iterations();
    state.counters["x_ref"] = each / reference;
    state.counters["ui_ms"] = each * 1000;
    state.counters["ref_ms"] = reference * 1000;
}
BENCHMARK(BM_ListBoxFlood)
    ->Arg(1000)
    ->Arg(100)
    ->Arg(kLines)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
