// Frames per second of textured scan conversion with perspective splitting: a floor seen at a
// grazing angle and a receding wall, covering the frame, at 640 x 480 and 1920 x 1080, 32-bit
// destination and texture. vs_clear is the frame time over the time to clear the frame with
// memset measured in the same run (how many clears one frame costs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "bench/support/BenchRates.h"
#include "platform/MemoryOffscreen.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"

namespace {

class Offscreen32 : public MemoryOffscreen {
public:
    int Init(const RECT* b, int, const void*, int32_t) override
    {
        const int w = std::max(1, int(b->right - b->left));
        return InitStorage(b, 32, w, 4 * w, 1, 32);
    }
};

Fixed Fx(double v) { return Fixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

struct Camera {
    double f, cx, cy;
    void Project(double X, double Y, double Z, double u, double v, ClipVertex* p, TexCoord* t) const
    {
        p->x = Fx(cx + f * X / Y);
        p->y = Fx(cy - f * Z / Y);
        p->z = int32_t(f * 65536.0 / Y);
        t->u = Fx(u);
        t->v = Fx(v);
    }
};

void DrawScene(Offscreen32& dest, SoftClipPolygon& clip, const TextureDesc& desc, const Camera& c)
{
    ClipVertex p[4];
    TexCoord t[4];
    // Floor 10 units below the eye, from 5 to 800 units ahead, texture repeating.
    c.Project(-200, 800, -10, 0, 0, &p[0], &t[0]);
    c.Project(200, 800, -10, 1024, 0, &p[1], &t[1]);
    c.Project(200, 5, -10, 1024, 2048, &p[2], &t[2]);
    c.Project(-200, 5, -10, 0, 2048, &p[3], &t[3]);
    ScanConvertTexturedPolygon(&dest, t, p, 4, &clip, &desc);
    // A wall on the left, receding.
    c.Project(-30, 5, 60, 0, 0, &p[0], &t[0]);
    c.Project(-30, 800, 60, 4096, 0, &p[1], &t[1]);
    c.Project(-30, 800, -10, 4096, 256, &p[2], &t[2]);
    c.Project(-30, 5, -10, 0, 256, &p[3], &t[3]);
    ScanConvertTexturedPolygon(&dest, t, p, 4, &clip, &desc);
}

using bench::BestSeconds;

void BM_TexturedScene(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    InitRenderTables();
    Offscreen32 dest, texture;
    RECT db = {0, 0, w, h}, tb = {0, 0, 256, 256};
    dest.Init(&db, 32, nullptr, 0);
    texture.Init(&tb, 32, nullptr, 0);
    const PixelMap& tm = texture.GetPixelMap();
    for (int v = 0; v < 256; v++)
        for (int u = 0; u < 256; u++)
            reinterpret_cast<uint32_t*>(tm.rowTable[v])[u] = uint32_t((u ^ v) * 0x010101);
    SoftClipPolygon clip;
    const FixedPoint2 corners[4] = {{0, 0}, {Fx(w), 0}, {Fx(w), Fx(h)}, {0, Fx(h)}};
    clip.SetOutline(corners, 4);
    TextureDesc desc;
    desc.levels[0] = &texture;
    const Camera cam = {w / 2.0, w / 2.0, h / 2.0};
    uint8_t* bits = dest.GetPixelMap().bits;
    const size_t bytes = size_t(w) * h * 4;
    for (auto _ : state) {
        DrawScene(dest, clip, desc, cam);
        benchmark::ClobberMemory();
    }
    const double frame = BestSeconds([&] { DrawScene(dest, clip, desc, cam); }, 10);
    const double clear = BestSeconds(
        [&] {
            std::memset(bits, 0, bytes);
            benchmark::ClobberMemory();
        },
        10);
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs_clear"] = frame / clear;
    FreeRenderTables();
}

BENCHMARK(BM_TexturedScene)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
