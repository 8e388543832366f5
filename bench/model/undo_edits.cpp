// 10,000 objects moved as one recorded edit, then undone and redone, each step timed on its own
// (move_s, undo_s, redo_s), against the same objects moved by the same amount directly, without
// recording and without looking for their rooms, in the same run. ratio_to_reference is the
// slowest step over the direct moves (1.0: recording and room keeping cost nothing).
//
// Two layouts: every object on the model root, and the objects in 100 rooms of 100 each, where
// a move keeps each object in its room.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/BenchRates.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/ObjectChange.h"
#include "platform/DynArray.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kObjects = 10000;

Fixed F(double v) { return Fixed(v * 65536.0); }

struct Model {
    DesignWorld* world = new DesignWorld();
    Layer layer;
    std::vector<DesignObject*> objects;

    DesignObject* Box(double x, double y, double z, double size)
    {
        auto* o = static_cast<DesignObject*>(world->NewObject());
        o->Init(world);
        o->SetLayer(&layer, 0);
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (FixedPoint2 q : {FixedPoint2{0, 0}, FixedPoint2{0, F(size)},
                 FixedPoint2{F(size), F(size)}, FixedPoint2{F(size), 0}})
            outline->Append(&q);
        o->MakeExtrusion(3, 1, outline, 0, F(size));
        outline->Destroy();
        o->SetTranslation(F(x), F(y), F(z));
        return o;
    }

    explicit Model(bool rooms)
    {
        world->layers.layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
        Layer* p = &layer;
        world->layers.layers->Append(&p);
        world->Attach(nullptr);
        if (!rooms) {
            for (int i = 0; i < kObjects; i++) {
                DesignObject* o = Box((i % 100) * 10, (i / 100) * 10, 0, 4);
                world->root->AddChild(o);
                objects.push_back(o);
            }
            return;
        }
        // Rooms of 120 units, 10 x 10 of them; in each, 100 boxes of 4 units 10 apart.
        for (int r = 0; r < 100; r++) {
            const double rx = (r % 10) * 150, ry = (r / 10) * 150;
            DesignObject* room = Box(rx, ry, 0, 120);
            world->root->AddChild(room);
            for (int i = 0; i < kObjects / 100; i++) {
                DesignObject* o = Box(rx + 10 + (i % 10) * 10, ry + 10 + (i / 10) * 10, 10, 4);
                room->AddChild(o);
                objects.push_back(o);
            }
        }
    }
    ~Model()
    {
        DynArray* list = world->layers.layers;
        Undo_Clear();
        world->Release();
        list->Destroy();
    }
};

double Direct(Model& m, double d)
{
    Clock::time_point start = Clock::now();
    for (DesignObject* o : m.objects)
        o->MoveBy(F(d), 0, 0);
    return Seconds(start);
}

void BM_UndoRedoTenThousandMoves(benchmark::State& state)
{
    Model m(state.range(0) != 0);
    double steps[3] = {0, 0, 0}, direct = 0;
    for (auto _ : state) {
        ChangeGroup* g = Undo_NewGroup(kChangeModel);
        auto* move = static_cast<VectorChange*>(MakeChangeRecord(g, 1));
        move->SetValues({0, 0, 0}, {F(1), 0, 0});
        for (DesignObject* o : m.objects)
            g->AddTarget(o, nullptr, kChangeModel);
        double t[3];
        Clock::time_point start = Clock::now();
        g->Apply();
        t[0] = Seconds(start);
        for (int i = 1; i < 3; i++) {
            start = Clock::now();
            g->Invert();
            g->Apply();
            t[i] = Seconds(start);
        }
        // Back where they started, untimed, so that every iteration starts alike.
        g->Invert();
        g->Apply();
        Undo_NewGroup(kChangeNone);
        Undo_Clear();
        state.SetIterationTime(*std::max_element(t, t + 3));
        for (int i = 0; i < 3; i++)
            steps[i] += t[i];
        // The reference moves there and back, as the steps together do.
        direct += (Direct(m, 1) + Direct(m, -1)) / 2;
    }
    const double n = double(state.iterations());
    state.counters["edits"] = kObjects;
    state.counters["move_s"] = steps[0] / n;
    state.counters["undo_s"] = steps[1] / n;
    state.counters["redo_s"] = steps[2] / n;
    state.counters["direct_s"] = direct / n;
    state.counters["ratio_to_reference"]
        = direct > 0 ? *std::max_element(steps, steps + 3) / direct : 0;
}
BENCHMARK(BM_UndoRedoTenThousandMoves)
    ->ArgName("rooms")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
