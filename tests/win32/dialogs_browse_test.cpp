// The folder browser in its interactive form, driven by input on the headless desktop.
#include "dialog_person.h"
#include "user_recorder.h"
#include "win32/shell.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace person;

namespace {

enum {
    kFolders = 14145,
    kStatus = 14148
};

// Filled by Callback while Browse runs and read only after it has returned. It outlives a single
// test, so SetUp empties it.
std::vector<std::string> changes; // the selections the callback heard of

int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    if (msg == BFFM_INITIALIZED) {
        // TRUE says that data is a path string, not an item list. Selecting the root here is also
        // reported as a change, which is why the first test expects root at the front of changes.
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
        SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, (LPARAM) "Pick one");
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        SHGetPathFromIDListA((LPCITEMIDLIST)lParam, path);
        changes.push_back(path);
    }
    return 0;
}

class FolderBrowser : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        char tmpl[] = "/tmp/kelbor-browse-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Parents come first, since mkdir creates only the last component of a path.
        for (const char* d : {"/Alpha", "/Alpha/Inner", "/beta"})
            mkdir((root + d).c_str(), 0755);
        changes.clear();
        TestInteractiveCommonDialogs(TRUE);
    }
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
        UserTest::TearDown();
    }
    LPITEMIDLIST Browse()
    {
        BROWSEINFOA bi{};
        bi.pszDisplayName = name;
        bi.lpszTitle = "Choose a Directory:";
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
        bi.lpfn = Callback;
        // Callback gets this pointer as data, so root must stay unmodified while the dialog is
        // open.
        bi.lParam = (LPARAM)root.c_str();
        return SHBrowseForFolderA(&bi);
    }
    std::string root;
    char name[MAX_PATH] = "";
};

TEST_F(FolderBrowser, WalksIntoFoldersAndAnswersTheSelection)
{
    int firstCount = -1;
    std::string status;
    // The person must start before Browse, which blocks this thread until the dialog closes. The
    // lambda writes firstCount and status by reference, so they are read only after Join.
    Person p("Browse for Folder", [&](HWND dlg, Person& me) {
        WaitFor([&] { return Count(dlg, kFolders) == 3; }); // "..", Alpha, beta
        firstCount = Count(dlg, kFolders);
        status = Text(dlg, kStatus);
        // Item 0 is "..", so item 1 is Alpha.
        ClickItem(dlg, kFolders, 1);
        TestKeyPress(VK_RETURN); // Enter in the list opens the folder
        // Two items are left inside Alpha, ".." and Inner, so the same index 1 now means Inner.
        if (!WaitFor([&] { return Count(dlg, kFolders) == 2; }))
            me.Fail("Alpha did not open");
        ClickItem(dlg, kFolders, 1);
        WaitFor([&] { return Painted(dlg); });
        ClickControl(dlg, IDOK);
    });
    LPITEMIDLIST list = Browse();
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(firstCount, 3);
    EXPECT_EQ(status, "Pick one");
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(std::string(path), root + "/Alpha/Inner");
    EXPECT_STREQ(name, "Inner");
    CoTaskMemFree(list);
    // Alpha appears once: the click reports it, and opening it with Enter must add no further
    // change.
    std::vector<std::string> want{root, root + "/Alpha", root + "/Alpha/Inner"};
    EXPECT_EQ(changes, want);
}

TEST_F(FolderBrowser, CancelAnswersNothing)
{
    Person p("Browse for Folder", [&](HWND dlg, Person&) {
        WaitFor([&] { return Count(dlg, kFolders) == 3; });
        // Selects beta first, so the test shows that Escape discards an existing selection and
        // leaves name empty.
        ClickItem(dlg, kFolders, 2);
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(Browse(), nullptr);
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_STREQ(name, "");
}

} // namespace
