// Copies between ports: a same-format blit, a format-converting blit and the pixel-by-pixel
// software copy, each as a ratio to memcpy of the same destination bytes in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/BenchRates.h"
#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"

namespace {

constexpr int kSide = 256;

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
}

// The caller must Dispose the result. Depth and force go straight to Init, and together they
// select the format that the blits compare.
K_Offscreen* Make(int side, int depth, int force)
{
    auto* o = new K_Offscreen;
    const RECT b = {0, 0, side, side};
    o->Init(&b, depth, nullptr, 0, force);
    // Marks every fifth column of every seventh row. The channels hold x * 256 and y * 256, which
    // reach 65,280 at side 256; a larger side would wrap in 16 bits.
    for (int y = 0; y < side; y += 7)
        for (int x = 0; x < side; x += 5)
            o->SetPixel(x, y, RGB16{uint16_t(x * 256), uint16_t(y * 256), 0x8000});
    return o;
}

using bench::MemcpyRate;

// Compares rates, not times, so a counter above 1 means faster than memcpy. Copying 1 MB 100 times
// in 0.05 s is 2 GB/s; against a memcpy at 8 GB/s it reads 0.25.
void Report(benchmark::State& state, size_t bytesPerCopy, double secs)
{
    const double rate = secs > 0 ? double(bytesPerCopy) * double(state.iterations()) / secs : 0;
    state.SetBytesProcessed(int64_t(bytesPerCopy) * state.iterations());
    const double reference = MemcpyRate(bytesPerCopy);
    state.counters["ratio_to_memcpy"] = reference > 0 ? rate / reference : 0;
}

// Both offscreens ask for depth -1 and differ only in the force argument, so equal values give the
// same-format case and different ones the converting case.
void BlitBetween(benchmark::State& state, int sourceForce, int destForce)
{
    Setup();
    K_Offscreen* s = Make(kSide, -1, sourceForce);
    K_Offscreen* d = Make(kSide, -1, destForce);
    const RECT r = {0, 0, kSide, kSide};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s->CopyBits(d, &r, &r);
        benchmark::ClobberMemory();
    }
    const double secs
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only destination bytes are counted, at the row size the offscreen reports, so a converting
    // blit is rated on what it writes and not on what it reads.
    Report(state, size_t(d->GetRowBytes()) * kSide, secs);
    s->Dispose();
    d->Dispose();
}

void BM_SameFormatBlit(benchmark::State& state) { BlitBetween(state, 0, 0); }
BENCHMARK(BM_SameFormatBlit);

void BM_ConvertingBlit32To24(benchmark::State& state) { BlitBetween(state, 0, 1); }
BENCHMARK(BM_ConvertingBlit32To24);

void BM_SoftwareCopyTo555(benchmark::State& state)
{
    Setup();
    // A smaller square than the blits use, 4,096 pixels instead of 65,536, since this copy goes
    // pixel by pixel.
    constexpr int side = 64;
    K_Offscreen* s = Make(side, -1, 0);
    // The destination lives on the stack and ends with the function, while the source from Make
    // has to be disposed by hand.
    DirectOffscreen d;
    const RECT r = {0, 0, side, side};
    d.Init(&r, 16, nullptr, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SoftwareCopyScaled(s, &d, &r, &r);
        benchmark::ClobberMemory();
    }
    const double secs
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(state, size_t(d.GetRowBytes()) * side, secs);
    s->Dispose();
}
BENCHMARK(BM_SoftwareCopyTo555);

void BM_SoftwareBoxFilterHalf(benchmark::State& state)
{
    Setup();
    constexpr int side = 64;
    K_Offscreen* s = Make(side, -1, 0);
    DirectOffscreen d;
    // Halving both sides leaves 32 x 32 destination pixels, each covering a 2 x 2 block of the
    // source. The report below therefore counts 32 rows, although four times as many pixels are
    // involved on the source side.
    const RECT sr = {0, 0, side, side}, dr = {0, 0, side / 2, side / 2};
    d.Init(&dr, 16, nullptr, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SoftwareCopyScaled(s, &d, &sr, &dr);
        benchmark::ClobberMemory();
    }
    const double secs
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(state, size_t(d.GetRowBytes()) * (side / 2), secs);
    s->Dispose();
}
BENCHMARK(BM_SoftwareBoxFilterHalf);

} // namespace
