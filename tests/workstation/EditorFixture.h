// Opening an editor dialog the way the file list does (FileOpener::ActivateFile) and driving it
// by input while its modal loop runs: a hidden window of the test receives a posted message once
// the loop is going and runs the test's script on the dialog.
#pragma once
#include "WorkstationFixture.h"
#include "formats/Palette.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/views/FileOpener.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace editortest {

// The steps still to run. The first runs from a posted message, each later one from a timer,
// which comes only after the input the step before queued has gone through the dialog's loop.
inline std::deque<std::function<void()>>& PendingSteps()
{
    static std::deque<std::function<void()>> steps;
    return steps;
}

inline LRESULT CALLBACK ScriptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 21 || message == WM_TIMER) {
        if (message == WM_TIMER)
            KillTimer(hwnd, 1);
        // A step that pumps must not run the next one inside itself: it comes back later.
        static bool running = false;
        if (running) {
            SetTimer(hwnd, 1, 1, nullptr);
            return 0;
        }
        if (PendingSteps().empty())
            return 0;
        std::function<void()> step = std::move(PendingSteps().front());
        PendingSteps().pop_front();
        running = true;
        step();
        running = false;
        if (!PendingSteps().empty())
            SetTimer(hwnd, 1, 1, nullptr);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A palette whose neighbouring entries differ in every channel.
inline PaletteBytes ColourfulPalette()
{
    PaletteBytes p;
    for (int i = 0; i < 256; ++i) {
        p[size_t(3 * i)] = uint8_t(i);
        p[size_t(3 * i + 1)] = uint8_t(255 - i);
        p[size_t(3 * i + 2)] = uint8_t((i * 37) & 255);
    }
    return p;
}

// Indices counting up by one every `run` pixels from `seed`, wrapping at `period`.
inline Bytes Ramp(int width, int height, int seed, int run, int period)
{
    Bytes p(size_t(width) * height);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t((i / size_t(run) + size_t(seed)) % size_t(period));
    return p;
}

// A picture of 4-pixel blocks, each index a step from its neighbours.
inline Bytes Pattern(int width, int height, int seed)
{
    Bytes p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * width + x] = uint8_t((x / 4 + y / 4 * 3 + seed) % 224);
    return p;
}

inline void ClickItem(HWND dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    TestPump(300);
}

inline void TypeInto(HWND dialog, int id, const char* text)
{
    ::SetFocus(::GetDlgItem(dialog, id));
    ::SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    TestTypeText(text);
    TestPump(300);
}

inline std::string ItemText(HWND dialog, int id)
{
    char text[512] = "";
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline bool ItemEnabled(HWND dialog, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// An ended dialog is hidden until its loop lets it go.
inline bool Ended(HWND dialog) { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }

inline bool ItemVisible(HWND dialog, int id)
{
    return (::GetWindowLongA(::GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Queues the steps for the dialog captioned `caption`: the first finds it (`ran` tells whether
// it came), each of `steps` runs while it is still open, and the last notes in `leftOpen` whether
// it still was and then cancels it. The references must outlive the queued steps.
inline void QueueDialogSteps(const char* caption, std::vector<std::function<void(HWND)>> steps,
    HWND& dialog, bool& ran, bool& leftOpen)
{
    PendingSteps().clear();
    PendingSteps().push_back([&dialog, &ran, caption] {
        TestPump(300);
        dialog = FindWindowA(nullptr, caption);
        ran = dialog != nullptr;
        if (!ran)
            PendingSteps().clear();
    });
    for (auto& step : steps)
        PendingSteps().push_back([&dialog, step] {
            if (!Ended(dialog))
                step(dialog);
        });
    PendingSteps().push_back([&dialog, &leftOpen] {
        leftOpen = !Ended(dialog);
        if (leftOpen)
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

} // namespace editortest

class EditorTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        RegisterFileEditors();
        palette = editortest::ColourfulPalette();
        WriteBytes("palette.lmp", std::string(palette.begin(), palette.end()));
        settings.m_PalettePath = Path("palette.lmp");
        SettingsHost quiet;
        settings.Load_Palette(quiet);
        settings.m_GammaCorrect = 0.5;
        settings.m_TempPath = Path("temp") + "/";
        std::filesystem::create_directories(Path("temp"));
        WNDCLASSA wc{};
        wc.lpfnWndProc = editortest::ScriptProc;
        wc.lpszClassName = "EditorTestScript";
        RegisterClassA(&wc);
        scriptWindow = CreateWindowExA(0, "EditorTestScript", "", WS_OVERLAPPED, 0, 0, 10, 10,
            nullptr, nullptr, nullptr, nullptr);
        Editors().checkForFile = [this](const std::string& path) { checked.push_back(path); };
    }
    void TearDown() override
    {
        Editors() = EditorServices();
        // The other tests find the opener as they left it.
        for (const char* name : {"CMipDlg", "CPcxDlg", "CLumpDlg", "CSpriteDlg", "CModelDlg",
                 "CWadDlg", "CPakDlg", "CBspDlg"})
            RegisterEditor(name, nullptr);
        if (scriptWindow)
            DestroyWindow(scriptWindow);
        WorkstationTest::TearDown();
    }

    using Step = std::function<void(HWND dialog)>;
    // Activates the file as the list does and runs the steps on the dialog captioned `caption`
    // once its loop is going; keys a step presses reach the dialog's own loop before the next
    // step. Answers whether the dialog was there; `leftOpen` tells whether it still was after
    // the last step (it is closed then).
    bool InEditorSteps(const std::string& file, const char* caption, std::vector<Step> steps)
    {
        bool ran = false;
        HWND dialog = nullptr;
        leftOpen = false;
        // A turn the last run left armed would come before this run's first step.
        KillTimer(scriptWindow, 1);
        editortest::QueueDialogSteps(caption, std::move(steps), dialog, ran, leftOpen);
        PostMessageA(scriptWindow, WM_APP + 21, 0, 0);
        listiteminfo item;
        item.name = file;
        item.path = Path(file);
        opener.ActivateFile(item);
        TestPump(300);
        editortest::PendingSteps().clear();
        return ran;
    }
    bool InEditor(const std::string& file, const char* caption, Step script)
    {
        return InEditorSteps(file, caption, std::vector<Step>{std::move(script)});
    }

    bool leftOpen = false;
    PaletteBytes palette;
    WorkstationSettings settings;
    FileOpenerHost host;
    FileOpener opener{settings, host};
    HWND scriptWindow = nullptr;
    std::vector<std::string> checked;
};
