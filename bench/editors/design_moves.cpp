// 10,000 selected objects moved in the running editor's design view through MoveObjects, then
// undone and redone through UndoModelEdit (Edit > Undo twice), each step timed on its own with
// the window's messages served after it (move_s, undo_s, redo_s: what a person waits for), against
// the same objects moved by the same amount directly, without recording, rooms or redraw, in the
// same run. ratio_to_reference is the slowest step over the direct moves; the goal is a step
// under 0.1 s.
//
// Two layouts: every object on the model root, and the objects in 100 rooms of 100 each, where a
// move keeps each object in its room.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/BenchRates.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/ViewPane.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "win32/testing.h"
#include "win32/windows.h"
#include "tests/framework/ShellTeardown.h"

namespace {

using MovesClock = bench::Clock;

constexpr int kMovesObjects = 10000;

Fixed MovesF(double v) { return Fixed(v * 65536.0); }

// The editor started with its untitled document in the design window.
struct MovesEditor {
    MovesEditor()
    {
        TestResetDesktop(1600, 1200);
        SetDocumentServices(&documents);
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallDesignWindows();
        static DesignWindowing windowing;
        InstallWindowLayoutServices(&windowing);
        InstallWindowServices(&windowing);
        SetShowCommand(SW_SHOWNORMAL);
        started = InitApplication(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL) == 0;
        SetShowCommand(SW_SHOW);
        PumpShellMessages(400);
        auto* frame = dynamic_cast<DocumentFrame*>(FrontDocumentWindow());
        auto* fd = frame ? dynamic_cast<DesignFrameDocument*>(frame->GetDocument()) : nullptr;
        model = fd ? fd->Model() : nullptr;
        auto* child
            = model ? dynamic_cast<DesignWindowChild*>(model->FindChildWindow('M')) : nullptr;
        ViewPane* view = child ? child->GetViewPane() : nullptr;
        canvas = view ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
    }
    ~MovesEditor()
    {
        Undo_Clear();
        if (started) {
            StopEditorShell();
        }
        InstallWindowServices(nullptr);
        InstallWindowLayoutServices(nullptr);
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        SetDocumentServices(nullptr);
    }
    DesignObject* Box(double x, double y, double z, double size)
    {
        auto* o = static_cast<DesignObject*>(model->world->NewObject());
        o->Init(model->world);
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (FixedPoint2 q : {FixedPoint2{0, 0}, FixedPoint2{0, MovesF(size)},
                 FixedPoint2{MovesF(size), MovesF(size)}, FixedPoint2{MovesF(size), 0}})
            outline->Append(&q);
        o->MakeExtrusion(3, 1, outline, 0, MovesF(size));
        outline->Destroy();
        o->SetTranslation(MovesF(x), MovesF(y), MovesF(z));
        o->SetLayer(model->LayerAt(0), 1);
        return o;
    }
    // The objects made and selected; rooms: in 10 x 10 rooms of 120 units, 100 boxes in each.
    void Fill(bool rooms)
    {
        ModelObject* root = model->world->root;
        if (!rooms) {
            for (int i = 0; i < kMovesObjects; i++) {
                DesignObject* o = Box((i % 100) * 10, (i / 100) * 10, 0, 4);
                root->AddChild(o);
                objects.push_back(o);
            }
        } else {
            for (int r = 0; r < 100; r++) {
                const double rx = (r % 10) * 150, ry = (r / 10) * 150;
                DesignObject* room = Box(rx, ry, 0, 120);
                root->AddChild(room);
                for (int i = 0; i < kMovesObjects / 100; i++) {
                    DesignObject* o
                        = Box(rx + 10 + (i % 10) * 10, ry + 10 + (i / 10) * 10, 10, 4);
                    room->AddChild(o);
                    objects.push_back(o);
                }
            }
        }
        SelectObjects(canvas, objects);
        PumpShellMessages(400);
    }
    double Direct(double d)
    {
        MovesClock::time_point start = MovesClock::now();
        for (DesignObject* o : objects)
            o->MoveBy(MovesF(d), 0, 0);
        return bench::Seconds(start);
    }

    DesignDocumentServices documents;
    bool started = false;
    DesignDocument* model = nullptr;
    DesignCanvas* canvas = nullptr;
    std::vector<DesignObject*> objects;
};

// A step's times over the iterations (the step, its undo and its redo, each with the window's
// messages served after it), the part of them the serving took, and the reference's: the same
// objects moved there and back directly.
struct StepTimes {
    double steps[3] = {0, 0, 0}, direct = 0, paint = 0;
    bool failed = false;

    // The step just made undone, then redone (Undo takes back the undo), timed into t[1] and
    // t[2]; then undone again, untimed, so that every iteration starts alike.
    void UndoRedoAndBack(MovesEditor& editor, double t[3])
    {
        for (int i = 1; i < 3; i++) {
            const MovesClock::time_point start = MovesClock::now();
            failed = failed || UndoModelEdit(editor.canvas) != 1;
            const MovesClock::time_point served = MovesClock::now();
            PumpShellMessages(400);
            t[i] = bench::Seconds(start);
            paint += bench::Seconds(served);
        }
        UndoModelEdit(editor.canvas);
        PumpShellMessages(400);
        Undo_NewGroup(kChangeNone);
    }
    // The iteration's times, and the reference's taken now.
    void Add(MovesEditor& editor, const double t[3])
    {
        for (int i = 0; i < 3; i++)
            steps[i] += t[i];
        direct += (editor.Direct(1) + editor.Direct(-1)) / 2;
    }
    // Each step's mean, the first under its own name, and the reference's.
    void Report(benchmark::State& state, const char* first) const
    {
        if (failed)
            state.SkipWithError("a step was not made");
        const double n = double(state.iterations());
        state.counters["objects"] = kMovesObjects;
        state.counters[first] = steps[0] / n;
        state.counters["undo_s"] = steps[1] / n;
        state.counters["redo_s"] = steps[2] / n;
        state.counters["direct_s"] = direct / n;
    }
};

void BM_EditorMoveUndoRedoTenThousand(benchmark::State& state)
{
    MovesEditor editor;
    if (!editor.started || editor.canvas == nullptr) {
        state.SkipWithError("the editor did not start");
        return;
    }
    editor.Fill(state.range(0) != 0);
    StepTimes times;
    for (auto _ : state) {
        double t[3];
        const MovesClock::time_point start = MovesClock::now();
        times.failed = times.failed
            || MoveObjects(editor.canvas, editor.objects, {MovesF(1), 0, 0}) != 0;
        const MovesClock::time_point served = MovesClock::now();
        PumpShellMessages(400);
        t[0] = bench::Seconds(start);
        times.paint += bench::Seconds(served);
        times.UndoRedoAndBack(editor, t);
        state.SetIterationTime(*std::max_element(t, t + 3));
        // The reference moves there and back, as the steps together do.
        times.Add(editor, t);
    }
    times.Report(state, "move_s");
    // Of the steps, the time the view took to draw the result (on average per step).
    state.counters["paint_s"] = times.paint / double(state.iterations()) / 3;
    state.counters["ratio_to_reference"] = times.direct > 0
        ? *std::max_element(times.steps, times.steps + 3) / times.direct
        : 0;
}
BENCHMARK(BM_EditorMoveUndoRedoTenThousand)
    ->ArgName("rooms")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 10,000 selected objects duplicated (Edit > Duplicate), the duplicate undone and redone:
// the undo takes 10,000 selected copies out of the model and out of every view's selection.
// Each step is timed with the window's messages served after it (dup_s, undo_s, redo_s); the
// reference is the same objects moved directly, as above.
void BM_EditorDuplicateUndoTenThousand(benchmark::State& state)
{
    MovesEditor editor;
    if (!editor.started || editor.canvas == nullptr) {
        state.SkipWithError("the editor did not start");
        return;
    }
    editor.Fill(false);
    StepTimes times;
    for (auto _ : state) {
        double t[3];
        const MovesClock::time_point start = MovesClock::now();
        times.failed = times.failed || DuplicateSelection(editor.canvas) != 1;
        PumpShellMessages(400);
        t[0] = bench::Seconds(start);
        times.UndoRedoAndBack(editor, t);
        // The originals selected again, untimed, as every iteration starts.
        SelectObjects(editor.canvas, editor.objects);
        PumpShellMessages(400);
        state.SetIterationTime(std::max(t[1], t[2]));
        times.Add(editor, t);
    }
    times.Report(state, "dup_s");
    state.counters["ratio_to_reference"]
        = times.direct > 0 ? std::max(times.steps[1], times.steps[2]) / times.direct : 0;
}
BENCHMARK(BM_EditorDuplicateUndoTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
