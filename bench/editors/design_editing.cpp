// The design views' edits of 1,000 objects, each against copying the same objects' bytes (their
// clipboard record) with memcpy in the same run:
// - a move of all of them recorded as one change group, then undone and redone (move_s, undo_s,
//   redo_s; the slowest step is the iteration's time);
// - Copy and Paste: the record written into the clipboard, read back into new objects and added
//   to the model as one change group (copy_s, paste_s).
// ratio_to_bytes is the benchmark's time over the plain copy of the record's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/BenchRates.h"
#include "editors/DesignClipboard.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ObjectChange.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

using Clock = bench::Clock;

constexpr int kEditObjects = 1000;

Fixed EditF(double v) { return Fixed(v * 65536.0); }

struct EditScene {
    DesignDocument* document = new DesignDocument;
    std::vector<DesignObject*> objects;
    std::vector<uint8_t> record;

    EditScene()
    {
        TextureIO::Init();
        document->Init();
        World* world = document->world;
        for (int i = 0; i < kEditObjects; i++) {
            auto* o = static_cast<DesignObject*>(world->NewObject());
            o->Init(world);
            DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
            for (FixedPoint2 q : {FixedPoint2{0, 0}, FixedPoint2{0, EditF(4)},
                     FixedPoint2{EditF(4), EditF(4)}, FixedPoint2{EditF(4), 0}})
                outline->Append(&q);
            o->MakeExtrusion(3, 1, outline, 0, EditF(4));
            outline->Destroy();
            o->SetTranslation(EditF((i % 40) * 10), EditF((i / 40) * 10), 0);
            world->root->AddChild(o);
            o->SetLayer(document->LayerAt(0), 1);
            objects.push_back(o);
        }
        // The reference's bytes: the objects' own record.
        ChunkStream clip(1);
        CopyObjectsToClipboard(&clip, document, objects);
        int32_t size = 0;
        clip.GetSize(&size);
        record.resize(size_t(size));
        clip.SetMode(0);
        clip.Seek(0);
        clip.TransferBytes(record.data(), size);
    }
    ~EditScene()
    {
        Undo_Clear();
        document->Destroy();
        TextureIO::Destroy();
    }
    // The plain copy of the record's bytes.
    double CopyBytes() const
    {
        std::vector<uint8_t> to(record.size());
        const Clock::time_point start = Clock::now();
        std::memcpy(to.data(), record.data(), record.size());
        benchmark::DoNotOptimize(to.data());
        return bench::Seconds(start);
    }
};

void BM_UndoRedoMoveOfAThousandObjects(benchmark::State& state)
{
    EditScene scene;
    double steps[3] = {0, 0, 0}, bytes = 0;
    for (auto _ : state) {
        double t[3];
        Clock::time_point start = Clock::now();
        ChangeGroup* g = Undo_NewGroup(kChangeModel);
        auto* move = static_cast<VectorChange*>(MakeChangeRecord(g, 1));
        move->SetValues({0, 0, 0}, {EditF(1), 0, 0});
        for (DesignObject* o : scene.objects)
            g->AddTarget(o, nullptr, kChangeModel);
        g->Apply();
        t[0] = bench::Seconds(start);
        for (int i = 1; i < 3; i++) {
            start = Clock::now();
            g->Invert();
            g->Apply();
            t[i] = bench::Seconds(start);
        }
        // Back where they started, untimed.
        g->Invert();
        g->Apply();
        Undo_NewGroup(kChangeNone);
        state.SetIterationTime(*std::max_element(t, t + 3));
        for (int i = 0; i < 3; i++)
            steps[i] += t[i];
        bytes += scene.CopyBytes();
    }
    const double n = double(state.iterations());
    state.counters["objects"] = kEditObjects;
    state.counters["record_bytes"] = double(scene.record.size());
    state.counters["move_s"] = steps[0] / n;
    state.counters["undo_s"] = steps[1] / n;
    state.counters["redo_s"] = steps[2] / n;
    state.counters["bytes_s"] = bytes / n;
    state.counters["ratio_to_bytes"] = bytes > 0 ? *std::max_element(steps, steps + 3) / bytes : 0;
}
BENCHMARK(BM_UndoRedoMoveOfAThousandObjects)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyPasteOfAThousandObjects(benchmark::State& state)
{
    EditScene scene;
    ChunkStream clip(1);
    double copy = 0, paste = 0, bytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        CopyObjectsToClipboard(&clip, scene.document, scene.objects);
        const double c = bench::Seconds(start);
        start = Clock::now();
        std::vector<DesignObject*> read;
        ReadObjectsFromClipboard(&clip, scene.document, &read);
        ChangeGroup* g = Undo_NewGroup(kChangeModel);
        auto* add = static_cast<AddDeleteChange*>(MakeChangeRecord(g, 4));
        add->SetOldOwner(scene.document->world->root);
        for (DesignObject* o : read) {
            o->SetLayer(scene.document->LayerAt(0), 1);
            g->AddTarget(o, nullptr, kChangeModel);
        }
        g->Apply();
        const double p = bench::Seconds(start);
        // The pasted objects go again, untimed: undone, they belong to the step that goes.
        g->Invert();
        g->Apply();
        Undo_NewGroup(kChangeNone);
        state.SetIterationTime(c + p);
        copy += c;
        paste += p;
        bytes += scene.CopyBytes();
    }
    const double n = double(state.iterations());
    state.counters["objects"] = kEditObjects;
    state.counters["copy_s"] = copy / n;
    state.counters["paste_s"] = paste / n;
    state.counters["bytes_s"] = bytes / n;
    state.counters["ratio_to_bytes"] = bytes > 0 ? (copy + paste) / bytes : 0;
}
BENCHMARK(BM_CopyPasteOfAThousandObjects)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
