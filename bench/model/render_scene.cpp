// Frames per second of the model drawn through its render nodes: a generated scene of 2,000 boxes
// standing on a grid, seen from one end, flat-shaded and lit, at 640 x 480 and 1920 x 1080 into a
// 32-bit offscreen. Each frame raises the change stamp, so visibility, projection and the depth
// order are worked out again as when the observer moves. vs_memset is the frame time over the
// time to fill the same offscreen with memset, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "bench/support/BenchRates.h"
#include "apps/gridwork/MediaServices.h"
#include "model/DesignObject.h"
#include "model/RenderContext.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Polygon2D.h"
#include "platform/Port.h"
#include "tests/model/RenderTestView.h"

namespace {

using bench::BestSeconds;

Fixed F(double v) { return Fixed(v * 65536.0); }

void BM_RenderScene(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    GdiSetDisplayDepth(32);
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
    InstallMediaServices();
    auto* port = new K_Offscreen;
    const RECT b = {0, 0, w, h};
    port->Init(&b, 32, nullptr, 0, 0);
    WindowOffscreen = port;
    SetFlashGraphicsEnabled(1);

    DesignWorld* world = new DesignWorld();
    world->Attach(nullptr);
    ModelObject* root = world->root;
    root->insideColor = {0x6000, 0x9000, 0xE000};
    LightList* lights = LightList::Create();
    auto* sun = new Light();
    sun->SetDirection(90, -150, 181);
    lights->Append(sun);
    auto* fill = new Light();
    fill->ClearDirection();
    fill->SetGray(0x5000);
    lights->Append(fill);
    root->SetLights(lights);
    // 40 x 50 boxes of varied heights and colours on a 30-unit grid.
    for (int i = 0; i < 2000; i++) {
        auto* o = static_cast<DesignObject*>(world->NewObject());
        o->Init(world);
        DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{0, F(16)}, FixedPoint2{F(16), F(16)},
                 FixedPoint2{F(16), 0}})
            square->Append(&p);
        o->MakeExtrusion(3, 1, square, 0, F(10 + (i * 7) % 40));
        square->Destroy();
        o->SetTranslation(F(-600 + (i % 40) * 30), F(40 + (i / 40) * 30), F(-20));
        o->SetColor(
            {uint16_t(0x4000 + (i * 0x1357) % 0xC000), uint16_t(0x3000 + (i * 0x2468) % 0xC000),
                uint16_t(0x2000 + (i * 0x0F0F) % 0xC000)},
            0xFFFF, 1);
        root->AddChild(o);
    }
    RenderTestView view(w, h);
    view.world = world;
    view.Place(0, 0, 30, 0);
    view.eyeNode = root->GetRenderNode(0);
    view.SetOptions(kViewFills | kViewLighting);
    Polygon2D* all = Polygon2D::New();
    Polygon2D* clip = all->IntersectRect({0, 0, w, h});
    auto frame = [&] {
        world->BumpChangeStamp();
        RenderFrame(&view, clip, 0);
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        frame();
    const double frameTime = BestSeconds(frame, 5);
    uint8_t* bits = port->GetPixelMap().bits;
    const size_t bytes = size_t(port->GetPixelMap().rowBytes) * size_t(h);
    const double fillTime = BestSeconds(
        [&] {
            std::memset(bits, 0x5A, bytes);
            benchmark::ClobberMemory();
        },
        20);
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs_memset"] = frameTime / fillTime;
    state.counters["drawn"] = double(root->GetRenderNode(0)->GetSorted().size());

    clip->Destroy();
    all->Destroy();
    world->Release();
    SetFlashGraphicsEnabled(0);
    WindowOffscreen = nullptr;
    port->Dispose();
    RemoveMediaServices();
    ShutdownScreenPorts();
    ShutdownColorEnvironments();
}

BENCHMARK(BM_RenderScene)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
