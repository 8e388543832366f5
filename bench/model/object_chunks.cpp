// Writing and reading a generated model of 10,000 objects through the object chunk stream, each
// against memcpy of the same number of bytes measured in the same run. ratio_to_reference is the
// stream's byte rate over memcpy's (1.0 would be as fast as copying the bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/BenchRates.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

using bench::Clock;
using bench::MemcpyRate;
using bench::Seconds;

// These count only the solid objects. Generate also makes one group per ten of them, so the tree
// holds 1,000 more nodes, and the check in BM_ReadModel relies on CountObjects(0) leaving the
// groups out.
constexpr int kObjects = 10000;

// Fixed carries 16 fraction bits, so F(8) is 524288.
Fixed F(double v) { return Fixed(v * 65536.0); }

// Boxes and hexagonal columns on a grid, in groups of ten; every fifth object has a coloured
// surface with a decal, every seventh a name.
World* Generate()
{
    World* world = new World();
    world->Attach(nullptr);
    ModelObject* group = nullptr;
    for (int i = 0; i < kObjects; i++) {
        // The first pass, i = 0, always enters here, so group is set before any object is added to
        // it.
        if (i % 10 == 0) {
            group = world->NewObject();
            group->Init(world);
            group->MakeGroup();
            world->root->AddChild(group);
        }
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        int corners = i % 2 == 0 ? 4 : 6;
        for (int k = 0; k < corners; k++) {
            // The square runs (0,0), (0,8), (8,8), (8,0). The hexagon steps by 60 degrees around
            // (4,4), and its y subtracts the sine so that it turns the same way as the square:
            // (8,4) is followed by about (6,0.54).
            FixedPoint2 p = corners == 4
                ? FixedPoint2{F(k == 2 || k == 3 ? 8 : 0), F(k == 1 || k == 2 ? 8 : 0)}
                : FixedPoint2{
                    F(4 + 4 * std::cos(k * 1.0471975512)), F(4 - 4 * std::sin(k * 1.0471975512))};
            outline->Append(&p);
        }
        ModelObject* o = world->NewObject();
        o->Init(world);
        o->MakeExtrusion(3, 1, outline, 0, F(8 + i % 5));
        outline->Destroy();
        // Outlines are at most 8 wide and cells are 10 apart, so neighbours never touch. Object
        // 1234 lands at (340, 120).
        o->SetTranslation(F((i % 100) * 10), F((i / 100) * 10), 0);
        if (i % 5 == 0) {
            Surface* s = o->GetSurface(1);
            s->SetColor({0x2000, 0x4000, 0x6000}, 0xFFFF, 2);
            DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
            for (FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{0, F(2)}, FixedPoint2{F(2), F(2)},
                     FixedPoint2{F(2), 0}})
                square->Append(&p);
            SurfaceFeature* f = s->NewFeature();
            f->Init();
            f->MakePolygon(square, F(1), F(1));
            square->Destroy();
            s->AddFeature(f, 2);
        }
        if (i % 7 == 0)
            o->SetName("column", 6);
        group->AddChild(o);
    }
    return world;
}

// The byte count is that of one pass, while seconds is the sum over all iterations.
void Report(benchmark::State& state, int64_t bytes, double seconds, double reference)
{
    bench::ReportBytes(state, bytes, seconds, reference);
    state.counters["bytes"] = double(bytes);
}

void BM_WriteModel(benchmark::State& state)
{
    World* world = Generate();
    int64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        // A new stream for each pass starts at position zero, so GetPosition afterwards gives the
        // length of one model, not a running total.
        ChunkStream s(1);
        Clock::time_point start = Clock::now();
        world->root->TransferRoot(&s);
        double t = Seconds(start);
        seconds += t;
        state.SetIterationTime(t);
        bytes = s.GetPosition();
    }
    Report(state, bytes, seconds, MemcpyRate(size_t(bytes)));
    world->Release();
}
// With manual time only the span given to SetIterationTime counts, which keeps the stream's setup
// and teardown out of the figure.
BENCHMARK(BM_WriteModel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadModel(benchmark::State& state)
{
    World* world = Generate();
    ChunkStream s(1);
    world->root->TransferRoot(&s);
    world->Release();
    // The length must be taken here, while the position still stands at the end of the written
    // model; the loop's Seek moves it.
    const int64_t bytes = s.GetPosition();
    s.SetMode(0);
    double seconds = 0;
    for (auto _ : state) {
        World* into = new World();
        into->Attach(nullptr);
        // Each read leaves the position past the model, so every pass has to rewind first.
        s.Seek(0);
        Clock::time_point start = Clock::now();
        int r = ReadRootBody(&s, into);
        double t = Seconds(start);
        seconds += t;
        state.SetIterationTime(t);
        // Checked after the clock has stopped. SkipWithError does not leave the function, so the
        // new world is still released below.
        if (r != 0 || into->root->CountObjects(0) != kObjects)
            state.SkipWithError("the model did not read back whole");
        into->Release();
    }
    Report(state, bytes, seconds, MemcpyRate(size_t(bytes)));
}
BENCHMARK(BM_ReadModel)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
