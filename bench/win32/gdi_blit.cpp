// BitBlt, StretchBlt and FillRect at 32 bits, each reported as a rate and as a ratio to memcpy of
// the same number of destination bytes measured in the same run (1.0 = as fast as memcpy).
#include "win32/internal/surface.h"
#include "win32/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// One full pass writes 640 * 480 * 4 = 1,228,800 bytes, the size that both the rate and the memcpy
// reference use.
const int kW = 640, kH = 480;

double MemcpyNanos(size_t bytes)
{
    // Filling both buffers with nonzero bytes touches their memory before the clock starts, so
    // first-use page costs stay out of the copy time.
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    const int reps = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(b.data());
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

// The surface points into `pixels` and the DC is made from the address of `surface`, so a Setup
// has to stay where it was built while the DC lives.
struct Setup {
    std::vector<uint32_t> pixels;
    Win32Surface surface;
    HDC dc;
    HDC src;
    HBITMAP bmp;
    HGDIOBJ old;
    explicit Setup(int sw, int sh) : pixels((size_t)kW * kH)
    {
        surface = {pixels.data(), kW, kH, kW};
        dc = GdiCreateSurfaceDC(&surface, 0, 0, nullptr);
        BITMAPINFO bi{};
        // The negative height asks for a top-down bitmap, with row 0 first in memory.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), sw, -sh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        src = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::memset(bits, 0x5A, (size_t)sw * sh * 4);
        old = SelectObject(src, bmp);
    }
    ~Setup()
    {
        // A bitmap must not be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(src, old);
        DeleteObject(bmp);
        DeleteDC(src);
        GdiDeleteSurfaceDC(dc);
    }
};

template <class Op>
void Run(benchmark::State& state, Op op)
{
    size_t bytes = (size_t)kW * kH * 4;
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        op();
        benchmark::ClobberMemory();
        ++n;
    }
    auto t1 = std::chrono::steady_clock::now();
    double opNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / (double)(n ? n : 1);
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
    // Time per memcpy over time per operation: 100 us against 200 us gives 0.5, half the speed of
    // memcpy.
    state.counters["vs_memcpy"] = MemcpyNanos(bytes) / opNs;
}

void BM_BitBltSrcCopy(benchmark::State& state)
{
    Setup s(kW, kH);
    Run(state, [&] { BitBlt(s.dc, 0, 0, kW, kH, s.src, 0, 0, SRCCOPY); });
}

void BM_BitBltSrcInvert(benchmark::State& state)
{
    Setup s(kW, kH);
    // SRCINVERT XORs the source into the destination, so destination pixels are read as well as
    // written.
    Run(state, [&] { BitBlt(s.dc, 0, 0, kW, kH, s.src, 0, 0, SRCINVERT); });
}

void BM_StretchBltDouble(benchmark::State& state)
{
    // The source is 320x240, but the rate still counts the 640x480 destination bytes.
    Setup s(kW / 2, kH / 2);
    SetStretchBltMode(s.dc, COLORONCOLOR);
    Run(state, [&] { StretchBlt(s.dc, 0, 0, kW, kH, s.src, 0, 0, kW / 2, kH / 2, SRCCOPY); });
}

void BM_FillRect(benchmark::State& state)
{
    // FillRect reads no source, so a 1x1 bitmap is enough to satisfy Setup.
    Setup s(1, 1);
    HBRUSH b = CreateSolidBrush(RGB(12, 34, 56));
    RECT rc{0, 0, kW, kH};
    Run(state, [&] { FillRect(s.dc, &rc, b); });
    DeleteObject(b);
}

BENCHMARK(BM_BitBltSrcCopy);
BENCHMARK(BM_BitBltSrcInvert);
BENCHMARK(BM_StretchBltDouble);
BENCHMARK(BM_FillRect);

} // namespace
