// Frames per second through the walk window of the running editor on the two-room level, at
// 640 x 480, 1920 x 1080 and 3840 x 2160 views on a 32-bit desktop, against the pipeline alone drawing the same
// frames into an offscreen of the same size in the same iterations. "window_cost" is the window's
// time per frame over the pipeline's, less one: what the window adds (its goal is under 0.10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/walkview/WalkWindowEditor.h"
#include "platform/K_Offscreen.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    // One frame into the fresh port before timing: its first drawing touches every page of it,
    // which the view's offscreen, drawn while the window was sized, has done already.
    auto renderIntoPort = [&] {
        K_Offscreen* saved = WindowOffscreen;
        const int flash = SetFlashGraphicsEnabled(1);
        WindowOffscreen = port;
        observer->Render(0);
        WindowOffscreen = saved;
        SetFlashGraphicsEnabled(flash);
    };
    renderIntoPort();
    const std::vector<walklevel::Place> path = walklevel::Path();
    std::vector<double> windowFrames, pipelineFrames;
    size_t i = 0;
    int interrupted = 0;
    for (auto _ : state) {
        const walklevel::Place& p = path[i++ % path.size()];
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
            renderIntoPort();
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
    // 1 when the whole view reaches the screen; less means the window shows part of it.
    state.counters["view_shown"] = editor.ShownFraction();
    // Frames the window's render left for waiting input; none are expected here.
    state.counters["interrupted"] = double(interrupted);
}

BENCHMARK(BM_WalkWindow)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

} // namespace
