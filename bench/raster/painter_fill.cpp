// Filled pixels per second of the polygon painters, plain (also with GDI's ties), shaded and
// depth-buffered, at 32 and 8 bits, 4-bit packed and four planes, and of the depth-only fill,
// each as a ratio to a reference measured in the same run (1 = as fast as the reference): plain
// fills to memset of the same pixel bytes (vs_memset); shaded and depth fills, which memset
// cannot do, to a plain per-pixel loop doing the same work on the same layout (vs_pixel_loop):
// a level stepped and looked up per pixel, or a depth test and write per pixel. Timings are the
// best of short windows taken in turns, so that a busy machine slows both sides alike. The plain
// fills are measured on the widest path the processor has, and again held to the AVX2 path
// ("/avx2") and to the portable one ("/portable"), as processors without AVX-512 or without AVX2
// fill them; path= names the path allowed (0 portable, 1 AVX2, 2 AVX-512).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/PortCache.h"
#include "raster/DitherTables.h"
#include "raster/PainterShade.h"
#include "raster/Painters.h"
#include "raster/SpanFill.h"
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

// Writes value into pixel x of row y of the layout, read-modify-write below 8 bits.
inline void PutReferencePixel(Target& t, int bits, int planes, int rowBytes, int y, int x,
    uint32_t value)
{
    uint8_t* row = t.rows[size_t(y)];
    if (planes == 4) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        for (int k = 0; k < 4; ++k) {
            uint8_t& b = row[size_t(k) * rowBytes + (x >> 3)];
            b = (value >> k) & 1 ? uint8_t(b | bit) : uint8_t(b & ~bit);
        }
    } else if (bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (value & 15)) : uint8_t((b & 0x0F) | (value << 4));
    } else if (bits == 8) {
        row[x] = uint8_t(value);
    } else {
        std::memcpy(row + 4 * size_t(x), &value, 4);
    }
}

// The per-pixel references, over the same size x size pixels of the same layout: the shaded one
// steps a 16.16 level along each row and writes its table entry; the depth one steps z, tests and
// writes the depth cell and, unless depthOnly, writes the colour.
__attribute__((noinline)) void ShadeReference(Target& t, int bits, int planes, int size)
{
    const int rowBytes = ((size * bits + 31) / 32) * 4;
    const Fixed step = (31 << 16) / size;
    for (int y = 0; y < size; ++y) {
        Fixed level = (y << 16) / size;
        for (int x = 0; x < size; ++x, level += step)
            PutReferencePixel(t, bits, planes, rowBytes, y, x,
                bits == 32 ? t.shade32[size_t(level >> 16) & 255] : t.map8[size_t(level >> 16) & 255]);
    }
}

__attribute__((noinline)) void DepthReference(
    Target& t, int bits, int planes, int size, std::vector<uint32_t>& depth, bool depthOnly)
{
    const int rowBytes = ((size * bits + 31) / 32) * 4;
    for (int y = 0; y < size; ++y) {
        uint32_t z = 100u << 16 | uint32_t(y), *cell = depth.data() + size_t(y) * size;
        for (int x = 0; x < size; ++x, z += 97, ++cell)
            if (z >= *cell) {
                *cell = z;
                if (!depthOnly)
                    PutReferencePixel(t, bits, planes, rowBytes, y, x, 0x5A5A5A5A);
            }
        }
}

// Short timing windows taken in turns for the bodies, keeping each one's best.
std::vector<double> BestNanosecondsPerCall(const std::vector<std::function<void()>>& bodies)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> best(bodies.size(), 0);
    for (int round = 0; round < 30; ++round)
        for (size_t b = 0; b < bodies.size(); ++b) {
            long reps = 0;
            const auto start = Clock::now();
            auto now = start;
            do {
                bodies[b]();
                benchmark::ClobberMemory();
                ++reps;
                now = Clock::now();
            } while (now - start < std::chrono::microseconds(3000));
            const double ns
                = std::chrono::duration<double, std::nano>(now - start).count() / double(reps);
            if (round == 0 || ns < best[b])
                best[b] = ns;
        }
    return best;
}

// Holds the fills to one path for one benchmark, and back to the starting path after it.
struct FillHeldPath {
    int path;
    explicit FillHeldPath(int widest) : path(SetSpanFillPath(widest)) {}
    ~FillHeldPath() { SetSpanFillPath(SpanFillStartPath()); }
};

void Fill(benchmark::State& state, const Layout& layout, Kind kind, int widest)
{
    const FillHeldPath held(widest);
    if (held.path != widest) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const int bits = layout.bits;
    Target target(bits / layout.planes, layout.planes, size);
    const PainterVertex square[4]
        = {{0, 0, 100}, {size, 0, 200}, {size, size, 300}, {0, size, 200}};
    Fixed levels[4] = {0, 10 << 16, 20 << 16, 31 << 16};
    const RGB16 colour{0x8080, 0x4040, 0x2020};
    const auto fill = [&] {
        int r = 0;
        switch (kind) {
        case kPlain:
            r = layout.plain(nullptr, square, 4, &colour, &colour, &target.clip, kPaintFill, 0);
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
    };
    // The reference: memset of the same pixel bytes for the plain fills (the depth-only fill,
    // which writes no pixels, against the per-pixel depth loop).
    const size_t bytes = static_cast<size_t>(size) * size * bits / 8;
    std::vector<uint8_t> buffer(bytes);
    std::vector<uint32_t> depth(size_t(size) * size, 0);
    int seed = 0;
    std::function<void()> reference;
    const char* name = "vs_pixel_loop";
    if (kind == kPlain) {
        name = "vs_memset";
        reference = [&] { std::memset(buffer.data(), ++seed, bytes); };
    } else if (kind == kShaded) {
        reference = [&] { ShadeReference(target, bits / layout.planes, layout.planes, size); };
    } else {
        // Each pass after the first meets its own depths again, which pass as equal.
        reference = [&] {
            DepthReference(target, bits / layout.planes, layout.planes, size, depth, kind == kDepthOnly);
        };
    }
    const std::vector<double> ns = BestNanosecondsPerCall({fill, reference});
    for (auto _ : state) {
        fill();
        benchmark::ClobberMemory();
    }
    const double pixels = double(size) * size;
    state.counters["pixels/s"]
        = benchmark::Counter(pixels * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["best_pixels/s"] = pixels * 1e9 / ns[0];
    state.counters["reference_pixels/s"] = pixels * 1e9 / ns[1];
    state.counters[name] = ns[1] / ns[0];
    state.counters["path"] = held.path;
    ShadeDeviceRows = nullptr;
}

const int kSizes[] = {4, 16, 64, 256, 1024};

struct FillBench {
    const char* name;
    const Layout* layout;
    Kind kind;
};

const FillBench kFillBenches[] = {
    {"Plain8", &k8, kPlain},
    {"Plain32", &k32, kPlain},
    {"Plain4", &k4, kPlain},
    {"PlainPlanar", &kPlanes, kPlain},
    {"Shaded8", &k8, kShaded},
    {"Shaded32", &k32, kShaded},
    {"Shaded4", &k4, kShaded},
    {"ShadedPlanar", &kPlanes, kShaded},
    {"Depth32", &k32, kDepth},
    {"Depth8", &k8, kDepth},
    {"Depth4", &k4, kDepth},
    {"DepthPlanar", &kPlanes, kDepth},
    // The depth-only fill writes no pixels: its reference tests and writes the depth cells alone.
    {"DepthOnly", &k32, kDepthOnly},
};

// Every fill on the path the run starts on; the plain ones, whose rows are stored a vector at a
// time, also held to each other path this processor has.
int RegisterFills()
{
    const int start = SpanFillStartPath(), processor = SpanFillProcessorPath();
    for (const FillBench& b : kFillBenches)
        for (const int path :
            {-1, int(SpanPathAvx512), int(SpanPathAvx2), int(SpanPathPortable)}) {
            // -1: the path the run starts on, whichever it is.
            const bool widest = path < 0, plain = b.kind == kPlain;
            if (!widest && (!plain || path == start || path > processor))
                continue;
            const std::string name = std::string(b.name)
                + (widest                        ? ""
                        : path == SpanPathAvx512 ? "/avx512"
                        : path == SpanPathAvx2   ? "/avx2"
                                                 : "/portable");
            auto* bench = benchmark::RegisterBenchmark(name.c_str(),
                [b, held = widest ? start : path](
                    benchmark::State& s) { Fill(s, *b.layout, b.kind, held); });
            for (int size : kSizes)
                bench->Arg(size);
            bench->UseRealTime();
        }
    return 0;
}

const int kFillsRegistered = RegisterFills();

} // namespace
