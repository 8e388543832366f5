// Textured span fillers: pixels per second and nanoseconds per span, for the formats people meet,
// at short, medium and long spans, each also as a fraction of references measured in the same
// run: a plain per-pixel copy loop over the same destination bytes (vs_copy = 1 means as fast as
// copying pixel by pixel), memcpy of those bytes (vs_memcpy), and a bare point-sampling loop
// (vs_point_sample). Every ratio compares best-of-several timings, so that a busy machine skews
// both sides alike. Formats 4, 8 and 10 are measured on the path the run starts on, and again
// held to each other path the processor has ("/avx512", "/avx2", "/portable"); path= names the path allowed (0 portable, 1 AVX2,
// 2 AVX-512), wide=1 says the AVX2 or AVX-512 path drew the span and lanes= how many pixels at
// a time it was drawn (1: pixel by pixel).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/SpanFill.h"
#include "win32/windows.h"

namespace {

constexpr int TexSize = 64;
constexpr int MaxSpan = 512;

// Format 11 is measured drawing a 32-bit texture into a 16-bit destination.
int DestBytes(int format)
{
    static const int bpp[14] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 3, 4, 2, 0, 0};
    return bpp[format];
}
int TexelBytes(int format)
{
    static const int bytes[14] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 4, 1, 0};
    return bytes[format];
}

struct Variant {
    const char* name;
    unsigned flags;
    bool crossing; // coordinates run over several periods of the texture
};

const Variant Variants[] = {
    {"repeat_inside", 0, false},
    {"repeat_wrapping", 0, true},
    {"mirror_key_wrapping", SpanMirrorRows | SpanMirrorColumns | SpanKeyColor, true},
    {"pow2_wrapping", SpanPowerOfTwo, true},
    {"pow2_key_wrapping", SpanPowerOfTwo | SpanKeyColor, true},
};

// A top-down DIB section in its own memory device context, for the device-context fallback.
struct DibDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DibDc(int w, int h, int bpp)
    {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~DibDc()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

HDC DcOfPort(Port* port) { return reinterpret_cast<HDC>(port); }
HDC DcOfTexture(K_Offscreen* texture) { return reinterpret_cast<HDC>(texture); }
const SpanDeviceContexts BenchDeviceContexts{DcOfPort, DcOfTexture};

struct Scene {
    std::vector<uint8_t> texture;
    std::vector<const uint8_t*> rows;
    std::vector<uint8_t> mapA, mapB;
    std::vector<uint32_t> map32;
    std::vector<uint32_t> inverse;
    // The destination and, 6 KiB on, the copy references' source: one block, so that the two
    // never sit a multiple of 4 KiB apart, where the copy's loads would wait on its stores. The
    // destination starts one pixel past a 64-byte line, as a span from an odd column does.
    std::vector<uint32_t> destWords;
    std::vector<uint32_t> depthTest, depthWrite;
    const uint8_t* copySource = nullptr;
    DibDc textureDc{TexSize, TexSize, 32};
    DibDc destDc{MaxSpan, 1, 16};
    SpanRecord rec{};

    Scene(int format, const Variant& variant, int length)
    {
        std::mt19937 rng(42);
        const int tb = TexelBytes(format);
        texture.resize(size_t(TexSize) * TexSize * tb);
        for (auto& b : texture)
            b = uint8_t(rng());
        // About one texel in ten is the key.
        for (int i = 0; i < TexSize * TexSize; i += 10) {
            uint8_t* t = texture.data() + size_t(i) * tb;
            if (tb == 1)
                t[0] = 0xFF;
            else if (tb == 2) {
                t[0] = 0xFF;
                t[1] = 0x7F;
            } else {
                t[0] = t[1] = t[2] = 0xFF;
                if (tb == 4)
                    t[3] = 0;
            }
        }
        for (int r = 0; r < TexSize; ++r)
            rows.push_back(texture.data() + size_t(r) * TexSize * tb);
        mapA.resize(256);
        mapB.resize(256);
        map32.resize(256);
        for (int i = 0; i < 256; ++i) {
            mapA[i] = uint8_t(rng());
            mapB[i] = uint8_t(rng());
            map32[i] = rng() & 0x00FFFFFF;
        }
        inverse.resize(4096);
        for (auto& e : inverse)
            e = rng();
        SpanInverseColorTable = inverse.data();
        destWords.assign(6144 / 4 + MaxSpan + 64, 0x5A5A5A5Au);
        const uintptr_t line
            = (reinterpret_cast<uintptr_t>(destWords.data()) + 63) & ~uintptr_t(63);
        uint8_t* const dest = reinterpret_cast<uint8_t*>(line + 4);
        copySource = dest + 6144;
        depthTest.assign(MaxSpan + 16, 0);
        depthWrite.assign(MaxSpan + 16, 0);

        rec.count = length;
        rec.shadeLevel = 9;
        rec.u = 3 * 65536 + 0x4000;
        rec.v = 17 * 65536 + 0x8000;
        if (variant.crossing) {
            rec.du = 0x15F00; // about 1.37 texels a pixel: a 512-pixel span crosses 11 periods
            rec.dv = 0x06A00;
        } else {
            rec.du = (TexSize - 4) * 65536 / length;
            rec.dv = (TexSize - 20) * 65536 / length / 4;
        }
        rec.colorMapA
            = format == 2 || format == 4 ? static_cast<const void*>(map32.data()) : mapA.data();
        rec.colorMapB
            = format == 2 || format == 4 ? static_cast<const void*>(map32.data()) : mapB.data();
        rec.dest = dest;
        rec.uMask = TexSize - 1;
        rec.width = TexSize;
        rec.vMask = TexSize - 1;
        rec.height = TexSize;
        rec.keyColor = tb == 2 ? 0x7FFF7FFF : tb >= 3 ? 0x00FFFFFF : 0xFFFFFFFF;
        rec.rows = rows.data();
        rec.z = 1000;
        rec.dz = 3;
        rec.depthTest = depthTest.data();
        rec.depthWrite = depthWrite.data();
        if (format == SpanFormatDeviceContext) {
            for (int y = 0; y < TexSize; ++y)
                for (int x = 0; x < TexSize; ++x)
                    SetPixel(textureDc.dc, x, y,
                        (x + y) % 10 ? COLORREF(rng() & 0xFFFFFF) : RGB(255, 255, 255));
            rec.texture = reinterpret_cast<K_Offscreen*>(textureDc.dc);
            rec.destPort = reinterpret_cast<Port*>(destDc.dc);
            SetSpanDeviceContexts(&BenchDeviceContexts);
        }
    }
};

// The reference: one load and one store per destination pixel, from a source row into the bytes
// the span covers. Vectorising and memcpy recognition are off so it runs as written, pixel by pixel.
// The references start on a 64-byte line: where the library's size put the copy's loop across
// one, the copy ran a fifth slower and every vs_copy of that build read that much higher.
template <class Pixel>
__attribute__((noinline, aligned(64),
    optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns"))) void
PlainPixelCopy(uint8_t* dst, const uint8_t* src, int n)
{
    for (int i = 0; i < n; ++i) {
        Pixel p;
        std::memcpy(&p, src + i * sizeof(Pixel), sizeof p);
        std::memcpy(dst + i * sizeof(Pixel), &p, sizeof p);
    }
}

// What the library copy reaches on the same bytes, for scale.
__attribute__((noinline, aligned(64))) void MemoryCopy(uint8_t* dst, const uint8_t* src, size_t n)
{
    std::memcpy(dst, src, n);
}

// A second, closer reference: the least a textured span can do, point sampling a 64 x 64 table
// of 32-bit texels with power-of-two masks, with no depth, key, shade or conversion.
template <class Pixel>
__attribute__((noinline, aligned(64))) void PointSample(
    uint8_t* dst, const uint32_t* texels, uint32_t u, uint32_t du, uint32_t v, uint32_t dv, int n)
{
    for (int i = 0; i < n; ++i) {
        const Pixel p = Pixel(texels[((v >> 16) & 63) * 64 + ((u >> 16) & 63)]);
        std::memcpy(dst + i * sizeof(Pixel), &p, sizeof p);
        u += du;
        v += dv;
    }
}

// Short timing windows taken in turns for all the bodies, keeping each body's best: other work
// on the machine only ever makes a window slower, and taking turns exposes every body to the
// same drifts of clock speed, so that their ratios hold steady from run to run.
std::vector<double> BestNanosecondsPerCall(const std::vector<std::function<void()>>& bodies)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> best(bodies.size(), 0);
    for (int round = 0; round < 16; ++round)
        for (size_t b = 0; b < bodies.size(); ++b) {
            long reps = 0;
            const auto start = Clock::now();
            auto now = start;
            do {
                for (int i = 0; i < 100; ++i) {
                    bodies[b]();
                    benchmark::ClobberMemory();
                }
                reps += 100;
                now = Clock::now();
            } while (now - start < std::chrono::microseconds(1500));
            const double ns
                = std::chrono::duration<double, std::nano>(now - start).count() / double(reps);
            if (round == 0 || ns < best[b])
                best[b] = ns;
        }
    return best;
}

std::function<void()> PlainCopyOf(Scene& scene, int format, int length)
{
    uint8_t* dst = scene.rec.dest;
    const uint8_t* src = scene.copySource;
    switch (DestBytes(format)) {
    case 1:
        return [=] { PlainPixelCopy<uint8_t>(dst, src, length); };
    case 2:
        return [=] { PlainPixelCopy<uint16_t>(dst, src, length); };
    default:
        return [=] { PlainPixelCopy<uint32_t>(dst, src, length); };
    }
}

std::function<void()> PointSampleOf(Scene& scene, int format, int length)
{
    static std::vector<uint32_t> texels(64 * 64, 0x00123456);
    const SpanRecord& r = scene.rec;
    switch (DestBytes(format)) {
    case 1:
        return [&r, length] {
            PointSample<uint8_t>(r.dest, texels.data(), r.u, r.du, r.v, r.dv, length);
        };
    case 2:
        return [&r, length] {
            PointSample<uint16_t>(r.dest, texels.data(), r.u, r.du, r.v, r.dv, length);
        };
    default:
        return [&r, length] {
            PointSample<uint32_t>(r.dest, texels.data(), r.u, r.du, r.v, r.dv, length);
        };
    }
}

// Holds the span fillers to one path for one benchmark, and back to the starting path after it.
struct HeldPath {
    int path;
    explicit HeldPath(int widest) : path(SetSpanFillPath(widest)) {}
    ~HeldPath() { SetSpanFillPath(SpanFillStartPath()); }
};

void BM_SpanFill(benchmark::State& state, int format, Variant variant, int widest)
{
    const int length = int(state.range(0));
    const HeldPath held(widest);
    if (held.path != widest) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    Scene scene(format, variant, length);
    const SpanFill fill = SpanFillTable[SpanFillIndex(variant.flags, format)];
    if (!SpanFillCanDraw(SpanFillIndex(variant.flags, format))) {
        state.SkipWithError("this entry cannot draw here");
        return;
    }
    const size_t bytes = size_t(length) * DestBytes(format);
    const std::vector<double> ns = BestNanosecondsPerCall({
        PlainCopyOf(scene, format, length),
        [&] { MemoryCopy(scene.rec.dest, scene.copySource, bytes); },
        PointSampleOf(scene, format, length),
        [&] { fill(&scene.rec); },
    });
    const double copyNs = ns[0], memcpyNs = ns[1], sampleNs = ns[2], fillNs = ns[3];
    for (auto _ : state) {
        fill(&scene.rec);
        benchmark::ClobberMemory();
    }
    state.counters["px/s"]
        = benchmark::Counter(double(state.iterations()) * length, benchmark::Counter::kIsRate);
    state.counters["best_px/s"] = double(length) * 1e9 / fillNs;
    state.counters["ns/span"] = fillNs;
    state.counters["copy_ns/span"] = copyNs;
    state.counters["vs_copy"] = copyNs / fillNs;
    state.counters["vs_memcpy"] = memcpyNs / fillNs;
    state.counters["vs_point_sample"] = sampleNs / fillNs;
    state.counters["path"] = held.path;
    state.counters["wide"] = SpanFillDrawsWide(SpanFillIndex(variant.flags, format), &scene.rec);
    state.counters["lanes"] = SpanFillDrawLanes(SpanFillIndex(variant.flags, format), &scene.rec);
}

int RegisterAll()
{
    const int formats[] = {1, 2, 4, 5, 6, 8, 10, 11};
    // Unnamed: the path this processor (or KELBOR_SPAN_PATH) starts on; the others it has by name.
    const int start = SpanFillStartPath(), processor = SpanFillProcessorPath();
    for (int format : formats) {
        const bool vector = format == 4 || format == 8 || format == 10;
        for (int path : {-1, int(SpanPathAvx512), int(SpanPathAvx2), int(SpanPathPortable)}) {
            if (path >= 0 && (!vector || path == start || path > processor))
                continue;
            const int widest = path < 0 ? start : path;
            for (const Variant& v : Variants) {
                const std::string name = "SpanFill/format" + std::to_string(format) + "/" + v.name
                    + (path == SpanPathAvx512          ? "/avx512"
                            : path == SpanPathAvx2     ? "/avx2"
                            : path == SpanPathPortable ? "/portable"
                                                       : "");
                benchmark::RegisterBenchmark(name.c_str(), BM_SpanFill, format, v, widest)
                    ->Arg(8)
                    ->Arg(64)
                    ->Arg(512);
            }
        }
    }
    return 0;
}

const int Registered = RegisterAll();

} // namespace
