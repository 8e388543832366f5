// The open and save dialogs in their interactive form, driven by input on the headless desktop
// over a small folder tree made for each test.
#include "dialog_person.h"
#include "golden_util.h"
#include "user_recorder.h"
#include "win32/commdlg.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace person;

namespace {

enum {
    kPath = 1088,
    kName = 1152,
    kFiles = 1120,
    kFolders = 1121,
    kType = 1136
};

const char kFilter[] = "Maps (*.map)\0*.map\0Text (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

class FileDialogs : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        char tmpl[] = "/tmp/kelbor-filedlg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (const char* f : {"alpha.map", "beta.map", "notes.txt", "Readme", ".hidden"})
            std::ofstream(root + "/" + f) << "x";
        mkdir((root + "/sub").c_str(), 0755);
        mkdir((root + "/Zeta").c_str(), 0755);
        std::ofstream(root + "/sub/gamma.map") << "x";
        TestInteractiveCommonDialogs(TRUE);
        TestClearMessageBoxLog();
    }
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        std::string cmd = "rm -rf '" + root + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        UserTest::TearDown();
    }
    OPENFILENAMEA Ofn(DWORD flags)
    {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = root.c_str();
        ofn.Flags = flags;
        return ofn;
    }
    std::string root;
    char file[512] = "";
    char title[64] = "";
};

TEST_F(FileDialogs, OpenWalksFoldersFiltersAndChooses)
{
    OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    std::string seen;
    int firstFiles = -1, firstFolders = -1, txtFiles = -1;
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        firstFiles = Count(dlg, kFiles); // the two maps; hidden files never show
        firstFolders = Count(dlg, kFolders); // "..", sub, Zeta
        seen = Text(dlg, kPath);
        p.Enter(
            "*.txt", [&] { return Count(dlg, kFiles) == 1; }, "the wildcard did not filter");
        txtFiles = Count(dlg, kFiles);
        p.Enter(
            "SUB", [&] { return Text(dlg, kPath) == root + "/sub"; },
            "a typed folder did not open");
        // Back up with the other separator and choose in one go.
        p.Enter(
            "..\\Beta.map", [] { return true; }, "");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_EQ(firstFiles, 2);
    EXPECT_EQ(firstFolders, 3);
    EXPECT_EQ(seen, root);
    EXPECT_EQ(txtFiles, 1);
    std::string want = root + "/beta.map"; // the name as the disk spells it
    EXPECT_STREQ(file, want.c_str());
    EXPECT_EQ(ofn.nFileOffset, root.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, want.size() - 3);
    EXPECT_STREQ(title, "beta.map");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
}

TEST_F(FileDialogs, MissingFilesAndPathsAreRefusedUntilCancel)
{
    strcpy(file, "keep me");
    OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    TestScriptMessageBox(IDOK);
    TestScriptMessageBox(IDOK);
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        p.Enter(
            "missing.map", [] { return TestMessageBoxLog().size() == 1; },
            "no complaint about a missing file");
        p.Enter(
            "nowhere/x.map", [] { return TestMessageBoxLog().size() == 2; },
            "no complaint about a missing folder");
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_EQ(CommDlgExtendedError(), 0u); // cancelled, no error
    EXPECT_STREQ(file, "keep me");
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text,
        root
            + "/missing.map\nFile not found.\nPlease verify the correct file "
              "name was given.");
    EXPECT_NE(log[1].text.find("Path does not exist."), std::string::npos);
}

TEST_F(FileDialogs, SeveralFilesComeBackAsFolderAndNames)
{
    OPENFILENAMEA ofn = Ofn(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    ofn.nFilterIndex = 3; // all files: Readme, alpha.map, beta.map, notes.txt
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 4; });
        ClickItem(dlg, kFiles, 0);
        ClickItem(dlg, kFiles, 1, true);
        if (!WaitFor([&] { return Text(dlg, kName) == "\"alpha.map\" \"beta.map\""; }))
            p.Fail("the selection did not reach the name field: " + Text(dlg, kName));
        TestKeyPress(VK_RETURN);
    });
    memset(file, '#', sizeof file);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    std::string want = root + std::string("\0alpha.map\0beta.map\0\0", 21);
    EXPECT_EQ(std::string(file, want.size()), want);
    EXPECT_EQ(file[want.size()], '#'); // nothing written past the list
    EXPECT_EQ(ofn.nFileOffset, root.size() + 1);
    EXPECT_EQ(ofn.nFilterIndex, 3u);
}

TEST_F(FileDialogs, TooSmallBufferAnswersTheNeededSize)
{
    char small[24];
    memset(small, '#', sizeof small);
    small[0] = 0;
    OPENFILENAMEA ofn = Ofn(OFN_ALLOWMULTISELECT);
    ofn.lpstrFile = small;
    ofn.nMaxFile = 12; // the rest of the array shows any overrun
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        p.Enter(
            "\"alpha.map\" \"beta.map\"", [] { return true; }, "");
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
    WORD need;
    memcpy(&need, small, 2);
    EXPECT_EQ(need, root.size() + 1 + 10 + 9 + 1);
    for (size_t i = 2; i < sizeof small; i++)
        EXPECT_EQ(small[i], '#') << i;
}

TEST_F(FileDialogs, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
    OPENFILENAMEA ofn = Ofn(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    ofn.lpstrDefExt = "map";
    strcpy(file, "*.map");
    TestScriptMessageBox(IDNO);
    Person person("Save As", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        p.Enter(
            "alpha", [] { return TestMessageBoxLog().size() == 1; }, "no overwrite prompt");
        p.Enter(
            "delta", [] { return true; }, "");
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_STREQ(file, (root + "/delta.map").c_str());
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, root + "/alpha.map already exists.\nDo you want to replace it?");
    EXPECT_EQ(log[0].type & 0xF, (UINT)MB_YESNO);
    EXPECT_EQ(log[0].answer, IDNO);
}

TEST_F(FileDialogs, ScriptedAnswersStillComeFirst)
{
    OPENFILENAMEA ofn = Ofn(0);
    TestScriptFileName("/x/y.map");
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "/x/y.map");
    TestInteractiveCommonDialogs(FALSE);
    EXPECT_FALSE(GetOpenFileNameA(&ofn)); // nobody to choose
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
}

TEST_F(FileDialogs, OpenDialogLooksRight)
{
    OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST);
    ofn.nFilterIndex = 3;
    TestImage shot;
    Person person("Open", [&](HWND dlg, Person&) {
        WaitFor([&] { return Count(dlg, kFiles) == 4; });
        ClickItem(dlg, kFiles, 1);
        WaitFor([&] { return Text(dlg, kName) == "beta.map"; });
        WaitFor([&] { return Painted(dlg); });
        // The folder's path differs from machine to machine: its line is blanked.
        RECT path, frame;
        GetWindowRect(GetDlgItem(dlg, kPath), &path);
        GetWindowRect(dlg, &frame);
        TestCaptureWindow(dlg, &shot);
        for (int y = path.top - frame.top; y < path.bottom - frame.top; y++)
            for (int x = path.left - frame.left; x < path.right - frame.left; x++)
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height)
                    shot.pixels[(size_t)y * shot.width + x] = 0xFF00FF;
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    ASSERT_GT(shot.width, 0);
    golden::Compare(shot, "open_dialog.png");
}

} // namespace

namespace {

const int kNewButton = 0x4321;
bool hookSawButtons = false;

UINT_PTR CALLBACK AddNewButton(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        RECT ok, cancel;
        hookSawButtons = GetDlgItem(dlg, IDOK) && GetDlgItem(dlg, IDCANCEL);
        if (!hookSawButtons)
            return 0;
        GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
        GetWindowRect(GetDlgItem(dlg, IDCANCEL), &cancel);
        POINT at{cancel.left, cancel.top + (cancel.top - ok.top)};
        ScreenToClient(dlg, &at);
        CreateWindowExA(0, "BUTTON", "New", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, at.x, at.y,
            cancel.right - cancel.left, cancel.bottom - cancel.top, dlg, (HMENU)(INT_PTR)kNewButton,
            nullptr, nullptr);
        return 1;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == kNewButton) {
        EndDialog(dlg, kNewButton);
        return 1;
    }
    return 0;
}

} // namespace

TEST_F(FileDialogs, AHookAddsAButtonThatEndsTheDialog)
{
    OPENFILENAMEA ofn = Ofn(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
    ofn.lpfnHook = AddNewButton;
    hookSawButtons = false;
    strcpy(file, "untouched");
    Person person("Open", [&](HWND dlg, Person& p) {
        if (!GetDlgItem(dlg, kNewButton))
            p.Fail("no New button");
        else
            ClickControl(dlg, kNewButton);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_TRUE(hookSawButtons);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "untouched");
}
