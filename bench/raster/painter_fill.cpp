// Filled pixels per second of the polygon painters, plain (also with GDI's ties), shaded and
// depth-buffered, at 32 and 8 bits, 4-bit packed and four planes, and of the depth-only fill, against memset of the
// same pixel bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/PortCache.h"
#include "raster/DitherTables.h"
#include "raster/PainterShade.h"
#include "raster/Painters.h"
#include "walkview/PolygonClip.h"

namespace {

class Environment : public ColorEnvironment {
public:
    uint32_t ColorToFillWord(const RGB16& c) const override { return (c.red >> 8) * 0x01010101u; }
    uint32_t ColorToPatternWord(const RGB16& c) const override { return c.red >> 8; }
};

struct Target {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t*> rows;
    SoftClipPolygon clip;
    Environment env;
    std::vector<uint32_t> shade32;
    std::vector<uint8_t> map8;
    std::vector<ShadeSlotRow> shadeRows;

    // bits: of one plane's pixel; planes 4 for the four-plane layout.
    Target(int bits, int planes, int size) : shade32(256), map8(256), shadeRows(kShadeLevels)
    {
        const int rowBytes = ((size * bits + 31) / 32) * 4;
        pixels.assign(static_cast<size_t>(rowBytes) * planes * size / 4 + 1, 0);
        uint8_t* base = reinterpret_cast<uint8_t*>(pixels.data());
        for (int y = 0; y < size; ++y)
            rows.push_back(base + static_cast<size_t>(y) * rowBytes * planes);
        CurrentPortCache = PortCache{};
        CurrentPortCache.width = CurrentPortCache.height = static_cast<uint16_t>(size);
        CurrentPortCache.rowBytes = static_cast<uint16_t>(rowBytes);
        CurrentPortCache.baseAddress = base;
        CurrentPortCache.planes = static_cast<uint16_t>(planes);
        CurrentPortCache.bitsPerPixel = static_cast<uint16_t>(bits);
        CurrentPortCache.rowTable = rows.data();
        CurrentPortCache.colorEnvironment = &env;
        const FixedPoint2 corners[4]
            = {{0, 0}, {size << 16, 0}, {size << 16, size << 16}, {0, size << 16}};
        clip.SetOutline(corners, 4);
        for (int i = 0; i < 256; ++i)
            shade32[i] = i * 0x010101u, map8[i] = static_cast<uint8_t>(i);
        for (auto& row : shadeRows)
            for (int s = 0; s < kShadeSlots; ++s)
                row[s] = s == 18 || s == 20 ? static_cast<void*>(shade32.data())
                    : s >= 8 && s <= 15     ? static_cast<void*>(map8.data())
                                            : nullptr;
        ShadeDeviceRows = shadeRows.data();
        InitDitherTables();
    }
};

enum Kind {
    kPlain,
    kPlainTopLeft, // GDI's ties, edges walked exactly: the clip polygon's drawing
    kShaded,
    kDepth,
    kDepthOnly
};

struct Layout {
    int bits; // bits of one pixel's value
    int planes;
    PlainPainter plain;
    ShadedPainter shaded;
    PlainPainter plainZ;
};

const Layout k32 = {32, 1, FillPolygon32, FillShadedPolygon32, FillPolygonZ32};
const Layout k8 = {8, 1, FillPolygon8, FillShadedPolygon8, FillPolygonZ8};
const Layout k4 = {4, 1, FillPolygon4, FillShadedPolygon4, FillPolygonZ4};
const Layout kPlanes = {4, 4, FillPolygonPlanar, FillShadedPolygonPlanar, FillPolygonZPlanar};

void Fill(benchmark::State& state, const Layout& layout, Kind kind)
{
    const int size = static_cast<int>(state.range(0));
    const int bits = layout.bits;
    Target target(bits / layout.planes, layout.planes, size);
    const PainterVertex square[4]
        = {{0, 0, 100}, {size, 0, 200}, {size, size, 300}, {0, size, 200}};
    Fixed levels[4] = {0, 10 << 16, 20 << 16, 31 << 16};
    const RGB16 colour{0x8080, 0x4040, 0x2020};
    const auto fillBegin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int r = 0;
        switch (kind) {
        case kPlain:
            r = layout.plain(nullptr, square, 4, &colour, &colour, &target.clip, kPaintFill, 0);
            break;
        case kPlainTopLeft:
            r = layout.plain(
                nullptr, square, 4, &colour, &colour, &target.clip, kPaintFill | kPaintTopLeft, 0);
            break;
        case kShaded:
            r = layout.shaded(nullptr, square, 4, levels, 7, &colour, &target.clip, kPaintFill, 0);
            break;
        case kDepth:
            r = layout.plainZ(nullptr, square, 4, &colour, &colour, &target.clip, kPaintFill, 0);
            break;
        case kDepthOnly:
            r = FillPolygonDepthOnly(
                nullptr, square, 4, nullptr, nullptr, &target.clip, kPaintFill, 0);
            break;
        }
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    const double fillSeconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - fillBegin).count();
    const double pixels = double(size) * size;
    state.counters["pixels/s"]
        = benchmark::Counter(pixels * state.iterations(), benchmark::Counter::kIsRate);
    // The same bytes by memset, timed here for the ratio.
    const size_t bytes = static_cast<size_t>(size) * size * bits / 8;
    std::vector<uint8_t> buffer(bytes);
    const auto begin = std::chrono::steady_clock::now();
    const int64_t reps = std::max<int64_t>(state.iterations(), 1);
    for (int64_t i = 0; i < reps; ++i) {
        std::memset(buffer.data(), static_cast<int>(i), bytes);
        benchmark::ClobberMemory();
    }
    const double memsetSeconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["memset_pixels/s"] = pixels * reps / std::max(memsetSeconds, 1e-12);
    // Time of the fill over time of memset of the same bytes: 1 is memset speed.
    state.counters["ratio_to_memset"] = fillSeconds / std::max(memsetSeconds, 1e-12);
    ShadeDeviceRows = nullptr;
}

} // namespace

#define FILL_BENCH(name, layout, kind)                                                             \
    void name(benchmark::State& s) { Fill(s, layout, kind); }                                      \
    BENCHMARK(name)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

FILL_BENCH(Plain8, k8, kPlain)
FILL_BENCH(Plain32, k32, kPlain)
FILL_BENCH(PlainTopLeft8, k8, kPlainTopLeft)
FILL_BENCH(PlainTopLeft32, k32, kPlainTopLeft)
FILL_BENCH(Plain4, k4, kPlain)
FILL_BENCH(PlainPlanar, kPlanes, kPlain)
FILL_BENCH(Shaded8, k8, kShaded)
FILL_BENCH(Shaded32, k32, kShaded)
FILL_BENCH(Shaded4, k4, kShaded)
FILL_BENCH(ShadedPlanar, kPlanes, kShaded)
FILL_BENCH(Depth32, k32, kDepth)
FILL_BENCH(Depth8, k8, kDepth)
FILL_BENCH(Depth4, k4, kDepth)
FILL_BENCH(DepthPlanar, kPlanes, kDepth)
// The depth-only fill writes no pixels: its ratio is taken to memset of 32-bit pixels.
FILL_BENCH(DepthOnly, k32, kDepthOnly)
