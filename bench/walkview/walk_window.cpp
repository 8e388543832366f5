// Frames per second through the walk window of the running editor on the two-room level, at
// 640 x 480 and 1920 x 1080 views on a 32-bit desktop, against the pipeline alone drawing the same
// frames into an offscreen of the same size in the same iterations. "window_cost" is the window's
// time per frame over the pipeline's, less one: what the window adds (its goal is under 0.10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/walkview/WalkLevel.h"
#include "editors/DesignWindow.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "media/MediaServices.h"
#include "media/WalkViewTables.h"
#include "model/Document.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/Preferences.h"
#include "platform/PreferenceGroups.h"
#include "walkview/Observer.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkWindow.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

struct WalkWindowPlace {
    int16_t x, y, z, heading;
};

// The pipeline benchmark's walk: across room A, through the doorway, round in room B.
std::vector<WalkWindowPlace> WalkWindowPath()
{
    std::vector<WalkWindowPlace> path;
    for (int i = 0; i < 40; i++)
        path.push_back({int16_t(30 + i * 3), int16_t(40 + i), 50, int16_t((i * 4) & 255)});
    for (int i = 0; i < 40; i++)
        path.push_back({int16_t(150 + i * 2), 100, 40, int16_t(192 + (i % 8) - 4)});
    for (int i = 0; i < 40; i++)
        path.push_back({270, 100, 40, int16_t((192 + i * 6) & 255)});
    return path;
}

// The editor started on a desktop large enough for the view, the level in its document.
struct WalkWindowEditor {
    WalkWindowEditor()
    {
        TestResetDesktop(2400, 1500);
        GraphicsStartedHook = [] { InstallMediaServices(); };
        SetDocumentServices(&documents);
        InstallDesignWindows();
        InstallWalkViewTables();
        InstallWalkWindows();
        SetShowCommand(SW_SHOWNORMAL);
        const int init = InitApplication(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL);
        started = init == 0;
        SetShowCommand(SW_SHOW);
        PumpShellMessages(400);
        FrameWindow* front = FrontDocumentWindow();
        auto* frame = front ? dynamic_cast<DocumentFrame*>(front) : nullptr;
        auto* fd = frame ? dynamic_cast<DesignFrameDocument*>(frame->GetDocument()) : nullptr;
        model = fd ? fd->Model() : nullptr;
        if (!started || !model)
            return;
        level = std::make_unique<walklevel::Level>(
            static_cast<DesignWorld*>(model->world), model->LayerAt(0));
        RenderingPreferences* r = model->GetPreferences()->Rendering();
        r->shading = 1 | 0x10;
        r->drawing = 4;
        r->options = 3;
        std::fill(std::begin(r->bytes), std::end(r->bytes), uint8_t(0));
        model->GetPreferences()->Navigation()->flags = 0;
        fd->OpenChildWindow('P');
        PumpShellMessages(400);
        child = dynamic_cast<WalkWindowChild*>(model->FindChildWindow('P'));
    }
    ~WalkWindowEditor()
    {
        if (started) {
            std::vector<FrameWindow*> frames = FrameList();
            for (FrameWindow* f : frames) {
                f->Destroy();
                delete f;
            }
            if (FrameWindow* s = GetStartupFrame()) {
                SetStartupFrame(nullptr);
                s->Destroy();
                delete s;
            }
            ShutdownSubsystems();
            ExitApplication();
            // The next run starts the program again.
            for (const char* c : {"Kelbor:DocProc", "Kelbor:WindowProc", "Kelbor:WindoidProc",
                     "Kelbor:PaneProc", "KelborCustomControl", "KelborVToolTipsWindow"})
                UnregisterClassA(c, GetModuleHandleA(nullptr));
        }
        level.reset();
        GraphicsStartedHook = nullptr;
        RemoveMediaServices();
        NewDesignWindowHook = nullptr;
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
        SetDocumentServices(nullptr);
    }
    // The window sized so its view is width x height.
    bool SizeView(int width, int height)
    {
        if (!child || !child->Controller())
            return false;
        HWND hwnd = child->GetWalkWindow()->GetHWND();
        RECT outer, inner;
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &inner);
        SetWindowPos(hwnd, nullptr, 0, 0, width + (outer.right - outer.left) - inner.right,
            height + GetSystemMetrics(SM_CYVTHUMB) + (outer.bottom - outer.top) - inner.bottom,
            SWP_NOZORDER);
        PumpShellMessages(400);
        child->Controller()->ApplyPreferences(model->GetPreferences(), 1);
        PumpShellMessages(400);
        RECT view;
        GetClientRect(child->Controller()->view->GetHWND(), &view);
        return view.right == width && view.bottom == height;
    }

    DesignDocumentServices documents;
    bool started = false;
    DesignDocument* model = nullptr;
    std::unique_ptr<walklevel::Level> level;
    WalkWindowChild* child = nullptr;
};

void BM_WalkWindow(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    WalkWindowEditor editor;
    if (!editor.SizeView(w, h)) {
        state.SkipWithError("the walk window did not open at the size asked for");
        return;
    }
    WalkWindow* window = editor.child->Controller();
    PathObserver* observer = window->observer;
    // The pipeline alone: the same observer drawn into an offscreen of the view's size.
    auto* port = new K_Offscreen;
    const RECT bounds{0, 0, w, h};
    port->Init(&bounds, -1, nullptr, 0, 0);
    const std::vector<WalkWindowPlace> path = WalkWindowPath();
    std::vector<double> windowFrames, pipelineFrames;
    size_t i = 0;
    int interrupted = 0;
    for (auto _ : state) {
        const WalkWindowPlace& p = path[i++ % path.size()];
        const int16_t at[3] = {p.x, p.y, p.z};
        observer->SetPosition(at);
        observer->SetAngles(0, 0, p.heading);
        observer->FindContainingSpace();
        // Each goes first every other frame, so neither has the other's warm caches always.
        auto drawWindow = [&] {
            const auto t0 = Clock::now();
            window->view->Refresh(1);
            interrupted += observer->interrupted;
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        auto drawPipeline = [&] {
            const auto t0 = Clock::now();
            K_Offscreen* saved = WindowOffscreen;
            const int flash = SetFlashGraphicsEnabled(1);
            WindowOffscreen = port;
            observer->Render(0);
            WindowOffscreen = saved;
            SetFlashGraphicsEnabled(flash);
            return std::chrono::duration<double>(Clock::now() - t0).count();
        };
        double windowTime = 0, pipelineTime = 0;
        if (i % 2) {
            windowTime = drawWindow();
            pipelineTime = drawPipeline();
        } else {
            pipelineTime = drawPipeline();
            windowTime = drawWindow();
        }
        windowFrames.push_back(windowTime);
        pipelineFrames.push_back(pipelineTime);
    }
    port->Dispose();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double windowTotal = 0, pipelineTotal = 0;
    for (size_t k = 0; k < windowFrames.size(); k++) {
        windowTotal += windowFrames[k];
        pipelineTotal += pipelineFrames[k];
    }
    state.counters["fps_window"] = 1.0 / median(windowFrames);
    state.counters["fps_pipeline"] = 1.0 / median(pipelineFrames);
    state.counters["window_cost"] = windowTotal / pipelineTotal - 1.0;
    state.counters["frames_drawn"] = double(window->view->FramesDrawn());
    // Frames the window's render left for waiting input; none are expected here.
    state.counters["interrupted"] = double(interrupted);
}

BENCHMARK(BM_WalkWindow)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
