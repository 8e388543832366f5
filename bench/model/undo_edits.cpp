// 10,000 objects moved as one recorded edit, then undone and redone, against the same three
// passes of moves made directly on the objects (with the same follow-up per object) in the same
// run. ratio_to_reference is recorded time over direct time (1.0: recording costs nothing).
#include <benchmark/benchmark.h>

#include <chrono>

#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/ObjectChange.h"
#include "platform/DynArray.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kObjects = 10000;

Fixed F(double v) { return Fixed(v * 65536.0); }

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Model {
    DesignWorld* world = new DesignWorld();
    Layer layer;
    DesignObject* objects[kObjects] = {};
    Model()
    {
        world->layers.layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
        Layer* p = &layer;
        world->layers.layers->Append(&p);
        world->Attach(nullptr);
        for (int i = 0; i < kObjects; i++) {
            auto* o = static_cast<DesignObject*>(world->NewObject());
            o->Init(world);
            o->SetLayer(&layer, 0);
            DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
            for (FixedPoint2 q : {FixedPoint2{0, 0}, FixedPoint2{0, F(4)}, FixedPoint2{F(4), F(4)},
                     FixedPoint2{F(4), 0}})
                outline->Append(&q);
            o->MakeExtrusion(3, 1, outline, 0, F(4));
            outline->Destroy();
            o->SetTranslation(F((i % 100) * 10), F((i / 100) * 10), 0);
            world->root->AddChild(o);
            objects[i] = o;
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

double Direct(Model& m)
{
    Clock::time_point start = Clock::now();
    for (double d : {1.0, -1.0, 1.0})
        for (DesignObject* o : m.objects) {
            o->MoveBy(F(d), 0, 0);
            o->AssignToRoom();
            o->RecheckSurfaceLinks();
        }
    return Seconds(start);
}

double Recorded(Model& m)
{
    Clock::time_point start = Clock::now();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* move = static_cast<VectorChange*>(MakeChangeRecord(g, 1));
    move->SetValues({0, 0, 0}, {F(1), 0, 0});
    for (DesignObject* o : m.objects)
        g->AddTarget(o, nullptr, kChangeModel);
    g->Apply();
    for (int undo = 0; undo < 2; undo++) {
        g->Invert();
        g->Apply();
    }
    Undo_NewGroup(kChangeNone);
    return Seconds(start);
}

void BM_UndoRedoTenThousandMoves(benchmark::State& state)
{
    Model m;
    double recorded = 0, direct = 0;
    for (auto _ : state) {
        double t = Recorded(m);
        recorded += t;
        state.SetIterationTime(t);
        direct += Direct(m);
    }
    state.counters["edits"] = kObjects;
    state.counters["ratio_to_reference"] = direct > 0 ? recorded / direct : 0;
}
BENCHMARK(BM_UndoRedoTenThousandMoves)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
