// The tree and list views filled with 100,000 items: insertion, sorting and one repaint, each
// reported as a ratio ("x_ref") to a plain std::vector<std::string> holding the same strings:
// inserting is compared with push_back, sorting with std::sort, a repaint with push_back of
// them all (a repaint should cost a page of rows, not the whole list).
#include "bench/support/BenchRates.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;
const int kItems = 100000;

// Built once on the first call and kept for the life of the process. The views store pointers to
// these strings as item data, so the vector must not change after that. The fixed seed repeats the
// same shuffle from run to run.
const std::vector<std::string>& Names()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kItems; i++)
            v.push_back("file" + std::to_string(i) + ".bsp");
        std::shuffle(v.begin(), v.end(), std::mt19937(5));
        return v;
    }();
    return names;
}

// The references, measured in this run: the best of a few tries.
double VectorInsertSeconds()
{
    static double best = [] {
        double b = 1e9;
        for (int k = 0; k < 5; k++) {
            auto t0 = Clock::now();
            std::vector<std::string> v;
            // The first call to Names() may build the list inside the timed span; taking the
            // minimum of five tries discards that slow one. Nothing is reserved, so the vector's
            // regrowth is part of the reference.
            for (const std::string& s : Names())
                v.push_back(s);
            benchmark::DoNotOptimize(v.data());
            b = std::min(b, Seconds(t0));
        }
        return b;
    }();
    return best;
}
double VectorSortSeconds()
{
    static double best = [] {
        double b = 1e9;
        for (int k = 0; k < 5; k++) {
            // The copy is made before the clock starts, so every try sorts the same shuffled order
            // and only the sort is timed.
            std::vector<std::string> v = Names();
            auto t0 = Clock::now();
            std::sort(v.begin(), v.end());
            benchmark::DoNotOptimize(v.data());
            b = std::min(b, Seconds(t0));
        }
        return b;
    }();
    return best;
}

HWND Top()
{
    // The desktop is reset only on the first call; later benchmarks reuse it. The caller owns the
    // returned window, and destroying it takes the child view with it.
    static bool ready = false;
    if (!ready) {
        TestResetDesktop(1024, 768);
        InitCommonControls();
        ready = true;
    }
    return CreateWindowExA(0, "STATIC", "views", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
        nullptr, nullptr, nullptr);
}

HWND MakeList(HWND top)
{
    HWND l = CreateWindowExA(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 600, 440,
        top, (HMENU)1, nullptr, nullptr);
    const char* cols[] = {"Name", "Size"};
    for (int c = 0; c < 2; c++) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = (LPSTR)cols[c];
        col.cx = 150;
        col.iSubItem = c;
        SendMessageA(l, LVM_INSERTCOLUMNA, (WPARAM)c, (LPARAM)&col);
    }
    return l;
}

void FillList(HWND l)
{
    const auto& names = Names();
    LVITEMA it{};
    for (int i = 0; i < kItems; i++) {
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.iSubItem = 0;
        it.pszText = (LPSTR)names[(size_t)i].c_str();
        // The item data is the address of the name, which ByName turns back into a string when
        // sorting.
        it.lParam = (LPARAM)&names[(size_t)i];
        SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it);
        // The same struct now sets the second column, which is why the loop puts iSubItem and
        // pszText back for the next row.
        it.iSubItem = 1;
        it.pszText = (LPSTR) "1,024";
        SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
    }
}

void Report(benchmark::State& state, double total, double reference)
{
    // A total of 0.9 s over 3 iterations is 0.3 s each; against a reference of 0.01 s, x_ref is 30
    // and ref_ms is 10.
    double each = total / (double)state.iterations();
    state.counters["x_ref"] = each / reference;
    state.counters["ref_ms"] = reference * 1000;
}

// Filling a freshly made view, against filling a vector with the same items.
void TimeFill(benchmark::State& state, HWND (*make)(HWND), void (*fill)(HWND))
{
    double reference = VectorInsertSeconds(), total = 0;
    for (auto _ : state) {
        HWND top = Top();
        HWND view = make(top);
        // This clock covers the fill alone. Making the window falls outside it, though the time
        // the benchmark library itself reports still includes that.
        auto t0 = Clock::now();
        fill(view);
        total += Seconds(t0);
        state.PauseTiming();
        DestroyWindow(top);
        state.ResumeTiming();
    }
    Report(state, total, reference);
}

void BM_ListInsert(benchmark::State& state)
{
    TimeFill(state, MakeList, FillList);
}
BENCHMARK(BM_ListInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

int CALLBACK ByName(LPARAM a, LPARAM b, LPARAM descending)
{
    int c = ((const std::string*)a)->compare(*(const std::string*)b);
    // Names compare as plain text, so "file10.bsp" comes before "file2.bsp"; a nonzero third
    // argument flips the order.
    return descending ? -c : c;
}

void BM_ListSort(benchmark::State& state)
{
    double reference = VectorSortSeconds(), total = 0;
    HWND top = Top();
    HWND l = MakeList(top);
    FillList(l);
    // Painting what is pending now keeps it from mixing with the sorts that follow.
    UpdateWindow(l);
    bool descending = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The list hands wParam to the comparator as its third argument, so the flag sets the
        // direction. The first round sorts the shuffled names ascending; later rounds start from
        // the opposite sorted order.
        SendMessageA(l, LVM_SORTITEMS, descending, (LPARAM)ByName);
        total += Seconds(t0);
        descending = !descending; // each round undoes the last
    }
    DestroyWindow(top);
    Report(state, total, reference);
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ListRepaint(benchmark::State& state)
{
    double reference = VectorInsertSeconds(), total = 0;
    HWND top = Top();
    HWND l = MakeList(top);
    FillList(l);
    UpdateWindow(l);
    // Scrolls to item 50,000, so the repaint starts from the middle of the list rather than its
    // top.
    SendMessageA(l, LVM_ENSUREVISIBLE, kItems / 2, FALSE);
    for (auto _ : state) {
        // UpdateWindow paints only when something is invalid, so the whole client area is marked
        // again before each timed call. It sends WM_PAINT directly, which makes the paint finish
        // inside the timed span.
        InvalidateRect(l, nullptr, TRUE);
        auto t0 = Clock::now();
        UpdateWindow(l);
        total += Seconds(t0);
    }
    DestroyWindow(top);
    Report(state, total, reference);
}
BENCHMARK(BM_ListRepaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// 1,000 folders of 99 files and the folders themselves: 100,000 nodes.
void FillTree(HWND t)
{
    const auto& names = Names();
    TVINSERTSTRUCTA ins{};
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    // `k` runs through the names across both loops: folder f takes name 100 * f and its files the
    // next 99, so folder 2 has name 200 and files 201 to 299. 1,000 * 100 uses exactly kItems
    // names; raising either count without kItems would read past the end.
    size_t k = 0;
    for (int f = 0; f < 1000; f++) {
        // The inner loop leaves hParent at the previous folder, so it has to return to the root
        // here or folders would nest.
        ins.hParent = TVI_ROOT;
        ins.item.pszText = (LPSTR)names[k].c_str();
        ins.item.lParam = (LPARAM)&names[k++];
        HTREEITEM folder = (HTREEITEM)SendMessageA(t, TVM_INSERTITEMA, 0, (LPARAM)&ins);
        ins.hParent = folder;
        for (int i = 0; i < 99; i++) {
            ins.item.pszText = (LPSTR)names[k].c_str();
            ins.item.lParam = (LPARAM)&names[k++];
            SendMessageA(t, TVM_INSERTITEMA, 0, (LPARAM)&ins);
        }
    }
}

HWND MakeTree(HWND top)
{
    return CreateWindowExA(0, WC_TREEVIEW, "",
        WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 600, 440,
        top, (HMENU)2, nullptr, nullptr);
}

void BM_TreeInsert(benchmark::State& state)
{
    TimeFill(state, MakeTree, FillTree);
}
BENCHMARK(BM_TreeInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

int CALLBACK TreeByName(LPARAM a, LPARAM b, LPARAM descending) { return ByName(a, b, descending); }

void BM_TreeSort(benchmark::State& state)
{
    double reference = VectorSortSeconds(), total = 0;
    HWND top = Top();
    HWND t = MakeTree(top);
    FillTree(t);
    bool descending = false;
    for (auto _ : state) {
        // The struct names the parent whose children are sorted, the comparator and the value
        // passed as its third argument, here the direction.
        TVSORTCB cb{TVI_ROOT, TreeByName, descending};
        auto t0 = Clock::now();
        SendMessageA(t, TVM_SORTCHILDRENCB, TRUE, (LPARAM)&cb);
        total += Seconds(t0);
        descending = !descending;
    }
    DestroyWindow(top);
    Report(state, total, reference);
}
BENCHMARK(BM_TreeSort)->Unit(benchmark::kMillisecond)->Iterations(4);

// Every folder open: 100,000 rows, one page of them on screen.
void BM_TreeRepaint(benchmark::State& state)
{
    double reference = VectorInsertSeconds(), total = 0;
    HWND top = Top();
    HWND t = MakeTree(top);
    FillTree(t);
    // Walks the top-level folders by sibling links until a null handle ends the loop. The files
    // have no children, so opening the folders is enough to show every node.
    for (HTREEITEM h = (HTREEITEM)SendMessageA(t, TVM_GETNEXTITEM, TVGN_ROOT, 0); h;
         h = (HTREEITEM)SendMessageA(t, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)h))
        SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)h);
    // Paints the opened tree before timing, so that the first round does not carry work left over
    // from the expansion.
    UpdateWindow(t);
    SendMessageA(t, WM_VSCROLL, SB_PAGEDOWN, 0);
    for (auto _ : state) {
        InvalidateRect(t, nullptr, TRUE);
        auto t0 = Clock::now();
        UpdateWindow(t);
        total += Seconds(t0);
    }
    DestroyWindow(top);
    Report(state, total, reference);
}
BENCHMARK(BM_TreeRepaint)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
