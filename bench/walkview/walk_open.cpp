// Opening the walk window of the running editor on a level of n small textured boxes standing
// apart on a grid (8 units wide, 20 apart, 100 to a row, as the document benchmarks lay them
// out), from Window > Walk to the first frame of its view, at 1,000 and at 8,000 boxes in the
// same run, the observer standing back from the grid so that the first frame shows every box
// (shown_*). per_shown_box_ratio is the open's time per shown box at 8,000 over that at 1,000
// (1 when the open grows with what it shows alone, 8 when with its square), and
// memory_per_shown_box_ratio the same for the memory the open leaves taken. ratio_to_making is
// the open's time over the time the model took to make the same boxes, measured in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>

#include "bench/support/BenchRates.h"
#include "bench/walkview/WalkWindowEditor.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/Layer.h"
#include "model/SlabPool.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

// The heap's bytes in use and the model's record pool's live records.
double MemoryInUse()
{
    const struct mallinfo2 m = mallinfo2();
    double records = 0;
    for (size_t size = 16; size <= slabpool::kLargest; size += 16)
        records += double(slabpool::RecordsLive(size)) * double(size);
    return double(m.uordblks) + double(m.hblkhd) + records;
}

struct Figures {
    double open = -1; // seconds from Window > Walk to the first frame
    double making = 0; // seconds the model took to make the boxes
    double memory = 0; // bytes the open left taken
    int shown = 0; // boxes the first frame showed
};

// The editor started with an untitled document holding n boxes; the walk window opened on it.
Figures OpenOn(int n)
{
    Figures out;
    TextureEntry* bricks = nullptr;
    {
        WalkEditorShell shell(1600, 1200);
        DesignDocument* model = shell.model;
        if (model) {
            // The level's bricks on both sides of every face, as a level read from a map wears
            // its textures.
            bricks = walklevel::PaintedTexture(64, walklevel::Brick);
            const Clock::time_point making = Clock::now();
            for (int i = 0; i < n; ++i) {
                DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
                for (const FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{0, F(8)},
                         FixedPoint2{F(8), F(8)}, FixedPoint2{F(8), 0}})
                    outline->Append(&p);
                auto* o = static_cast<DesignObject*>(model->world->NewObject());
                o->Init(model->world);
                o->SetLayer(model->LayerAt(0), 0);
                o->MakeExtrusion(3, 2, outline, 0, F(8));
                outline->Destroy();
                o->SetTranslation(F(i % 100 * 20), F(i / 100 * 20), 0);
                model->world->root->AddChild(o);
                o->SetTexture(bricks, 1);
            }
            out.making = Seconds(making);
            // Back from the grid's middle, at the boxes' half height, facing along the rows: the
            // whole grid in front of it.
            model->PlaceObserver(FixedPoint3{F(1000), F(-2000), F(4)}, FixedPoint3{0, 0, 0});
            PumpShellMessages(400);
            const double before = MemoryInUse();
            const Clock::time_point start = Clock::now();
            shell.document->OpenChildWindow('P');
            auto* child = dynamic_cast<WalkWindowChild*>(model->FindChildWindow('P'));
            WalkView* view = child && child->Controller() ? child->Controller()->view : nullptr;
            for (int k = 0; view && view->FramesDrawn() == 0 && k < 100000; ++k)
                PumpShellMessages(1);
            if (view && view->FramesDrawn() > 0)
                out.open = Seconds(start);
            out.memory = MemoryInUse() - before;
            ModelObject* root = model->world->root;
            for (int32_t i = 0; i < root->CountMembers(); ++i)
                if (ModelObject* o = root->GetMember(i); o && o->CountRenderNodes() > 0)
                    out.shown += o->GetRenderNode(0)->visible != 0;
        }
    }
    // The document that used them is gone with the shell.
    if (bricks)
        walklevel::Release(bricks);
    return out;
}

void BM_WalkWindowOpen(benchmark::State& state)
{
    Figures small, large;
    for (auto _ : state) {
        small = OpenOn(1000);
        large = OpenOn(8000);
        if (small.open < 0 || large.open < 0 || small.shown == 0 || large.shown == 0) {
            state.SkipWithError("the walk window drew no frame");
            return;
        }
    }
    state.counters["open_ms_1000"] = small.open * 1000.0;
    state.counters["open_ms_8000"] = large.open * 1000.0;
    state.counters["shown_1000"] = small.shown;
    state.counters["shown_8000"] = large.shown;
    state.counters["per_shown_box_ratio"]
        = (large.open / large.shown) / (small.open / small.shown);
    state.counters["memory_MB_8000"] = large.memory / 1048576.0;
    state.counters["memory_per_shown_box_ratio"] = small.memory > 0
        ? (large.memory / large.shown) / (small.memory / small.shown)
        : 0;
    state.counters["ratio_to_making"] = large.open / large.making;
}

BENCHMARK(BM_WalkWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
