// The program object itself on the headless desktop with a small game tree (quake/id1 with
// pak0.pak, a WAD2, maps and progs): started and closed as the program does, driven by injected
// input through the application's own message filter, with the settings file in the test's
// folder. Dialogs the program shows modally are driven from inside their loops.
#pragma once
#include "EditorFixture.h"
#include "GameTree.h"
#include "RunningProgram.h"
#include "support/PersonInput.h"
#include "support/WaitUntil.h"

#include "support/TempFolder.h"
#include "win32/testing.h"
#include "workstation/app/MainFrame.h"
#include "workstation/app/PathText.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace programtest {

// The steps a test runs inside the program's modal loops, one per timer tick.
struct Script {
    std::deque<std::function<void()>> steps;
    bool running = false; // a step is under way
    bool rescued = false; // a step waited too long and its dialog was cancelled
    UINT rescueAfter = UINT(testwait::kDeadline.count()); // milliseconds; no passing step gets near
};

inline Script& TheScript()
{
    static Script script;
    return script;
}

constexpr UINT_PTR kStepTimer = 1, kRescueTimer = 2;

// Each step runs from a timer, which comes only after the input the step before queued has
// gone through. A step still under way when the rescue timer comes is waiting in a loop that
// no input will reach: the active window is cancelled (again each time) until the step ends.
inline LRESULT CALLBACK ScriptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    Script& script = TheScript();
    if (wParam == kRescueTimer) {
        if (!script.running) {
            KillTimer(hwnd, kRescueTimer);
            return 0;
        }
        script.rescued = true;
        if (HWND active = ::GetActiveWindow())
            ::PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    KillTimer(hwnd, kStepTimer);
    if (script.steps.empty())
        return 0;
    std::function<void()> step = std::move(script.steps.front());
    script.steps.pop_front();
    script.running = true;
    SetTimer(hwnd, kRescueTimer, script.rescueAfter, nullptr);
    step();
    script.running = false;
    KillTimer(hwnd, kRescueTimer);
    if (!script.steps.empty())
        SetTimer(hwnd, kStepTimer, 1, nullptr);
    return 0;
}

} // namespace programtest

class PakbenchProgramTest : public RunningProgramTest {
protected:
    PakbenchProgramTest() : RunningProgramTest("pbw") {}

    void SetUp() override
    {
        RunningProgramTest::SetUp();
        BuildGameTree(folder, 12);
        game = Path("quake/");
    }
    void TearDown() override
    {
        if (frame && IsWindow(frame->m_hWnd))
            Close();
        RunningProgramTest::TearDown();
    }

    // A settings file of an earlier run: the game directory, one base directory and id1 as the
    // project.
    void WriteSettings(const std::string& extra = {})
    {
        WriteBytes("palette.lmp", std::string(768, '\x40'));
        {
            std::ofstream f(ini);
            f << "[Misc]\nThingData=1.3\n[Paths]\nDefaultPath=" << game << "\nTempPath=" << folder
              << "/\nPalette=" << Path("palette.lmp") << "\n[BaseDirs]\n0=" << game
              << "\n[ProjectsDir]\n0=" << game << "id1/\n"
              << extra;
        }
        WorkstationSettings types;
        types.Load_DefaultValidFileTypes();
        types.Save_ValidFileTypes();
    }
    void SetProfile(const char* section, const char* key, const char* value) const
    {
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, ini.c_str()));
    }
    std::string Profile(const char* section, const char* key) const
    {
        char value[1024];
        GetPrivateProfileStringA(section, key, "", value, sizeof value, ini.c_str());
        return value;
    }

    void Close()
    {
        frame->SendMessage(WM_CLOSE);
        Pump();
        frame = nullptr;
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(GetDirectoryTreeView(), nullptr);
        EXPECT_EQ(GetFileListView(), nullptr);
    }

    void ClickList(const CRect& r, bool control = false)
    {
        POINT p{r.left + 30, (r.top + r.bottom) / 2};
        ClientToScreen(list->m_hWnd, &p);
        if (control)
            TestKeyDown(VK_CONTROL);
        TestClick(p.x, p.y);
        if (control)
            TestKeyUp(VK_CONTROL);
        Pump();
    }
    void Keys(int modifier, int vk)
    {
        QueueKey(vk, modifier);
        Pump();
    }
    std::vector<std::string> Labels(HTREEITEM parent) const
    {
        std::vector<std::string> labels;
        for (HTREEITEM c = tree->Next(parent, TVGN_CHILD); c; c = tree->Next(c, TVGN_NEXT))
            labels.push_back(tree->Label(c));
        return labels;
    }
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list->GetItemCount(); ++i)
            names.push_back(list->Item(i).name);
        return names;
    }
    // Opens the tree down to quake/id1 (the base directory's child) and selects it.
    HTREEITEM SelectId1()
    {
        HTREEITEM base = tree->FindChild(tree->GetRootItem(), "quake");
        EXPECT_NE(base, nullptr);
        ClickTree(base);
        Keys(0, VK_RETURN);
        HTREEITEM id1 = tree->FindChild(base, "id1");
        EXPECT_NE(id1, nullptr);
        if (id1)
            ClickTree(id1);
        return id1;
    }
    // SelectId1, then Enter: id1 opens and shows its directories.
    HTREEITEM OpenId1()
    {
        HTREEITEM id1 = SelectId1();
        if (id1)
            Keys(0, VK_RETURN);
        return id1;
    }
    // OpenId1, then a click on its maps directory: the list shows the maps.
    HTREEITEM ListId1Maps()
    {
        HTREEITEM id1 = OpenId1();
        if (id1)
            ClickTree(tree->FindChild(id1, "maps"));
        return id1;
    }
    enum class Id1Step { select, open, listMaps };
    // The settings written, the program started and id1 reached in the tree by that step: id1,
    // or null where the program did not start or id1 is not there.
    HTREEITEM StartAtId1(Id1Step step = Id1Step::open)
    {
        WriteSettings();
        Start();
        if (HasFatalFailure())
            return nullptr;
        switch (step) {
        case Id1Step::select:
            return SelectId1();
        case Id1Step::listMaps:
            return ListId1Maps();
        case Id1Step::open:
            break;
        }
        return OpenId1();
    }

    using Step = std::function<void(HWND dialog)>;
    // Queues `open` (input that makes the program show a modal dialog), lets the program take
    // it, and runs the steps on the dialog captioned `caption` from inside that dialog's loop;
    // the input a step queues reaches the dialog before the next step runs. A step that needs
    // a dialog's own keys (Tab, Enter) or that opens another dialog queues its input and leaves
    // it to the loop (pumping it from the step would run the inner dialog inside the step, where
    // no later step can reach it). A dialog still open after the steps is cancelled, and so is
    // whatever menu or window holds a loop when the dialog never showed or a step waits too long, so a
    // test that goes wrong fails instead of waiting for ever. Answers whether the dialog was
    // there; `leftOpen` tells whether it still was after the steps.
    bool InDialog(const char* caption, const std::function<void()>& open, std::vector<Step> steps)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = programtest::ScriptProc;
        wc.lpszClassName = "PakbenchProgramScript";
        RegisterClassA(&wc);
        HWND script = CreateWindowExA(0, "PakbenchProgramScript", "", WS_OVERLAPPED, 0, 0, 10, 10,
            nullptr, nullptr, nullptr, nullptr);
        HWND dialog = nullptr;
        bool found = false;
        leftOpen = false;
        programtest::Script& run = programtest::TheScript();
        run.steps.clear();
        run.running = run.rescued = false;
        run.steps.push_back([&, caption] {
            TestPump(300);
            dialog = FindWindowA(nullptr, caption);
            found = dialog != nullptr && ::IsWindowVisible(dialog);
            if (!found) {
                // Out of any menu left open, then out of whatever dialog showed instead.
                for (int i = 0; i < 3; ++i)
                    TestKeyPress(VK_ESCAPE);
                HWND active = ::GetActiveWindow();
                if (active && (!frame || active != frame->m_hWnd))
                    ::PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
            }
        });
        for (Step& step : steps)
            run.steps.push_back([&dialog, &found, step] {
                if (found && !programtest::TheScript().rescued && !editortest::Ended(dialog))
                    step(dialog);
            });
        run.steps.push_back([&] {
            leftOpen = found && !editortest::Ended(dialog);
            if (leftOpen)
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // A timer comes only once the queued input has gone through, so the first step runs in
        // the dialog's loop.
        SetTimer(script, programtest::kStepTimer, 1, nullptr);
        open();
        Pump();
        EXPECT_FALSE(run.rescued) << "a step waited in a dialog nobody answered, under \""
                                  << caption << "\"";
        run = programtest::Script();
        DestroyWindow(script);
        return found;
    }

    // Enter on the list's selection, with `check` run on the dialog captioned `caption` while
    // its modal loop goes; the dialog is closed then. Answers whether it was there.
    bool EnterOpensEditor(const char* caption, const std::function<void(HWND)>& check)
    {
        return InDialog(caption, [] { TestKeyPress(VK_RETURN); }, {check});
    }

    // Shows the Options listing and opens the option of that name with Enter.
    bool InOption(const char* option, const char* caption, std::vector<Step> steps)
    {
        HTREEITEM options = tree->FindChild(tree->GetRootItem(), "Options");
        EXPECT_NE(options, nullptr);
        ClickTree(options);
        int row = ListRow(option);
        EXPECT_NE(row, -1) << option;
        if (row < 0)
            return false;
        ClickList(list->RowRect(row));
        return InDialog(
            caption, [] { TestKeyPress(VK_RETURN); }, std::move(steps));
    }

    bool leftOpen = false;
    std::string game;
};
