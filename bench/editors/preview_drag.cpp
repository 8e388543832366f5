// One mouse step of a preview drag: the trackball turned by the step and the wireframe of a
// 64-sided prism (128 vertices, 66 faces) projected through it and culled, in integers, against
// the same rotation and projection done in plain doubles over the same points in the same run.
// The ratio is the integer step's rate over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "editors/DesignViewState.h"
#include "editors/Trackball.h"
#include "editors/WireframeModel.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/DynArray.h"

namespace {

constexpr int kSides = 64;

struct Prism {
    World* world = new World();
    ModelObject* object = nullptr;
    DesignViewState view;
    Prism()
    {
        world->Attach(nullptr);
        object = world->NewObject();
        object->Init(world);
        DynArray* ring = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (int i = 0; i < kSides; i++) {
            const double a = 2 * M_PI * i / kSides;
            const FixedPoint2 p
                = {DoubleToFixed(60 * std::cos(a)), DoubleToFixed(60 * std::sin(a))};
            ring->Append(&p);
        }
        object->MakeExtrusion(3, 1, ring, DoubleToFixed(-40), DoubleToFixed(40));
        ring->Destroy();
        view.Setup({0, 0, 400, 400}, {-4800, -4800, 4800, 4800}, -200, -200, 2 << 16, 8);
    }
    ~Prism()
    {
        object->Destroy();
        world->Release();
    }
};

double g_referenceSteps = 0;

void BM_DoubleReference(benchmark::State& state)
{
    Prism p;
    WireframeModel m;
    m.Init();
    m.SetObject(p.object);
    m.SetView(&p.view);
    m.Build();
    std::vector<double> pts, normals;
    for (const WirePoint& w : m.points)
        pts.insert(pts.end(), {double(w.x), double(w.y), double(w.z)});
    for (int16_t n : m.normals)
        normals.push_back(n);
    std::vector<double> sx(m.points.size()), sy(m.points.size()), facing(normals.size() / 3);
    double angle = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A small turn about the vertical axis each step, as a drag across the middle makes.
        angle += 0.01;
        const double c = std::cos(angle), s = std::sin(angle);
        const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
        for (size_t i = 0; i < sx.size(); i++) {
            const double* q = &pts[3 * i];
            sx[i] = q[0] * r[0] + q[1] * r[3] + q[2] * r[6];
            sy[i] = -(q[0] * r[2] + q[1] * r[5] + q[2] * r[8]);
        }
        for (size_t k = 0; k < facing.size(); k++)
            facing[k]
                = normals[3 * k] * r[1] + normals[3 * k + 1] * r[4] + normals[3 * k + 2] * r[7];
        benchmark::DoNotOptimize(sx.data());
        benchmark::DoNotOptimize(facing.data());
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_referenceSteps = double(state.iterations()) / seconds;
    state.counters["steps_per_s"] = g_referenceSteps;
}
BENCHMARK(BM_DoubleReference);

void BM_TrackballDragStep(benchmark::State& state)
{
    Prism p;
    WireframeModel m;
    m.Init();
    m.SetObject(p.object);
    m.SetView(&p.view);
    m.Build();
    Trackball t;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t.Drag(10, 4, 3, 0, 150);
        m.Project(t.matrix);
        benchmark::DoNotOptimize(m.projected.data());
        benchmark::DoNotOptimize(m.facing.data());
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = double(state.iterations()) / seconds;
    state.counters["steps_per_s"] = steps;
    if (g_referenceSteps > 0)
        state.counters["ratio_to_double"] = steps / g_referenceSteps;
}
BENCHMARK(BM_TrackballDragStep);

} // namespace
