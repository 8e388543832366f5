// Colour matching per colour (inverse table of the application palette, HSV matcher cached and
// cold) and row transfers per pixel, each as a ratio to a plain per-pixel copy loop over the
// same number of pixels in the same run. A ratio above 1 is slower than the copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"

namespace {

constexpr int kSide = 256;
constexpr int kPixels = kSide * kSide;

// Each benchmark calls this before touching the colour environments, so any one of them can be run
// alone. The flag makes later calls return at once.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    GdiSetDisplayDepth(8);
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
}

std::vector<uint32_t> Colours()
{
    // The fixed seed gives the lookups the same 65,536 colours in the same order on each call. The
    // mask keeps 24 bits, red highest, so c >> 16 needs no further mask in the callers.
    std::vector<uint32_t> c(kPixels);
    std::mt19937 rng(3);
    for (auto& v : c)
        v = rng() & 0xFFFFFF;
    return c;
}

// Seconds per pixel of a plain loop copying one 32-bit pixel at a time.
double CopySecondsPerPixel()
{
    std::vector<uint32_t> a(kPixels, 1), b(kPixels, 0);
    // 200 rounds of 65,536 pixels average the time over 13,107,200 copies, long enough for the
    // clock to resolve.
    const int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < kPixels; ++i) {
            b[size_t(i)] = a[size_t(i)];
            // Forcing out each stored pixel keeps the compiler from turning the loop into a block
            // copy or a vector loop, which would no longer be a per-pixel reference.
            benchmark::DoNotOptimize(b[size_t(i)]);
        }
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / (double(rounds) * kPixels);
}

// secs is the total over all iterations. For 100 iterations of 65,536 pixels in 0.0131072 s the
// cost is 2 ns a pixel; against a copy loop at 0.5 ns the counter reads 4. The reference is timed
// afresh for each report, after the benchmark's own clock has been read.
void Report(benchmark::State& state, int pixelsPerIteration, double secs)
{
    const double perPixel
        = secs / (double(state.iterations()) * double(std::max(1, pixelsPerIteration)));
    const double reference = CopySecondsPerPixel();
    state.SetItemsProcessed(int64_t(pixelsPerIteration) * state.iterations());
    state.counters["ratio_to_copy_loop"] = reference > 0 ? perPixel / reference : 0;
}

RGB16 Rgb16(uint32_t c)
{
    // The shifts bind tighter than the masks. Each 8-bit channel lands in the high byte with a
    // zero low byte: 0x12FF80 becomes 0x1200, 0xFF00, 0x8000, and full white is 0xFF00, not
    // 0xFFFF.
    return RGB16{
        uint16_t((c >> 16 & 0xFF) << 8), uint16_t((c >> 8 & 0xFF) << 8), uint16_t((c & 0xFF) << 8)};
}

// The timed loop includes the Rgb16 conversion of each colour as well as the lookup.
void BM_AppTableIndex(benchmark::State& state)
{
    Setup();
    const ColorEnvironment* env = GetColorEnvironment(8);
    const std::vector<uint32_t> colours = Colours();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (uint32_t c : colours)
            benchmark::DoNotOptimize(env->ColorToPatternWord(Rgb16(c)));
    Report(state, kPixels,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_AppTableIndex);

// Copies the 8-bit environment's entries into a new list in index order, so position i in the list
// is palette index i. The caller owns the list and must Destroy it.
DynArray* AppList()
{
    const ColorEnvironment* env = GetColorEnvironment(8);
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    for (int i = 0; i < env->GetEntryCount(); ++i) {
        const RGB16 c = env->IndexToColor16(i);
        list->Append(&c);
    }
    return list;
}

// Cached: every answer after the first comes from the cache.
void BM_HsvMatcherCached(benchmark::State& state)
{
    Setup();
    DynArray* list = AppList();
    ColourMatcher m;
    m.Init(list, 4, 4, 4);
    const std::vector<uint32_t> colours = Colours();
    // An untimed pass over the same colours fills the cache, so the timed passes below repeat only
    // questions already answered.
    for (uint32_t c : colours)
        m.Match(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (uint32_t c : colours)
            benchmark::DoNotOptimize(m.Match(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)));
    Report(state, kPixels,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    list->Destroy();
}
BENCHMARK(BM_HsvMatcherCached);

// Cold: a fresh matcher at 8 bits a channel searches the palette for every new colour.
void BM_HsvMatcherSearch(benchmark::State& state)
{
    Setup();
    DynArray* list = AppList();
    const std::vector<uint32_t> colours = Colours();
    // 4096 is 16 * 16 * 16, one colour for each combination of three 4-bit channel values.
    const int n = 4096;
    double secs = 0;
    for (auto _ : state) {
        // Building the matcher is kept out of both clocks: the library's is paused, and secs
        // covers only the match loop. A new matcher each pass is what keeps the cache cold.
        state.PauseTiming();
        ColourMatcher m;
        m.Init(list, 4, 4, 4);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The three hex digits of i become the high halves of the channels: i = 0xABC asks for
        // 0xA0, 0xB0, 0xC0. No two values of i share a colour.
        for (int i = 0; i < n; ++i) {
            // One colour per cache key, so every match searches.
            benchmark::DoNotOptimize(m.Match((i >> 8) << 4, (i >> 4 & 15) << 4, (i & 15) << 4));
        }
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, n, secs);
    list->Destroy();
}
BENCHMARK(BM_HsvMatcherSearch);

// Direct-colour offscreens move rows through their DC in loads (loadLimit rows each, 0: one load
// of every row); indexed ones through their row table.
void Transfer(benchmark::State& state, int direction, int codecDepth, int portDepth, int flags,
    int loadLimit = 0)
{
    Setup();
    auto* o = new K_Offscreen;
    const RECT b = {0, 0, kSide, kSide};
    o->Init(&b, portDepth, nullptr, 0, 1);
    // Bits are rounded up to whole bytes, with no padding to a longer boundary: 256 pixels take
    // 768 bytes at 24 bits and 256 at 8.
    const int rowBytes = (kSide * codecDepth + 7) / 8;
    std::vector<uint8_t> rows(size_t(rowBytes) * kSide);
    std::mt19937 rng(4);
    for (auto& v : rows)
        v = uint8_t(rng());
    // Stays null for direct-colour rows; only 8-bit rows need a list to give their indices a
    // meaning.
    DynArray* list = nullptr;
    if (codecDepth == 8) {
        // The offscreen's own table: the same list on both sides.
        int n = 0;
        // An offscreen that returns no table, as the 32-bit case may, gets the application palette
        // as its list instead.
        const uint32_t* table = o->GetColourTable(&n);
        if (!table) {
            list = AppList();
        } else {
            list = DynArray::Create(0, sizeof(RGB16), 16);
            for (int i = 0; i < n; ++i) {
                const RGB16 c = Rgb16(table[i]);
                list->Append(&c);
            }
        }
        // Random bytes run to 255, so they are folded into the list's range: with 236 entries, 250
        // becomes 14.
        for (auto& v : rows)
            v = uint8_t(v % list->GetCount());
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A transfer is created and destroyed in each pass, so its setup is part of the cost per
        // pixel.
        RowTransfer* t = o->NewRowTransfer(direction, nullptr, codecDepth, list, flags);
        if (!t) {
            state.SkipWithError("no transfer");
            // Leaves the loop rather than the function, so the list and the offscreen are still
            // released below.
            break;
        }
        t->SetLoadLimit(loadLimit);
        // Direction 1 sends the buffer into the offscreen; 0 reads the offscreen back over the
        // buffer.
        if (direction == 1)
            t->WriteRows(rows.data(), kSide, 0, rowBytes);
        else
            t->ReadRows(rows.data(), kSide, 0, rowBytes);
        t->Destroy();
        benchmark::ClobberMemory();
    }
    Report(state, kPixels,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (list)
        list->Destroy();
    o->Dispose();
}

void BM_Write24Into32(benchmark::State& s) { Transfer(s, 1, 24, 32, 0); }
void BM_Write24Into8(benchmark::State& s) { Transfer(s, 1, 24, 8, 0); }
void BM_Write24Into8Diffused(benchmark::State& s) { Transfer(s, 1, 24, 8, kTransferDiffuse32); }
void BM_Write8Into8SameList(benchmark::State& s) { Transfer(s, 1, 8, 8, 0); }
// A read is named from port to rows, but Transfer still takes the row depth first: Read32To24
// passes 24, then 32.
void BM_Read32To24(benchmark::State& s) { Transfer(s, 0, 24, 32, 0); }
void BM_Read8To8(benchmark::State& s) { Transfer(s, 0, 8, 8, 0); }
void BM_Read32To8(benchmark::State& s) { Transfer(s, 0, 8, 32, 0); }
void BM_Write24Into24(benchmark::State& s) { Transfer(s, 1, 24, 24, 0); }
void BM_Write32Into32(benchmark::State& s) { Transfer(s, 1, 32, 32, 0); }
// With 16 rows a load, the 256 rows need 16 loads per pass, against one in BM_Write24Into32.
void BM_Write24Into32TopFirstLoadsOf16(benchmark::State& s)
{
    Transfer(s, 1, 24, 32, kTransferTopFirst, 16);
}
void BM_Read24To24(benchmark::State& s) { Transfer(s, 0, 24, 24, 0); }
void BM_Read32To32(benchmark::State& s) { Transfer(s, 0, 32, 32, 0); }
void BM_Read32To24TopFirstLoadsOf16(benchmark::State& s)
{
    Transfer(s, 0, 24, 32, kTransferTopFirst, 16);
}
BENCHMARK(BM_Write24Into32);
BENCHMARK(BM_Write24Into24);
BENCHMARK(BM_Write32Into32);
BENCHMARK(BM_Write24Into32TopFirstLoadsOf16);
BENCHMARK(BM_Read24To24);
BENCHMARK(BM_Read32To32);
BENCHMARK(BM_Read32To24TopFirstLoadsOf16);
BENCHMARK(BM_Write24Into8);
BENCHMARK(BM_Write24Into8Diffused);
BENCHMARK(BM_Write8Into8SameList);
BENCHMARK(BM_Read32To24);
BENCHMARK(BM_Read8To8);
BENCHMARK(BM_Read32To8);

} // namespace
