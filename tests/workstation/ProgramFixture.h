// The running program on the headless desktop with a small game tree, its editors opened the way
// a user opens them: the file's line in the list of quake/id1, then Enter. Steps then drive the
// editor's modal loop by input, and a person at the desktop answers the open and save dialogs.
#pragma once
#include "EditorFixture.h"
#include "GameTree.h"

#include "../win32/dialog_person.h"
#include "support/TempFolder.h"
#include "win32/testing.h"
#include "workstation/app/MainFrame.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"
#include "workstation/views/WorkstationSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ProgramEditorTest : public TempFolderTest {
protected:
    ProgramEditorTest() : TempFolderTest("pge") {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        TestResetDesktop(1024, 768);
        TestClearMessageBoxLog();
        ini = Path("Pakbench.INI");
        app.m_pszProfileName = ini.c_str();
        BuildGameTree(folder, 3);
        std::filesystem::create_directories(Path("temp"));
        palette = editortest::ColourfulPalette();
        WriteBytes("palette.lmp", std::string(palette.begin(), palette.end()));
    }
    void TearDown() override
    {
        if (frame && IsWindow(frame->m_hWnd)) {
            frame->SendMessage(WM_CLOSE);
            Pump();
        }
        frame = nullptr;
        app.m_pMainWnd = nullptr;
        TestInteractiveCommonDialogs(FALSE);
        Editors() = EditorServices();
        for (const char* name : {"CMipDlg", "CPcxDlg", "CLumpDlg", "CSpriteDlg", "CModelDlg",
                 "CWadDlg", "CPakDlg", "CBspDlg"})
            RegisterEditor(name, nullptr);
        ::unsetenv("KELBOR_EDIT_HELPER_MODE");
        TestClearScripts();
        TestResetDesktop();
        TempFolderTest::TearDown();
    }

    std::string Game(const std::string& name) const { return Path("quake/id1/" + name); }
    void WriteGame(const std::string& name, const Bytes& bytes) const
    {
        WriteBytes("quake/id1/" + name, std::string(bytes.begin(), bytes.end()));
    }
    Bytes GameBytes(const std::string& name) const
    {
        Bytes b;
        ReadWholeFile(Game(name), b);
        return b;
    }
    bool GameHas(const std::string& name) const { return std::filesystem::exists(Game(name)); }

    // A settings file of an earlier run: quake as the game and base directory, id1 its project,
    // temp as the temporary folder, the colourful palette, and `extra` sections.
    void WriteSettings(const std::string& extra = {})
    {
        {
            std::ofstream f(ini);
            f << "[Misc]\nThingData=1.3\n[Paths]\nDefaultPath=" << Path("quake/")
              << "\nTempPath=" << Path("temp/") << "\nPalette=" << Path("palette.lmp")
              << "\nGamma=0.5\n[BaseDirs]\n0=" << Path("quake/")
              << "\n[ProjectsDir]\n0=" << Path("quake/id1/") << "\n"
              << extra;
        }
        WorkstationSettings types;
        types.Load_DefaultValidFileTypes();
        types.Save_ValidFileTypes();
    }
    // The test helper as the paint program for pictures, started with `commandTemplate`.
    static std::string PaintProgram(const std::string& program, const std::string& commandTemplate)
    {
        return "[Externals]\npcx=" + program + "\n[CommandLine]\npcx=" + commandTemplate + "\n";
    }

    // Starts the program and shows quake/id1 in the list, with the focus there.
    void Start()
    {
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        tree = GetDirectoryTreeView();
        list = GetFileListView();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
        Pump();
        HTREEITEM base = tree->FindChild(tree->GetRootItem(), "quake");
        ASSERT_NE(base, nullptr);
        ClickTree(base);
        Keys(VK_RETURN);
        HTREEITEM id1 = tree->FindChild(base, "id1");
        ASSERT_NE(id1, nullptr);
        ClickTree(id1);
        Keys(VK_RETURN);
        ASSERT_EQ(list->CurrentDirectory(), Path("quake/id1/"));
    }
    void Pump()
    {
        MSG m;
        for (int n = 0; n < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++n) {
            if (m.message == WM_QUIT) {
                PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
                break;
            }
            app.PumpMessage();
        }
    }
    void ClickTree(HTREEITEM item)
    {
        RECT r{};
        *(HTREEITEM*)&r = item;
        ASSERT_TRUE(tree->SendMessage(TVM_GETITEMRECT, TRUE, (LPARAM)&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tree->m_hWnd, &p);
        TestClick(p.x, p.y);
        Pump();
    }
    void Keys(int vk)
    {
        TestKeyPress(vk);
        Pump();
    }
    int ListRow(const std::string& name) const
    {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->Item(i).name == name)
                return i;
        return -1;
    }
    static std::vector<std::string> MessageTexts()
    {
        std::vector<std::string> texts;
        for (const TestMessageBoxEntry& e : TestMessageBoxLog())
            texts.push_back(e.text);
        return texts;
    }

    using Step = std::function<void(HWND dialog)>;
    // Clicks the file's line, presses Enter and runs the steps on the editor captioned
    // `caption` while its loop goes, each after the input of the one before has gone through;
    // the editor is cancelled if the steps leave it open (`leftOpen`). Answers whether it came.
    bool OpenFromList(const std::string& name, const char* caption, std::vector<Step> steps)
    {
        int row = ListRow(name);
        EXPECT_NE(row, -1) << name << " is not listed";
        if (row == -1)
            return false;
        CRect r = list->RowRect(row);
        POINT p{r.left + 30, (r.top + r.bottom) / 2};
        ClientToScreen(list->m_hWnd, &p);
        TestClick(p.x, p.y);
        Pump();
        WNDCLASSA wc{};
        wc.lpfnWndProc = editortest::ScriptProc;
        wc.lpszClassName = "ProgramEditorScript";
        RegisterClassA(&wc);
        HWND script = CreateWindowExA(0, "ProgramEditorScript", "", WS_OVERLAPPED, 0, 0, 10, 10,
            nullptr, nullptr, nullptr, nullptr);
        bool opened = false;
        HWND dialog = nullptr;
        leftOpen = false;
        auto& pending = editortest::PendingSteps();
        pending.clear();
        pending.push_back([&, caption] {
            TestPump(300);
            dialog = FindWindowA(nullptr, caption);
            opened = dialog != nullptr;
            if (!opened)
                editortest::PendingSteps().clear();
        });
        for (Step& step : steps)
            pending.push_back([&dialog, step] {
                if (!editortest::Ended(dialog))
                    step(dialog);
            });
        pending.push_back([&] {
            leftOpen = !editortest::Ended(dialog);
            if (leftOpen)
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // A timer comes only once the key has gone through, so the first step runs in the
        // editor's loop.
        SetTimer(script, 1, 1, nullptr);
        Keys(VK_RETURN);
        pending.clear();
        DestroyWindow(script);
        return opened;
    }

    // A person answers the next open or save dialog (titled "Open" or "Save As"): notes the name
    // it offers, types `path` over it and presses Enter (Escape when `path` is empty). Clicking the editor's button runs the
    // dialog; `offered` holds the name once the click has come back.
    struct FileAnswer {
        std::string offered;
        std::unique_ptr<person::Person> who;
        void Done()
        {
            if (who) {
                who->Join();
                EXPECT_EQ(who->failure, "");
            }
        }
    };
    static void Answer(FileAnswer& answer, const char* title, const std::string& path)
    {
        TestInteractiveCommonDialogs(TRUE);
        answer.who = std::make_unique<person::Person>(
            title, [&answer, path, title = std::string(title)](HWND dlg, person::Person& p) {
                HWND name = GetDlgItem(dlg, kNameEdit);
                answer.offered = person::Text(dlg, kNameEdit);
                SendMessageA(name, EM_SETSEL, 0, -1);
                if (path.empty()) {
                    TestKeyPress(VK_ESCAPE);
                    if (!person::WaitFor(
                            [title] { return FindWindowA("#32770", title.c_str()) == nullptr; }))
                        p.Fail("the file dialog stayed");
                    return;
                }
                p.Enter(
                    path.c_str(),
                    [title] { return FindWindowA("#32770", title.c_str()) == nullptr; },
                    "the file dialog stayed");
            });
    }
    // Clicks the editor's button that opens a file dialog, which the person answers.
    void ClickAnswered(HWND dialog, int button, const char* title, const std::string& path,
        std::string* offered = nullptr)
    {
        FileAnswer answer;
        Answer(answer, title, path);
        editortest::ClickItem(dialog, button);
        answer.Done();
        TestInteractiveCommonDialogs(FALSE);
        if (offered)
            *offered = answer.offered;
    }

    static constexpr int kNameEdit = 1152;

    CPakbenchApp app;
    std::string ini;
    PaletteBytes palette;
    CMainFrame* frame = nullptr;
    CDirectoryTreeView* tree = nullptr;
    CFileListView* list = nullptr;
    bool leftOpen = false;
};

namespace programtest {

// Pumps until the editor has handled the end of its outside program; `editing` asks the dialog.
inline void WaitForEdit(HWND dialog, const std::function<bool()>& editing)
{
    for (int i = 0; i < 400 && editing(); ++i) {
        TestPump(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(editing()) << "the outside program did not come back";
    TestPump(100);
    EXPECT_TRUE(::IsWindowEnabled(dialog));
}

} // namespace programtest
