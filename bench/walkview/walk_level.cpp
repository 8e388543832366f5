// Frames per second of the walk view drawing the two-room level along a fixed path, at 640 x 480
// and 1920 x 1080 on a 32-bit display: median and slowest frame, and the pixels the span fillers
// wrote per second over the fillers' own rate on long spans (one frame-wide, screen-parallel
// textured rectangle) measured in the same run, so the pipeline's cost above the fillers shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/walkview/WalkLevel.h"
#include "apps/gridwork/MediaServices.h"
#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"
#include "platform/Polygon2D.h"
#include "platform/Port.h"
#include "platform/Services.h"
#include "walkview/Observer.h"
#include "walkview/ObserverView.h"
#include "walkview/RenderTables.h"
#include "walkview/SurfaceTextureCoords.h"
#include "walkview/TexturedScan.h"
#include "win32/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

using walklevel::Path;
using walklevel::Place;

struct Display {
    explicit Display(int width, int height)
    {
        InstallMediaServices();
        GdiSetDisplayDepth(32);
        MeasureDisplay();
        InitColorEnvironments();
        InitScreenPorts();
        InitRenderTables();
        InstallSurfaceTextureCoords();
        port = new K_Offscreen;
        const RECT b = {0, 0, width, height};
        port->Init(&b, 32, nullptr, 0, 0);
        WindowOffscreen = port;
        SetFlashGraphicsEnabled(1);
    }
    ~Display()
    {
        SetFlashGraphicsEnabled(0);
        port->Dispose();
        WindowOffscreen = nullptr;
        ComputeSurfaceTextureCoordsHook = nullptr;
        FreeRenderTables();
        ShutdownScreenPorts();
        ShutdownColorEnvironments();
        RemoveMediaServices();
    }
    K_Offscreen* port = nullptr;
};

// Pixels per second of the fillers on frame-wide spans: the level's own texture drawn on a
// rectangle parallel to the screen covering the frame, so every span is as long as the frame.
double FillerRate(K_Offscreen* port, TextureEntry* texture, int width, int height)
{
    Polygon2D* all = Polygon2D::New();
    Polygon2D* clip = all->IntersectRect({0, 0, width, height});
    DynArray* coords = DynArray::Create(0, sizeof(TexCoord), 4);
    DynArray* points = DynArray::Create(0, sizeof(DevicePoint), 4);
    DynArray* records = DynArray::Create(0, sizeof(ProjectedVertex), 4);
    const int corner[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    for (const auto& c : corner) {
        const DevicePoint p = {c[0], c[1]};
        const TexCoord t = {Fixed(c[0]) << 15, Fixed(c[1]) << 15};
        const ProjectedVertex r = {0, 0, 100, 0x40000, 0, 0};
        points->Append(&p);
        coords->Append(&t);
        records->Append(&r);
    }
    double best = 1e9;
    for (int k = 0; k < 10; k++) {
        const int64_t before = g_texturedSpanPixels;
        const auto t0 = Clock::now();
        DrawSurfaceTexturePolygon(port, coords, points, records, clip, texture, 1, 40);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s / double(std::max<int64_t>(1, g_texturedSpanPixels - before)));
    }
    coords->Destroy();
    points->Destroy();
    records->Destroy();
    clip->Destroy();
    all->Destroy();
    return 1.0 / best;
}

void BM_WalkLevel(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Display display(w, h);
    {
        walklevel::Level level;
        auto* observer = new Observer();
        observer->Init(level.world);
        observer->SetViewSize(w / 2, h / 2);
        observer->SetLens(15, 35);
        observer->SetRenderFlags(kRenderSeeThroughOuter | kRenderSeeThroughInner | kRenderFills
            | kRenderShaded | kRenderTextures);
        const std::vector<Place> path = Path();
        std::vector<double> frames;
        int64_t pixels = 0;
        double busy = 0;
        size_t i = 0;
        for (auto _ : state) {
            const Place& p = path[i++ % path.size()];
            const int16_t at[3] = {p.x, p.y, p.z};
            observer->SetPosition(at);
            observer->SetAngles(0, 0, p.heading);
            const int64_t before = g_texturedSpanPixels;
            const auto t0 = Clock::now();
            observer->Render(0);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            frames.push_back(s);
            busy += s;
            pixels += g_texturedSpanPixels - before;
        }
        std::sort(frames.begin(), frames.end());
        const double filler = FillerRate(display.port, level.brick, w, h);
        state.counters["fps_median"] = 1.0 / frames[frames.size() / 2];
        state.counters["slowest_ms"] = frames.back() * 1000.0;
        state.counters["px_per_frame"] = double(pixels) / double(frames.size());
        // Pixels per second drawn in frames over the fillers' rate on long spans: 1 would mean
        // the pipeline costs nothing above the fillers.
        state.counters["vs_filler"] = (double(pixels) / busy) / filler;
        observer->Destroy();
    }
}

BENCHMARK(BM_WalkLevel)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
