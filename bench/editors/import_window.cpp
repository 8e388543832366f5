// File > Hexen Import of a 500 KB map (1,350 brushes, 9,500 lines) in the running editor, from the
// chosen file to the new document's design view drawn, with a level open in a design view before
// it, against reading the same map into a document without a window in the same run
// (ratio_to_windowless; the goal is under 2). view_paints counts the paints of the design view
// that was open while the map was read (the progress window's step used to let it paint at each
// line). The desktop is SDL's when a display is there (DISPLAY, e.g. under Xvfb), else headless:
// the label says which. Each iteration imports over the level the one before imported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchRates.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "framework/Progress.h"
#include "game/ImportReport.h"
#include "game/MapImport.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/ProgramWiring.h"
#include "model/Document.h"
#include "win32/desktop.h"
#include "win32/testing.h"
#include "win32/windows.h"
#include "tests/framework/ShellTeardown.h"

namespace {

using ImportClock = bench::Clock;

// 1,350 boxes of 64 units in rows of 45, 96 apart: about 500 KB.
std::string WriteMap()
{
    const std::string path
        = (std::filesystem::temp_directory_path() / "kelbor_import_window.map").string();
    std::ofstream out(path, std::ios::binary);
    out << "{\n\"classname\" \"worldspawn\"\n";
    for (int i = 0; i < 1350; i++) {
        const int x0 = (i % 45) * 96 - 2160, y0 = (i / 45) * 96 - 1440, z1 = 64 + (i % 5) * 16;
        const std::string a = std::to_string(x0), b = std::to_string(x0 + 64);
        const std::string c = std::to_string(y0), d = std::to_string(y0 + 64);
        const std::string top = std::to_string(z1);
        out << "{\n( " << b << ' ' << d << " 0 ) ( " << a << ' ' << d << " 0 ) ( " << a << ' '
            << c << " 0 ) brick_wall_1 0 0 0 1 1\n"
            << "( " << b << ' ' << d << ' ' << top << " ) ( " << b << ' ' << c << ' ' << top
            << " ) ( " << a << ' ' << c << ' ' << top << " ) brick_wall_1 0 0 0 1 1\n"
            << "( " << b << ' ' << c << ' ' << top << " ) ( " << b << ' ' << c << " 0 ) ( " << a
            << ' ' << c << " 0 ) brick_wall_1 0 0 0 1 1\n"
            << "( " << b << ' ' << d << ' ' << top << " ) ( " << a << ' ' << d << ' ' << top
            << " ) ( " << a << ' ' << d << " 0 ) brick_wall_1 0 0 0 1 1\n"
            << "( " << a << ' ' << d << ' ' << top << " ) ( " << a << ' ' << c << ' ' << top
            << " ) ( " << a << ' ' << c << " 0 ) brick_wall_1 0 0 0 1 1\n"
            << "( " << b << ' ' << d << ' ' << top << " ) ( " << b << ' ' << d << " 0 ) ( " << b
            << ' ' << c << " 0 ) brick_wall_1 0 0 0 1 1\n}\n";
    }
    out << "}\n";
    return path;
}

struct Counted {
    HWND hwnd;
    WNDPROC old;
};
std::vector<Counted> g_counted;
int g_paints = 0;

LRESULT CALLBACK CountPaints(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (const Counted& c : g_counted)
        if (c.hwnd == hwnd) {
            if (msg == WM_PAINT)
                g_paints++;
            return CallWindowProcA(c.old, hwnd, msg, wParam, lParam);
        }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void CountDesignViews()
{
    g_counted.clear();
    for (DesignCanvas* c : LiveDesignCanvases())
        if (HWND h = c->GetHWND())
            g_counted.push_back(
                {h, (WNDPROC)SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)CountPaints)});
}

void ClickReportOk(HWND dialog)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[32] = {};
        GetWindowTextA(c, text, sizeof text);
        if (std::string(text) == "OK")
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), (LPARAM)c);
    }
}

// The program as Gridwork starts it: design windows, outlines and the media services.
struct ImportEditor {
    ImportEditor()
    {
        TestResetDesktop(1280, 1024);
        if (getenv("DISPLAY") && KelborStartDesktop("sdl") == 0)
            sdl = true;
        // In place before the editor starts, as the program has them.
        InstallMediaServices();
        SetDocumentServices(&documents);
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallGridworkWindows();
        SetShowCommand(SW_SHOWNORMAL);
        started = InitApplication(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL) == 0;
        SetShowCommand(SW_SHOW);
        PumpShellMessages(400);
    }
    ~ImportEditor()
    {
        if (started) {
            StopEditorShell();
        }
        RemoveMediaServices();
        RemoveGridworkWindows();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        SetDocumentServices(nullptr);
        if (sdl)
            KelborStopDesktop();
    }
    // The front document marked saved, so that the next import replaces it without asking.
    void MarkSaved()
    {
        auto* frame = dynamic_cast<DocumentFrame*>(FrontDocumentWindow());
        if (frame && frame->GetDocument())
            frame->GetDocument()->SetDirty(0);
    }
    DesignDocumentServices documents;
    bool started = false;
    bool sdl = false;
};

void BM_ImportInWindow(benchmark::State& state)
{
    const std::string map = WriteMap();
    ImportEditor editor;
    if (!editor.started) {
        state.SkipWithError("the editor did not start");
        return;
    }
    ImportReportShownHook = ClickReportOk;
    double window = 0, windowless = 0;
    int paints = 0, rounds = 0;
    for (auto _ : state) {
        // Without a window: the same file read into a document of its own.
        ImportClock::time_point t0 = ImportClock::now();
        DesignDocument* alone = ImportMapDocument(map, MapImportServices(), nullptr);
        windowless += bench::Seconds(t0);
        if (alone)
            alone->Destroy();

        editor.MarkSaved();
        CountDesignViews();
        g_paints = 0;
        // The map, then no texture file.
        TestScriptFileName(map.c_str());
        TestScriptFileName(nullptr);
        t0 = ImportClock::now();
        ImportHexenMap();
        PumpShellMessages(400);
        window += bench::Seconds(t0);
        paints += g_paints;
        g_counted.clear();
        ++rounds;
    }
    ImportReportShownHook = nullptr;
    std::remove(map.c_str());
    state.SetLabel(editor.sdl ? "sdl" : "headless");
    state.counters["window_s"] = window / rounds;
    state.counters["windowless_s"] = windowless / rounds;
    state.counters["ratio_to_windowless"] = windowless > 0 ? window / windowless : 0;
    state.counters["view_paints"] = double(paints) / rounds;
}
BENCHMARK(BM_ImportInWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
