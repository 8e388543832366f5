// The running program on a small game folder, with an editor dialog opened the way a user opens
// it: the file's row clicked in the file list and Enter pressed. The test's steps then run in the
// dialog's own loop (and in the loops of the dialogs it opens), one after the other.
#pragma once
#include "EditorFixture.h"
#include "RunningProgram.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"
#include "win32/testing.h"
#include "workstation/app/MainFrame.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"
#include "workstation/views/WorkstationSettings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The first edit control of a window: the name field of the file dialogs.
inline HWND FirstEdit(HWND window)
{
    for (HWND c = ::GetWindow(window, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char name[32] = "";
        ::GetClassNameA(c, name, sizeof name);
        if (lstrcmpiA(name, "Edit") == 0)
            return c;
    }
    return nullptr;
}

class ListEditorTest : public RunningProgramTest {
protected:
    ListEditorTest() : RunningProgramTest("led") {}

    void SetUp() override
    {
        RunningProgramTest::SetUp();
        std::filesystem::create_directories(Path("quake/id1"));
        std::filesystem::create_directories(Path("temp"));
        palette = editortest::ColourfulPalette();
        WriteBytes("palette.lmp", std::string(palette.begin(), palette.end()));
        WNDCLASSA wc{};
        wc.lpfnWndProc = editortest::ScriptProc;
        wc.lpszClassName = "ListEditorScript";
        RegisterClassA(&wc);
        script = CreateWindowExA(0, "ListEditorScript", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
            nullptr, nullptr, nullptr);
        // The settings of an earlier run: the game folder, its id1 project, the palette, the
        // temporary folder and gamma 0.75 (previews 127 brighter than the palette).
        std::ofstream f(ini);
        f << "[Misc]\nThingData=1.3\nGammaCorrect=0.75\n[Paths]\nDefaultPath=" << Path("quake/")
          << "\nTempPath=" << Path("temp/") << "\nPalette=" << Path("palette.lmp")
          << "\n[BaseDirs]\n0=" << Path("quake/") << "\n[ProjectsDir]\n0=" << Path("quake/id1/")
          << "\n";
        f.close();
        WorkstationSettings types;
        types.Load_DefaultValidFileTypes();
        types.Save_ValidFileTypes();
    }
    void TearDown() override
    {
        editortest::PendingSteps().clear();
        if (frame && IsWindow(frame->m_hWnd)) {
            frame->SendMessage(WM_CLOSE);
            Pump();
        }
        frame = nullptr;
        app.m_pMainWnd = nullptr;
        // The program registered its editors and lent them the list: the other tests find the
        // opener as they would without it.
        Editors() = EditorServices();
        for (const char* name : {"CMipDlg", "CPcxDlg", "CLumpDlg", "CSpriteDlg", "CModelDlg",
                 "CWadDlg", "CPakDlg", "CBspDlg"})
            RegisterEditor(name, nullptr);
        if (script)
            DestroyWindow(script);
        RunningProgramTest::TearDown();
    }

    void SetProfile(const char* section, const char* key, const std::string& value) const
    {
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value.c_str(), ini.c_str()));
    }

    // Starts the program and shows quake/id1 in the file list.
    void Start()
    {
        RunningProgramTest::Start();
        if (HasFatalFailure())
            return;
        HTREEITEM base = tree->FindChild(tree->GetRootItem(), "quake");
        ASSERT_NE(base, nullptr);
        ClickTree(base);
        Keys(VK_RETURN);
        HTREEITEM id1 = tree->FindChild(base, "id1");
        ASSERT_NE(id1, nullptr);
        ClickTree(id1);
        Keys(VK_RETURN);
    }

    void Keys(int vk)
    {
        TestKeyPress(vk);
        Pump();
    }

    using Step = std::function<void(HWND dialog)>;
    // Clicks the file's row, presses Enter and runs the steps on the dialog captioned `caption`
    // once its loop goes; a step that opens another dialog returns, and the next step runs in
    // that dialog's loop. Answers whether the dialog came; `leftOpen` tells whether it was still
    // open after the last step (it is closed then).
    bool OpenFromList(const std::string& file, const char* caption, std::vector<Step> steps)
    {
        int row = ListRow(file);
        EXPECT_NE(row, -1) << file << " is not listed";
        if (row < 0)
            return false;
        // The one selected, focused row of the focused list is already chosen: another click
        // there could join the last one into a double click, which opens the file by itself.
        HWND lv = list->m_hWnd;
        const UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
        bool already = ::GetFocus() == lv && ::SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0) == 1
            && UINT(::SendMessageA(lv, LVM_GETITEMSTATE, WPARAM(row), chosen)) == chosen;
        if (!already) {
            CRect r = list->RowRect(row);
            POINT p{r.left + 30, (r.top + r.bottom) / 2};
            ClientToScreen(lv, &p);
            TestClick(p.x, p.y);
            Pump();
        }
        bool ran = false;
        HWND dialog = nullptr;
        leftOpen = false;
        editortest::QueueDialogSteps(caption, std::move(steps), dialog, ran, leftOpen);
        // The timer comes only once Enter has gone through, so the steps run in the dialog's
        // loop.
        SetTimer(script, 1, 1, nullptr);
        Keys(VK_RETURN);
        editortest::PendingSteps().clear();
        return ran;
    }

    // Opens the file's dialog and presses Enter in each of the fields in turn: the dialog stays
    // open after every press (the fields it survived are compared, so a failure names the one
    // that closed it).
    void ExpectEnterLeavesOpen(
        const std::string& file, const char* caption, const std::vector<int>& fields)
    {
        Start();
        std::vector<int> survived;
        std::vector<Step> steps;
        for (size_t i = 0; i <= fields.size(); ++i)
            steps.push_back([&fields, &survived, i](HWND d) {
                if (i > 0)
                    survived.push_back(fields[i - 1]);
                if (i < fields.size()) {
                    ::SetFocus(::GetDlgItem(d, fields[i]));
                    TestKeyPress(VK_RETURN);
                }
            });
        ASSERT_TRUE(OpenFromList(file, caption, std::move(steps)));
        EXPECT_EQ(survived, fields);
        EXPECT_TRUE(leftOpen);
    }

    // Clicks a button of the dialog and returns at once: the dialog it opens runs the next step.
    static void ClickToOpen(HWND dialog, int id)
    {
        RECT r;
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A step answering the Change Entry Name dialog with the text, or cancelling it.
    static Step AnswerName(const char* name, bool ok = true, std::string* proposed = nullptr)
    {
        return [name, ok, proposed](HWND) {
            HWND ask = FindWindowA(nullptr, "Change Entry Name");
            ASSERT_NE(ask, nullptr);
            if (proposed)
                *proposed = editortest::ItemText(ask, 1041);
            if (name)
                editortest::TypeInto(ask, 1041, name);
            editortest::ClickItem(ask, ok ? IDOK : IDCANCEL);
        };
    }
    // Pumps the dialog's messages until `editing` says the outside program has come back.
    static void WaitWhile(HWND dialog, const std::function<bool()>& editing)
    {
        testwait::WaitUntil([&] { return !editing(); },
            [] {
                TestPump(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        EXPECT_FALSE(editing()) << "the outside program did not come back";
        TestPump(300);
        EXPECT_TRUE(::IsWindowEnabled(dialog));
    }
    // The preview pane (its rectangle in dialog units) shows the picture from its top left
    // corner, each pixel its palette colour made 127 brighter by the gamma.
    void ExpectPreview(HWND dialog, RECT units, const Bytes& pixels, int width, int height) const
    {
        RECT r = units;
        ::MapDialogRect(dialog, &r);
        TestImage shot;
        ASSERT_TRUE(TestCaptureWindow(dialog, &shot));
        RECT window;
        ::GetWindowRect(dialog, &window);
        int wrong = 0;
        for (int y = 0; y < std::min<int>(height, r.bottom - r.top); ++y)
            for (int x = 0; x < std::min<int>(width, r.right - r.left); ++x) {
                POINT p{r.left + x, r.top + y};
                ::ClientToScreen(dialog, &p);
                uint8_t i = pixels[size_t(y) * width + x];
                auto c = [&](int k) { return uint32_t(std::min(palette[3 * i + k] + 127, 255)); };
                uint32_t want = c(0) << 16 | c(1) << 8 | c(2);
                if (shot.At(p.x - window.left, p.y - window.top) != want && wrong++ < 3)
                    ADD_FAILURE() << "preview pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
    std::string ReadFile(const std::string& name) const { return ReadBytes("quake/id1/" + name); }
    Bytes FileData(const std::string& name) const
    {
        std::string s = ReadFile(name);
        return Bytes(s.begin(), s.end());
    }
    void WriteFile(const std::string& name, const Bytes& data) const
    {
        WriteBytes("quake/id1/" + name, std::string(data.begin(), data.end()));
    }
    std::string Id1(const std::string& name) const { return Path("quake/id1/" + name); }

    PaletteBytes palette;
    HWND script = nullptr;
    bool leftOpen = false;
};
