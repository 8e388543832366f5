// The open and save dialogs in their interactive form, driven by input on the headless desktop
// over a small folder tree made for each test.
#include "dialog_person.h"
#include "golden_util.h"
#include "ui_helpers.h"
#include "win32/commdlg.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace person;

namespace {

// These must match the ids the dialog gives its controls. Files and folders sit in two separate
// lists, so their counts are checked apart.
enum {
    kPath = 1088,
    kName = 1152,
    kFiles = 1120,
    kFileFolders = 1121,
    kType = 1136
};

// Pairs of label and pattern, each string ended by a zero; the literal's own terminator adds the
// second zero that closes the list. nFilterIndex counts pairs from 1, so 3 means *.*.
const char kFilter[] = "Maps (*.map)\0*.map\0Text (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

class FileDialogs : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kelbor-filedlg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // The tests count on these names: *.map lists 2 files, *.txt lists 1, and *.* lists 4
        // because .hidden stays out. A file added here changes the counts they wait for.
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
    // The struct only borrows its buffers: file, title, root and the filter belong to the fixture
    // or live longer. file also carries the starting name in, so a test that needs one fills it
    // before the call.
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
    // The call below blocks until the dialog ends, so the input has to be set up before it. The
    // lambda fills locals by reference, and they are checked after Join, when it has finished with
    // them.
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        firstFiles = Count(dlg, kFiles); // the two maps; hidden files never show
        firstFolders = Count(dlg, kFileFolders); // "..", sub, Zeta
        seen = Text(dlg, kPath);
        // A typed wildcard narrows the list and keeps the dialog open. Only notes.txt matches, and
        // nFilterIndex still comes back as 1.
        p.Enter(
            "*.txt", [&] { return Count(dlg, kFiles) == 1; }, "the wildcard did not filter");
        txtFiles = Count(dlg, kFiles);
        // The folder on disk is sub: typed names are matched without regard to case, and the path
        // line then shows the disk's spelling.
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
    // Both offsets count characters from the start of file. The name begins after root and one
    // slash; the extension begins after the dot, 3 characters before the end for "map".
    EXPECT_EQ(ofn.nFileOffset, root.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, want.size() - 3);
    EXPECT_STREQ(title, "beta.map");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // #32770 is the system's window class for dialogs, so finding none shows that the dialog was
    // destroyed and not just hidden.
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
}

TEST_F(FileDialogs, MissingFilesAndPathsAreRefusedUntilCancel)
{
    strcpy(file, "keep me");
    OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // One answer for each complaint to come, set before the dialog opens, so that the message
    // boxes do not wait for a person.
    TestScriptMessageBox(IDOK);
    TestScriptMessageBox(IDOK);
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        p.Enter(
            "missing.map", [] { return TestMessageBoxLog().size() == 1; },
            "no complaint about a missing file");
        // The log keeps growing, so the second complaint is recognised by a size of 2. Reaching it
        // also shows that the first refusal left the dialog open.
        p.Enter(
            "nowhere/x.map", [] { return TestMessageBoxLog().size() == 2; },
            "no complaint about a missing folder");
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_EQ(CommDlgExtendedError(), 0u); // cancelled, no error
    // The buffer held the starting name going in; a cancelled dialog must hand it back unchanged,
    // even after two names were typed.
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
        // The list is sorted without regard to case, so Readme comes after notes.txt and rows 0
        // and 1 are alpha.map and beta.map. The second click passes true to extend the selection
        // instead of replacing it.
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
    // The length is given because the text holds zeros: 1 + 9 for alpha.map, 1 + 8 for beta.map
    // and 2 closing zeros make 21. Without it the string would end at the first zero and be empty.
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
    // An empty starting name. The # signs after it are the marks that the loop at the end looks
    // for.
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
    // The size comes back as a 16-bit number in the first two bytes of the caller's buffer. It is
    // copied out because a char array need not be aligned for a WORD.
    WORD need;
    memcpy(&need, small, 2);
    // The folder and its zero, "alpha.map" and its zero (10), "beta.map" and its zero (9), and the
    // closing zero. With a 26-character root that is 26 + 1 + 10 + 9 + 1 = 47.
    EXPECT_EQ(need, root.size() + 1 + 10 + 9 + 1);
    // Apart from those two bytes nothing may be written, not even inside the 12 that were offered:
    // no half of a list is left behind.
    for (size_t i = 2; i < sizeof small; i++)
        EXPECT_EQ(small[i], '#') << i;
}

TEST_F(FileDialogs, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
    OPENFILENAMEA ofn = Ofn(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    ofn.lpstrDefExt = "map";
    strcpy(file, "*.map");
    // No sends the person back to the dialog, where a second name can be typed. Yes would have
    // ended it with alpha.map.
    TestScriptMessageBox(IDNO);
    Person person("Save As", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        // The default extension is added before the check for an existing file: "alpha" turns into
        // alpha.map, which exists, so the prompt appears.
        p.Enter(
            "alpha", [] { return TestMessageBoxLog().size() == 1; }, "no overwrite prompt");
        // "delta" becomes delta.map, which is not there, so it is taken without a question and the
        // log stays at one entry.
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
    // The low four bits of a message box type hold its set of buttons; masking them leaves icon
    // and default button flags out of the comparison.
    EXPECT_EQ(log[0].type & 0xF, (UINT)MB_YESNO);
    EXPECT_EQ(log[0].answer, IDNO);
}

TEST_F(FileDialogs, ScriptedAnswersStillComeFirst)
{
    OPENFILENAMEA ofn = Ofn(0);
    // No person is set up in this test. The scripted name has to answer the call although the
    // interactive form is on, or a dialog would open with nobody to close it.
    TestScriptFileName("/x/y.map");
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "/x/y.map");
    TestInteractiveCommonDialogs(FALSE);
    // The one scripted name is used up and the interactive form is off, so the call has to come
    // back at once with FALSE.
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
        // The name field can hold its new text before the window has been drawn again, so the
        // picture waits for painting as well.
        WaitFor([&] { return Painted(dlg); });
        // The folder's path differs from machine to machine: its line is blanked.
        RECT path, frame;
        GetWindowRect(GetDlgItem(dlg, kPath), &path);
        GetWindowRect(dlg, &frame);
        TestCaptureWindow(dlg, &shot);
        // Both rectangles are in screen coordinates; taking away the window's corner gives
        // positions in the picture. The bounds check inside keeps a line that reaches past the
        // picture from writing outside the pixels.
        for (int y = path.top - frame.top; y < path.bottom - frame.top; y++)
            for (int x = path.left - frame.left; x < path.right - frame.left; x++)
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height)
                    shot.pixels[(size_t)y * shot.width + x] = 0xFF00FF;
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    // An empty picture means the lambda never got as far as the capture; stopping here says so
    // more clearly than a failed comparison.
    ASSERT_GT(shot.width, 0);
    golden::Compare(shot, "open_dialog.png");
}

} // namespace

namespace {

// One number serves twice: as the button's control id, which must fit the 16 bits of LOWORD, and
// as the result that ends the dialog.
const int kNewButton = 0x4321;
bool hookSawButtons = false;

UINT_PTR CALLBACK AddNewButton(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        RECT ok, cancel;
        // The dialog's own controls must already exist when the hook hears WM_INITDIALOG, since
        // the new button takes its place and size from them. If either is missing nothing is
        // added, and the test reports it.
        hookSawButtons = GetDlgItem(dlg, IDOK) && GetDlgItem(dlg, IDCANCEL);
        if (!hookSawButtons)
            return 0;
        GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
        GetWindowRect(GetDlgItem(dlg, IDCANCEL), &cancel);
        // One step further down in the column: with OK at 100 and Cancel at 120 the new button
        // goes to 140. The sums are done in screen coordinates, but a child window is placed in
        // its parent's client area, so the point is converted.
        POINT at{cancel.left, cancel.top + (cancel.top - ok.top)};
        ScreenToClient(dlg, &at);
        // For a child window the menu argument carries the control id, hence the casts.
        CreateWindowExA(0, "BUTTON", "New", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, at.x, at.y,
            cancel.right - cancel.left, cancel.bottom - cancel.top, dlg, (HMENU)(INT_PTR)kNewButton,
            nullptr, nullptr);
        return 1;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == kNewButton) {
        // Ending with a result other than IDOK makes the open call answer FALSE, with no extended
        // error and the caller's buffer untouched.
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
    // The flag is global and would keep its value from an earlier run of this test, for example
    // when tests are repeated.
    hookSawButtons = false;
    strcpy(file, "untouched");
    Person person("Open", [&](HWND dlg, Person& p) {
        // There is no wait here: the hook makes the button during WM_INITDIALOG, so it has to be
        // there by the time the person acts.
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

// OFN_CREATEPROMPT: a name that does not exist asks whether to create it; No keeps the dialog.
TEST_F(FileDialogs, CreatePromptAsksBeforeTakingANewName)
{
    OPENFILENAMEA ofn = Ofn(OFN_CREATEPROMPT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // No answers the prompt in the first dialog. Yes stays in line for the second, because
    // alpha.map exists and asks nothing in between.
    TestScriptMessageBox(IDNO);
    TestScriptMessageBox(IDYES);
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        p.Enter(
            "fresh.map", [] { return TestMessageBoxLog().size() == 1; }, "no prompt");
        p.Enter(
            "alpha.map", [] { return true; }, ""); // exists: no question
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_STREQ(file, (root + "/alpha.map").c_str());
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(
        log[0].text, root + "/fresh.map\nThis file does not exist.\nDo you want to create it?");
    EXPECT_EQ(log[0].type & 0xF, (UINT)MB_YESNO);
    // Yes takes the new name.
    TestClearMessageBoxLog();
    Person again("Open", [&](HWND, Person& p) {
        p.Enter(
            "fresh.map", [] { return true; }, "");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    again.Join();
    EXPECT_STREQ(file, (root + "/fresh.map").c_str());
    EXPECT_EQ(TestMessageBoxLog().size(), 1u);
}

namespace {

enum {
    kNewLibrary = 1500
};

// What the explorer-style hook saw, from the dialog's thread.
struct ExplorerSeen {
    // Set by the hook and read by the person's lambda while the dialog is still open, hence
    // atomic. The tests read the plain members after the call has returned.
    std::atomic<HWND> child{nullptr};
    HWND parentAtInit = nullptr;
    LPARAM initParam = 0;
    std::vector<UINT> codes;
    std::vector<std::string> specs, paths, folders;
    int refusals = 1; // CDN_FILEOK refused this many times
    bool newPressed = false;
    // The object is global and shared by the explorer tests, so each calls this before its dialog
    // opens. Setting refusals back to 1 makes the next dialog refuse its first file.
    void Reset()
    {
        child = nullptr;
        parentAtInit = nullptr;
        initParam = 0;
        codes.clear();
        specs.clear();
        paths.clear();
        folders.clear();
        refusals = 1;
        newPressed = false;
    }
} explorerSeen;

// The CDM_ messages go to the file dialog, which is the parent of the hook's window. The answer
// must be the length with its zero, 10 for "alpha.map"; any other value comes back as "<n>", so a
// wrong length fails the test's comparison and shows the number.
std::string Ask(HWND child, UINT msg)
{
    char buf[512] = "";
    LRESULT n = SendMessageA(GetParent(child), msg, sizeof buf, (LPARAM)buf);
    return n > 0 && (size_t)n == strlen(buf) + 1 ? std::string(buf) : "<" + std::to_string(n) + ">";
}

UINT_PTR CALLBACK ExplorerHook(HWND child, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ExplorerSeen& s = explorerSeen;
    switch (msg) {
    case WM_INITDIALOG:
        s.child = child;
        s.parentAtInit = GetParent(child);
        s.initParam = lParam;
        return TRUE;
    case WM_NOTIFY: {
        auto* n = (OFNOTIFYA*)lParam;
        s.codes.push_back(n->hdr.code);
        // A notification must come from the file dialog itself. A wrong sender adds a code that is
        // not in the expected list, so the comparison of codes fails.
        if (n->hdr.hwndFrom != GetParent(child))
            s.codes.push_back(0xBAD);
        if (n->hdr.code == CDN_SELCHANGE) {
            s.specs.push_back(Ask(child, CDM_GETSPEC));
            s.paths.push_back(Ask(child, CDM_GETFILEPATH));
        }
        if (n->hdr.code == CDN_FOLDERCHANGE)
            s.folders.push_back(Ask(child, CDM_GETFOLDERPATH));
        if (n->hdr.code == CDN_FILEOK) {
            s.paths.push_back(Ask(child, CDM_GETFILEPATH));
            if (s.refusals > 0) {
                s.refusals--;
                // A dialog procedure returns only whether it handled a message; the answer itself
                // goes through DWL_MSGRESULT. Both the nonzero result and TRUE are needed to keep
                // the dialog open.
                SetWindowLongA(child, DWL_MSGRESULT, 1);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kNewLibrary) {
            s.newPressed = true;
            // The hook's window is only a panel inside the file dialog, so it is the parent that
            // has to be ended.
            EndDialog(GetParent(child), IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The child template: one button, as a library dialog adds it.
TemplateBuilder NewLibraryTemplate()
{
    // WS_CHILD and DS_CONTROL let this dialog live inside another one. The size is in dialog
    // units, and the button below fits in it: 6 + 60 is under 200, and 4 + 14 is under 24.
    TemplateBuilder t(
        WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT | WS_CLIPSIBLINGS, 0, 0, 200, 24, "");
    t.Item(0x80, "New Library", kNewLibrary, BS_PUSHBUTTON | WS_TABSTOP, 6, 4, 60, 14);
    return t;
}

} // namespace

// OFN_EXPLORER with a template handle: the template becomes a child dialog below the standard
// controls, run by the hook, which hears WM_INITDIALOG, then CDN_* notifications, and reads
// the dialog with CDM_*; CDN_FILEOK may refuse.
TEST_F(FileDialogs, ExplorerTemplateRunsTheHookInAChildDialog)
{
    explorerSeen.Reset();
    TemplateBuilder t = NewLibraryTemplate();
    // For GMEM_FIXED memory the handle is the pointer itself. The block has to stay until the call
    // returns, so it is freed at the end of the test.
    HGLOBAL mem = GlobalAlloc(GMEM_FIXED, t.Bytes().size());
    memcpy(GlobalLock(mem), t.Bytes().data(), t.Bytes().size());
    GlobalUnlock(mem);
    OPENFILENAMEA ofn = Ofn(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE
        | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // With OFN_ENABLETEMPLATEHANDLE this member carries the template's memory instead of a module.
    ofn.hInstance = (HINSTANCE)mem;
    ofn.lpfnHook = ExplorerHook;
    RECT childRect{}, dialogClient{}, okRect{};
    Person person("Open", [&](HWND dlg, Person& p) {
        WaitFor([&] { return Count(dlg, kFiles) == 2; });
        HWND child = explorerSeen.child;
        GetWindowRect(child, &childRect);
        GetClientRect(dlg, &dialogClient);
        // A null source window means screen coordinates, and a RECT is passed as its two corner
        // points. Both rectangles end up in the dialog's client area, where they can be compared.
        MapWindowPoints(nullptr, dlg, (POINT*)&childRect, 2);
        GetWindowRect(GetDlgItem(dlg, IDOK), &okRect);
        MapWindowPoints(nullptr, dlg, (POINT*)&okRect, 2);
        ClickItem(dlg, kFiles, 0); // alpha.map
        WaitFor([&] { return Text(dlg, kName) == "alpha.map"; });
        TestKeyPress(VK_RETURN); // refused by the hook
        p.Enter(
            "sub", [&] { return Text(dlg, kPath) == root + "/sub"; }, "sub did not open");
        p.Enter(
            "gamma.map", [] { return true; }, "");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_STREQ(file, (root + "/sub/gamma.map").c_str());
    const ExplorerSeen& s = explorerSeen;
    EXPECT_EQ(s.initParam, (LPARAM)&ofn);
    EXPECT_NE(s.parentAtInit, nullptr);
    // The child sits below the standard controls, across the dialog's width, wholly inside.
    EXPECT_GT(childRect.top, okRect.bottom);
    EXPECT_EQ(childRect.left, 0);
    EXPECT_EQ(childRect.bottom, dialogClient.bottom);
    // In order: the first folder is shown, the dialog is ready, alpha.map is clicked, Return is
    // refused, sub opens, and gamma.map is accepted. Typed names cause no CDN_SELCHANGE, so there
    // is one spec but three paths: one from the click and two from CDN_FILEOK.
    std::vector<UINT> want{
        CDN_FOLDERCHANGE, CDN_INITDONE, CDN_SELCHANGE, CDN_FILEOK, CDN_FOLDERCHANGE, CDN_FILEOK};
    EXPECT_EQ(s.codes, want);
    ASSERT_EQ(s.specs.size(), 1u);
    EXPECT_EQ(s.specs[0], "alpha.map");
    ASSERT_EQ(s.paths.size(), 3u);
    EXPECT_EQ(s.paths[0], root + "/alpha.map");
    EXPECT_EQ(s.paths[1], root + "/alpha.map");
    EXPECT_EQ(s.paths[2], root + "/sub/gamma.map");
    EXPECT_EQ(s.folders, (std::vector<std::string>{root, root + "/sub"}));
    GlobalFree(mem);
}

// The child's own button ends the dialog through its hook: nothing chosen, no error.
TEST_F(FileDialogs, ExplorerTemplateButtonEndsTheDialog)
{
    explorerSeen.Reset();
    TemplateBuilder t = NewLibraryTemplate();
    OPENFILENAMEA ofn
        = Ofn(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_FILEMUSTEXIST);
    ofn.hInstance = (HINSTANCE)t.Bytes().data(); // a resource's bytes serve as its handle too
    ofn.lpfnHook = ExplorerHook;
    strcpy(file, "untouched");
    Person person("Open", [&](HWND, Person& p) {
        HWND child = explorerSeen.child;
        if (!child || !GetDlgItem(child, kNewLibrary))
            p.Fail("no New Library button");
        else
            ClickControl(child, kNewLibrary);
    });
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    person.Join();
    EXPECT_EQ(person.failure, "");
    EXPECT_TRUE(explorerSeen.newPressed);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "untouched");
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);

    // Templates that cannot be had fail before anything shows.
    struct Case {
        DWORD flags;
        HINSTANCE instance;
        LPCSTR name;
        // The code CommDlgExtendedError must give. The last case has a usable template but no
        // OFN_EXPLORER, so it fails with CDERR_INITIALIZATION and not CDERR_NOTEMPLATE.
        DWORD error;
    } cases[] = {
        {OFN_EXPLORER | OFN_ENABLETEMPLATE, nullptr, "NO_SUCH_TEMPLATE", CDERR_FINDRESFAILURE},
        {OFN_EXPLORER | OFN_ENABLETEMPLATE, nullptr, nullptr, CDERR_NOTEMPLATE},
        {OFN_EXPLORER | OFN_ENABLETEMPLATEHANDLE, nullptr, nullptr, CDERR_NOTEMPLATE},
        {OFN_ENABLETEMPLATEHANDLE, (HINSTANCE)t.Bytes().data(), nullptr, CDERR_INITIALIZATION},
    };
    // No person is set up for these calls: each has to fail by itself, and a dialog that opened
    // would have nobody to close it.
    for (const Case& k : cases) {
        OPENFILENAMEA bad = Ofn(k.flags);
        bad.hInstance = k.instance;
        bad.lpTemplateName = k.name;
        EXPECT_FALSE(GetOpenFileNameA(&bad));
        EXPECT_EQ(CommDlgExtendedError(), k.error) << std::hex << k.flags;
    }
}

// Programs on this system have no extension: a filter for Windows programs also lists the files
// that may be executed (so a first run can pick the game's program), and only for such a filter.
TEST_F(FileDialogs, ProgramFiltersAlsoShowExecutableFiles)
{
    std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0755);
    // Name and mode are chosen to cross: hexen2 is executable without an extension, h2.EXE has the
    // extension but no execute bit, and run.sh may be run by its owner only.
    struct File {
        const char* name;
        mode_t mode;
    } files[] = {{"hexen2", 0755}, {"h2.EXE", 0644}, {"run.sh", 0700}, {"data.pak", 0644},
        {"notes.txt", 0644}};
    for (const File& f : files) {
        std::string path = bin + "/" + f.name;
        std::ofstream(path) << "x";
        // A file made by a stream gets no execute bits, so the mode has to be set afterwards.
        chmod(path.c_str(), f.mode);
    }
    // Folders carry execute bits too; this one must show up among the folders and not as a
    // program.
    mkdir((bin + "/tools").c_str(), 0755);
    struct Case {
        const char* filter; // label, pattern, end
        // Counts the inner zeros and the literal's own terminator: for the first filter 16 + 1 + 5
        // + 1 + 1 = 24.
        size_t length;
        // In the order the list shows them, sorted without regard to case. With *.com;*.bat,
        // h2.EXE drops out: it matches neither pattern and is not executable.
        std::vector<std::string> listed;
    } cases[] = {
        {"Programs (*.exe)\0*.exe\0", 24, {"h2.EXE", "hexen2", "run.sh"}},
        {"Programs\0*.com;*.bat\0", 22, {"hexen2", "run.sh"}},
        {"Text (*.txt)\0*.txt\0", 20, {"notes.txt"}},
        {"All (*.*)\0*.*\0", 15, {"data.pak", "h2.EXE", "hexen2", "notes.txt", "run.sh"}},
    };
    for (const Case& c : cases) {
        // Built with a length, since a plain conversion would stop at the zero after the label.
        // The string has to outlive the call, which gets just a pointer to it.
        std::string filter(c.filter, c.length);
        filter += '\0';
        OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST);
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrInitialDir = bin.c_str();
        std::vector<std::string> listed;
        int folders = -1;
        Person person("Open", [&](HWND dlg, Person&) {
            folders = Count(dlg, kFileFolders);
            HWND lb = GetDlgItem(dlg, kFiles);
            for (int i = 0; i < Count(dlg, kFiles); i++) {
                char buf[256] = "";
                // LB_GETTEXT takes no buffer size, so the buffer must be larger than the longest
                // name; those made above are far shorter than 256.
                SendMessageA(lb, LB_GETTEXT, i, (LPARAM)buf);
                listed.push_back(buf);
            }
            TestKeyPress(VK_ESCAPE);
        });
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
        person.Join();
        EXPECT_EQ(person.failure, "") << filter;
        EXPECT_EQ(listed, c.listed) << filter;
        EXPECT_EQ(folders, 2) << filter << ": \"..\" and tools, never as files";
    }
}

// Where a dialog starts: the caller's folder, else the folder of the caller's file name, else
// the folder the last dialog ended in (kept in the registry store, so across runs too), else
// the home folder; never the working folder the program was started in.
TEST_F(FileDialogs, DialogsStartInTheGivenTheLastOrTheHomeFolder)
{
    std::string home = root + "/home";
    mkdir(home.c_str(), 0755);
    // The home and the working folder are the test's own until it ends, however it ends.
    struct Restore {
        // The members are initialised in this order, and before the test changes anything. oldHome
        // is a copy because setenv may make the pointer from getenv invalid.
        bool hadHome = getenv("HOME") != nullptr;
        std::string oldHome = hadHome ? getenv("HOME") : "";
        char oldCwd[4096] = "";
        bool haveCwd = getcwd(oldCwd, sizeof oldCwd) != nullptr;
        // Runs also when an ASSERT leaves the test early, and before TearDown deletes the tree, so
        // the process does not stay in a removed folder.
        ~Restore()
        {
            if (haveCwd && chdir(oldCwd) != 0)
                ADD_FAILURE() << "the working folder was not restored";
            if (hadHome)
                setenv("HOME", oldHome.c_str(), 1);
            else
                unsetenv("HOME");
        }
    } restore;
    ASSERT_TRUE(restore.haveCwd);
    setenv("HOME", home.c_str(), 1);
    // No case expects Zeta, so a dialog that wrongly starts in the working folder shows up as a
    // wrong path.
    ASSERT_EQ(chdir((root + "/Zeta").c_str()), 0);
    const char* key = "Software\\Kelbor\\Common Dialogs";
    // Each program's boxes remember a folder per type of file: this test's map boxes here.
    char exe[4096] = "";
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    const std::string program = std::filesystem::path(exe).filename().string();
    // The value's name must be built just as the dialogs build it, from the program's file name
    // and the type, or the test would set up one value while the dialog reads another.
    const std::string mapValue = "Last Folder (" + program + ", map)";
    // An empty folder deletes the value, which stands for nothing remembered. The stored size
    // includes the closing zero, as REG_SZ data should.
    auto rememberAs = [&](const std::string& value, const std::string& folder) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                      nullptr),
            ERROR_SUCCESS);
        if (folder.empty())
            RegDeleteValueA(k, value.c_str());
        else
            RegSetValueExA(k, value.c_str(), 0, REG_SZ, (const BYTE*)folder.c_str(),
                (DWORD)folder.size() + 1);
        RegCloseKey(k);
    };
    auto remember = [&](const std::string& folder) { rememberAs(mapValue, folder); };
    // Opens one dialog and returns the folder on its path line, read before any input. With a name
    // in choose the dialog must succeed; with null it is cancelled by Escape and must answer
    // FALSE.
    auto shownFolder = [&](const char* initial, const std::string& name, bool save,
                           const char* choose, const char* defExt = nullptr) {
        OPENFILENAMEA ofn = Ofn(save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        ofn.lpstrInitialDir = initial;
        ofn.lpstrDefExt = defExt;
        snprintf(file, sizeof file, "%s", name.c_str());
        std::string shown;
        Person person(save ? "Save As" : "Open", [&](HWND dlg, Person& p) {
            shown = Text(dlg, kPath);
            if (choose)
                p.Enter(choose, [] { return true; }, "");
            else
                TestKeyPress(VK_ESCAPE);
        });
        BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        person.Join();
        EXPECT_EQ(person.failure, "");
        EXPECT_EQ(chosen != FALSE, choose != nullptr) << shown;
        return shown;
    };
    struct Case {
        const char* what;
        const char* initial;
        std::string file;
        // The value put in the store before the case runs. The first two cases set it to root
        // while expecting sub, so they show that the caller's wishes go before memory.
        std::string remembered;
        bool save;
        std::string starts;
    } cases[] = {
        {"the caller's folder", "sub", "", root, false, root + "/sub"},
        {"the folder of the caller's file", nullptr, root + "/sub/gamma.map", root, true,
            root + "/sub"},
        {"the last folder", nullptr, "", root + "/sub", true, root + "/sub"},
        {"a bare name, the last folder", nullptr, "level.map", root + "/sub", true, root + "/sub"},
        {"nothing remembered", nullptr, "", "", false, home},
        {"a remembered folder that is gone", nullptr, "", root + "/gone", false, home},
    };
    for (const Case& c : cases) {
        remember(c.remembered);
        // A relative folder from the caller is taken from the working folder.
        ASSERT_EQ(chdir(c.initial ? root.c_str() : (root + "/Zeta").c_str()), 0);
        // The dialog is cancelled here, since these cases ask only where it starts.
        EXPECT_EQ(shownFolder(c.initial, c.file, c.save, nullptr), c.starts) << c.what;
    }
    // What another program ended in is not where a map box starts.
    remember("");
    rememberAs("Last Folder (pakbench, map)", root + "/sub");
    EXPECT_EQ(shownFolder(nullptr, "", false, nullptr), home);
    rememberAs("Last Folder (pakbench, map)", "");
    // Choosing a file remembers its folder for the next dialog of its type, and in the store; a
    // box for another type starts where boxes of that type did.
    remember("");
    // Clears what an earlier run may have stored for this type, so that the amz box below has
    // nothing of its own to start from.
    rememberAs("Last Folder (" + program + ", amz)", "");
    // Choosing gamma.map is the step that stores sub; the next lines depend on it and must follow
    // it.
    EXPECT_EQ(shownFolder((root + "/sub").c_str(), "", false, "gamma.map"), root + "/sub");
    // The filter is still *.map, so the type comes from the default extension. With no folder
    // known for amz the box starts at home, although the map folder was stored just before.
    EXPECT_EQ(shownFolder(nullptr, "", true, nullptr, "amz"), home);
    EXPECT_EQ(shownFolder(nullptr, "", false, nullptr), root + "/sub");
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k), ERROR_SUCCESS);
    char stored[512] = "";
    // Goes in as the size of the buffer in bytes and comes back as the size of the data.
    DWORD size = sizeof stored;
    EXPECT_EQ(RegQueryValueExA(k, mapValue.c_str(), nullptr, nullptr, (BYTE*)stored, &size),
        ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(std::string(stored), root + "/sub");
    // The store outlives the test but the folder does not: TearDown deletes it, so the value is
    // removed too.
    remember("");
}
