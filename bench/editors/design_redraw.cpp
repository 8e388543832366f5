// Frames per second of a design view redrawn whole: the canvas's background filled and the
// outlines of a 5,000-object level (boxes in a grid on two layers, every one in view) drawn at
// 1280 x 1024 into a 32-bit bitmap, as the top view's canvas draws them on each paint. vs_fill is
// the frame time over the time to fill the same pixels with the background alone, measured in the
// same run; the goal is 60 frames a second on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/support/BenchRates.h"
#include "editors/DesignOutline.h"
#include "editors/EditorHooks.h"
#include "editors/DesignViewState.h"
#include "apps/gridwork/MediaServices.h"
#include "model/DesignObject.h"
#include "platform/ColorEnvironment.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "tests/model/DesignTestWorld.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024, kObjects = 5000, kColumns = 100;

using bench::BestSeconds;

// A white 32-bit top-down bitmap in a memory DC, the current DC while it lives.
struct RedrawBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    RedrawBitmap()
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        SetCurrentDC(dc);
    }
    ~RedrawBitmap()
    {
        SetCurrentDC(nullptr);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void BM_DesignViewRedraw(benchmark::State& state)
{
    GdiSetDisplayDepth(32);
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
    InstallMediaServices();
    static DesignViewEditing editing;
    InstallEditingServices(&editing);
    {
        RedrawBitmap target;
        DesignLayersWorld w({"Walls", "Things"}, 0);
        w.layers[0].color = {0x9000, 0x5000, 0x2000};
        w.layers[1].color = {0x2000, 0x8000, 0x2000};
        DesignObject* root = w.Root();
        // 100 x 50 boxes of two sizes and heights, 12 units apart.
        for (int i = 0; i < kObjects; i++) {
            DesignObject* o = w.Box(20 + (i % kColumns) * 12, 20 + (i / kColumns) * 19, 0,
                6 + (i % 3), 10 + (i % 7) * 5);
            if (i % 4 == 0)
                o->SetLayer(&w.layers[1], 0);
            root->AddChild(o);
        }
        DesignViewState view;
        view.number = 0;
        view.SetOrientation(1);
        view.Setup({0, 0, kWidth, kHeight}, {0, kHeight, kWidth, 0}, 0, -kHeight, 1 << 16, 8);
        root->BuildOutlines(&view);
        const RECT all{0, 0, kWidth, kHeight};
        const RGB16 white{0xFFFF, 0xFFFF, 0xFFFF};
        // The background as the canvas fills it: solid pattern, copy mode.
        auto fill = [&] {
            PortSetPattern(1);
            PortSetPenMode(7);
            PortSetForeColor(white);
            PortPaintRect(&all);
            GdiFlush();
            benchmark::ClobberMemory();
        };
        auto frame = [&] {
            PortSetPattern(1);
            PortSetPenMode(7);
            PortSetForeColor(white);
            PortPaintRect(&all);
            root->DrawTree(&view);
            GdiFlush();
            benchmark::ClobberMemory();
        };
        for (auto _ : state)
            frame();
        const double frameTime = BestSeconds(frame, 5);
        const double fillTime = BestSeconds(fill, 20);
        state.counters["fps"]
            = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["best_fps"] = 1.0 / frameTime;
        state.counters["vs_fill"] = frameTime / fillTime;
        root->RemoveViewOutline(&view);
    }
    InstallEditingServices(nullptr);
    RemoveMediaServices();
    ShutdownScreenPorts();
    ShutdownColorEnvironments();
}

BENCHMARK(BM_DesignViewRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
