// The program object itself on the headless desktop with a small game tree: its frame, tree
// and list, driven by input and checked on disk and in the settings file.
#include "PakbenchFixture.h"
#include "LocalTime.h"
#include "formats/Mip.h"
#include "formats/GameFolder.h"
#include "workstation/formats/PakFile.h"

#include <gmock/gmock.h>
#include "support/SoundFiles.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"
#include "win32/testing.h"
#include "win32/testing_media.h"
#include "workstation/app/MainFrame.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"
#include "workstation/views/FileListing.h"

// The win32 tests' golden helper, pointed at this folder's pictures.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

class PakbenchWindowTest : public PakbenchProgramTest {
protected:
    // The frame with its commands' states brought up to date and everything painted again.
    void PaintTheFrameAfresh(TestImage* shot)
    {
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE);
        RedrawWindow(
            frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, shot));
    }
    // The frame as it stands matches it painted again whole: nothing was left stale.
    void ExpectPaintedAsWhole(const char* when)
    {
        TestImage painted;
        ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, &painted));
        RedrawWindow(
            frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        TestImage whole;
        ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, &whole));
        ASSERT_EQ(painted.width, whole.width);
        ASSERT_EQ(painted.height, whole.height);
        int diffs = 0;
        for (size_t i = 0; i < painted.pixels.size(); i++)
            diffs += painted.pixels[i] != whole.pixels[i];
        EXPECT_EQ(diffs, 0) << "pixels left stale " << when;
    }
    // A first start: the About box it shows is answered from another thread once it is up.
    // True when it was.
    bool StartAnsweringTheAboutBox()
    {
        std::atomic<bool> closed{false};
        std::thread closer([&] {
            testwait::WaitUntil(
                [&] {
                    if (HWND about = FindWindowA(nullptr, "About Pakbench")) {
                        PostMessageA(about, WM_COMMAND, IDOK, 0);
                        closed = true;
                    }
                    return closed.load();
                },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        });
        Start();
        closer.join();
        return closed;
    }
    // The reviewed pictures' window: its placement, name order and id1/maps opened.
    void StartAtTheReviewedMapsFolder()
    {
        WriteSettings("[WinPosition]\nWinX=10\nWinY=10\nWinCx=640\nWinCy=400\nTreeWidth=170\n");
        SetProfile("Misc", "SortType", "0");
        Start();
        HTREEITEM id1 = ListId1Maps();
        ASSERT_NE(id1, nullptr);
    }
};

TEST_F(PakbenchWindowTest, AFileWrittenIntoTheListShowsItsDateAndNoTypeWithoutAnExtension)
{
    StartAtTheReviewedMapsFolder();
    WriteBytes("quake/id1/maps/NOTES", "n");
    WriteBytes("quake/id1/maps/fresh.wad", "w");
    struct stat st {};
    ASSERT_EQ(stat(Path("quake/id1/maps/NOTES").c_str(), &st), 0);
    list->CheckForFile(Path("quake/id1/maps/NOTES"));
    list->CheckForFile(Path("quake/id1/maps/fresh.wad"));
    int notes = ListRow("Notes"), wad = ListRow("fresh.wad");
    ASSERT_NE(notes, -1);
    ASSERT_NE(wad, -1);
    EXPECT_EQ(list->CellText(notes, 2), "");
    EXPECT_EQ(list->CellText(notes, 1), "1KB");
    EXPECT_EQ(list->CellText(notes, 3), FormatDate(st.st_mtime, list->m_settings.m_DateUK));
    EXPECT_NE(list->CellText(notes, 3), "");
    EXPECT_EQ(list->CellText(wad, 2), list->m_settings.FindType("wad")->File_Type);
    EXPECT_NE(list->CellText(wad, 3), "");
}

TEST_F(PakbenchWindowTest, FirstPlacementUsesTheDefaults)
{
    WriteSettings();
    Start();
    CRect r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(20, 20, 520, 370));
    int width = 0, min = 0;
    frame->m_wndSplitter.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(list->GetColumnWidth(0), 140);
    EXPECT_EQ(list->GetColumnWidth(3), 110);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

TEST_F(PakbenchWindowTest, PlacementAndWidthsAreRestoredAndSaved)
{
    WriteSettings("[WinPosition]\nWinX=40\nWinY=30\nWinCx=600\nWinCy=420\nTreeWidth=210\n"
                  "ListWidth=380\nNameColumn=170\nSizeColumn=0\n");
    Start();
    CRect r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(40, 30, 640, 450));
    int width = 0, min = 0;
    frame->m_wndSplitter.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 210);
    EXPECT_EQ(list->GetColumnWidth(0), 170);
    EXPECT_EQ(list->GetColumnWidth(1), 60); // a width below 1 takes the default

    // Moved, resized, a column widened, then maximised: the restored rectangle is what stays.
    frame->MoveWindow(50, 60, 700, 500);
    list->SetColumnWidth(2, 133);
    frame->ShowWindow(SW_MAXIMIZE);
    Pump();
    Close();
    EXPECT_EQ(Profile("WinPosition", "WinX"), "50");
    EXPECT_EQ(Profile("WinPosition", "WinY"), "60");
    EXPECT_EQ(Profile("WinPosition", "WinCx"), "700");
    EXPECT_EQ(Profile("WinPosition", "WinCy"), "500");
    EXPECT_EQ(Profile("WinPosition", "TypeColumn"), "133");
    EXPECT_EQ(Profile("WinPosition", "NameColumn"), "170");
    EXPECT_FALSE(Profile("WinPosition", "TreeWidth").empty());
    EXPECT_EQ(Profile("Misc", "ThingData"), "1.3");
    EXPECT_EQ(Profile("BaseDirs", "0"), game);
    EXPECT_EQ(Profile("ProjectsDir", "0"), game + "id1/");
}

TEST_F(PakbenchWindowTest, APlacementOffTheScreenKeepsTheDefaultOnThatAxisOnly)
{
    // The bottom edge lies on the screen's bottom (768): the height and top are the defaults.
    WriteSettings("[WinPosition]\nWinX=30\nWinY=568\nWinCx=300\nWinCy=200\n");
    Start();
    CRect r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(30, 20, 330, 370));
}

TEST_F(PakbenchWindowTest, TreeShowsItsFoldersAndExpandsDirectoriesFromTheDisk)
{
    fs::create_directories(Path("quake/id1/.hidden"));
    fs::create_directory_symlink(Path("quake/id1/progs"), Path("quake/id1/linked"));
    WriteSettings();
    Start();
    EXPECT_EQ(Labels(tree->GetRootItem()),
        (std::vector<std::string>{"Configurations", "Projects", "quake", "Options"}));
    EXPECT_EQ(Labels(tree->GetProjectsItem()), (std::vector<std::string>{"id1"}));
    HTREEITEM id1 = SelectId1();
    ASSERT_NE(id1, nullptr);
    // Nothing below id1 is loaded until it opens; then only its plain directories show.
    EXPECT_TRUE(Labels(id1).empty());
    Keys(0, VK_RETURN);
    EXPECT_EQ(Labels(id1), (std::vector<std::string>{"maps", "progs"}));
    EXPECT_TRUE(tree->IsExpanded(id1));
    HTREEITEM progs = tree->FindChild(id1, "progs");
    ClickTree(progs);
    Keys(0, VK_RETURN);
    EXPECT_EQ(Labels(progs), (std::vector<std::string>{"sub"}));
    // Hide: the directory leaves the tree and the hidden list keeps its path.
    ClickTree(tree->FindChild(progs, "sub"));
    frame->SendMessage(WM_COMMAND, ID_PAK_HIDE);
    Pump();
    EXPECT_TRUE(Labels(progs).empty());
    EXPECT_EQ(
        tree->m_DirExceptions, (std::vector<std::string>{LowerText(game + "id1/progs/sub/")}));
    EXPECT_TRUE(fs::exists(Path("quake/id1/progs/sub")));
    Close();
    EXPECT_EQ(Profile("DirExceptions", "0"), LowerText(game + "id1/progs/sub/"));
}

TEST_F(PakbenchWindowTest, ListShowsKnownFilesAndSortsOnEachColumn)
{
    // Sizes 3000, 10 and 0 bytes, written in that order a minute apart.
    WriteBytes("quake/id1/maps/big.wad", std::string(3000, 'x'));
    WriteBytes("quake/id1/maps/SMALL.PCX", std::string(10, 'y'));
    WriteBytes("quake/id1/maps/readme.txt", "");
    WriteBytes("quake/id1/maps/notes.zzz", "unknown type");
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(Path("quake/id1/maps/big.wad"), now - std::chrono::minutes(3));
    fs::last_write_time(Path("quake/id1/maps/SMALL.PCX"), now - std::chrono::minutes(2));
    fs::last_write_time(Path("quake/id1/maps/readme.txt"), now - std::chrono::minutes(1));
    for (int i = 0; i < 12; ++i)
        fs::remove(Path("quake/id1/maps/e" + std::to_string(i) + ".bsp"));
    fs::create_directories(Path("quake/id1/maps/zdir"));
    WriteSettings("[WinPosition]\nWinCx=900\n");
    SetProfile("Misc", "SortType", "0");
    Start();
    HTREEITEM id1 = ListId1Maps();
    ASSERT_NE(id1, nullptr);
    EXPECT_EQ(
        ListNames(), (std::vector<std::string>{"zdir", "big.wad", "readme.txt", "Small.pcx"}));
    EXPECT_EQ(list->CellText(ListRow("big.wad"), 1), "3KB");
    EXPECT_EQ(list->CellText(ListRow("readme.txt"), 1), "0KB");
    EXPECT_EQ(list->CellText(ListRow("zdir"), 2), "Directory");
    EXPECT_EQ(list->CellText(ListRow("zdir"), 1), "");

    ClickList(list->HeaderRect(1));
    EXPECT_EQ(
        ListNames(), (std::vector<std::string>{"zdir", "big.wad", "Small.pcx", "readme.txt"}));
    ClickList(list->HeaderRect(3));
    EXPECT_EQ(
        ListNames(), (std::vector<std::string>{"zdir", "readme.txt", "Small.pcx", "big.wad"}));
    ClickList(list->HeaderRect(0));
    EXPECT_EQ(
        ListNames(), (std::vector<std::string>{"zdir", "big.wad", "readme.txt", "Small.pcx"}));
    ClickList(list->HeaderRect(2));
    int key = list->m_settings.m_SortTypeByExtension ? 4 : 2;
    EXPECT_EQ(list->m_settings.m_SortType, key);
    Close();
    EXPECT_EQ(Profile("Misc", "SortType"), std::to_string(key));
}

TEST_F(PakbenchWindowTest, CopyCutPasteAndDeleteWorkOnTheDisk)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    HTREEITEM maps = tree->FindChild(id1, "maps");
    HTREEITEM progs = tree->FindChild(id1, "progs");
    ClickTree(maps);
    // Copy two files with Ctrl+C into progs with Ctrl+V.
    ClickList(list->RowRect(ListRow("e1.bsp")));
    ClickList(list->RowRect(ListRow("e2.bsp")), true);
    EXPECT_EQ(list->GetSelectedItems().size(), 2u);
    Keys(VK_CONTROL, 'C');
    ClickTree(progs);
    Keys(VK_CONTROL, 'V');
    EXPECT_TRUE(fs::exists(Path("quake/id1/progs/e1.bsp")));
    EXPECT_TRUE(fs::exists(Path("quake/id1/progs/e2.bsp")));
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e1.bsp")));
    EXPECT_NE(ListRow("e1.bsp"), -1); // the paste refreshed the listing

    // Cut one back out of progs into maps: it leaves progs.
    ClickList(list->RowRect(ListRow("e1.bsp")));
    Keys(VK_CONTROL, 'X');
    ClickTree(maps);
    fs::remove(Path("quake/id1/maps/e1.bsp"));
    Keys(VK_CONTROL, 'V');
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e1.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/progs/e1.bsp")));

    // Delete in the list removes the file and its row.
    ClickList(list->RowRect(ListRow("e3.bsp")));
    list->SetFocus();
    Keys(0, VK_DELETE);
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/e3.bsp")));
    EXPECT_EQ(ListRow("e3.bsp"), -1);

    // Delete on a tree sub-directory takes the whole directory without a question.
    ClickTree(progs);
    tree->SetFocus();
    Keys(0, VK_DELETE);
    EXPECT_FALSE(fs::exists(Path("quake/id1/progs")));
    EXPECT_EQ(tree->FindChild(id1, "progs"), nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Del never destroys: a file deleted in the list, and the files of a folder deleted in the
// tree, go to the desktop's trash with where they came from.
TEST_F(PakbenchWindowTest, DeleteMovesFilesAndFoldersToTheTrash)
{
    // The desktop's trash in the test's folder until the test ends, however it ends.
    struct Restore {
        bool had = std::getenv("XDG_DATA_HOME") != nullptr;
        std::string old = had ? std::getenv("XDG_DATA_HOME") : "";
        ~Restore()
        {
            if (had)
                setenv("XDG_DATA_HOME", old.c_str(), 1);
            else
                unsetenv("XDG_DATA_HOME");
        }
    } restore;
    setenv("XDG_DATA_HOME", Path("share").c_str(), 1);
    const std::string trash = Path("share/Trash");
    // Each trashed item: where it came from, and its bytes.
    auto trashed = [&] {
        std::map<std::string, std::string> from;
        if (!fs::exists(trash + "/info"))
            return from;
        for (const auto& e : fs::directory_iterator(trash + "/info")) {
            std::ifstream info(e.path());
            std::string line, path;
            while (std::getline(info, line))
                if (line.rfind("Path=", 0) == 0)
                    path = line.substr(5);
            std::string name = e.path().filename().string();
            name.resize(name.size() - std::string(".trashinfo").size());
            std::ifstream kept(trash + "/files/" + name);
            from[path] = std::string((std::istreambuf_iterator<char>(kept)), {});
        }
        return from;
    };
    HTREEITEM id1 = StartAtId1(Id1Step::listMaps);
    ASSERT_NE(id1, nullptr);
    ClickList(list->RowRect(ListRow("e3.bsp")));
    list->SetFocus();
    Keys(0, VK_DELETE);
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/e3.bsp")));
    EXPECT_EQ(ListRow("e3.bsp"), -1);
    EXPECT_EQ(trashed(),
        (std::map<std::string, std::string>{{Path("quake/id1/maps/e3.bsp"), "map 3"}}));

    ClickTree(tree->FindChild(id1, "progs"));
    tree->SetFocus();
    Keys(0, VK_DELETE);
    EXPECT_FALSE(fs::exists(Path("quake/id1/progs")));
    EXPECT_EQ(trashed(),
        (std::map<std::string, std::string>{{Path("quake/id1/maps/e3.bsp"), "map 3"},
            {Path("quake/id1/progs/player.mdl"), "/id1/progs/player.mdl"},
            {Path("quake/id1/progs/sub/s_light.spr"), "/id1/progs/sub/s_light.spr"}}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

TEST_F(PakbenchWindowTest, CreatePackThenOpenIt)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    // In the list of id1: select the maps directory and make a pack of it.
    ClickList(list->RowRect(ListRow("maps")));
    TestClearMessageBoxLog();
    frame->SendMessage(WM_COMMAND, ID_PAK_CREATEPAK);
    Pump();
    // The pack goes into the directory packed, which the message names as the list shows only
    // id1; a double click on maps lists it there.
    EXPECT_THAT(MessageTexts(),
        ::testing::ElementsAre("The pack was written to " + Path("quake/id1/maps/Pak0.pak") + "."));
    EXPECT_EQ(frame->GetActiveView(), (CView*)list);
    ASSERT_TRUE(fs::exists(Path("quake/id1/maps/Pak0.pak")));
    EXPECT_TRUE(IsValidPak(Path("quake/id1/maps/Pak0.pak")));
    POINT p{
        list->RowRect(ListRow("maps")).left + 30, list->RowRect(ListRow("maps")).CenterPoint().y};
    ClientToScreen(list->m_hWnd, &p);
    TestClick(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(tree->Label(tree->GetSelectedItem()), "maps");
    int row = ListRow("Pak0.pak");
    ASSERT_NE(row, -1);
    EXPECT_EQ(list->CellText(row, 2), list->m_settings.FindType("pak")->File_Type);
    // Opening it: its format passes the check and its editor shows it.
    TestClearMessageBoxLog();
    ClickList(list->RowRect(row));
    std::string shown;
    EXPECT_TRUE(EnterOpensEditor(
        "Pack Archive", [&](HWND dialog) { shown = editortest::ItemText(dialog, 1053); }));
    EXPECT_EQ(shown, "Pak0.pak");
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());
}

TEST_F(PakbenchWindowTest, ActivatingAMipOpensItsEditor)
{
    WriteSettings();
    std::vector<uint8_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    std::vector<uint8_t> pal(768, 0x40);
    Bytes record = MakeMipTexture(pixels.data(), 16, 16, pal.data(), "water");
    WriteBytes("quake/id1/water.mip", std::string(record.begin(), record.end()));
    Start();
    ASSERT_NE(SelectId1(), nullptr);
    Keys(0, VK_RETURN);
    int row = ListRow("water.mip");
    ASSERT_NE(row, -1);
    ClickList(list->RowRect(row));
    TestClearMessageBoxLog();
    std::string shown;
    EXPECT_TRUE(EnterOpensEditor("Multum In Parvo Texture",
        [&](HWND dialog) { shown = editortest::ItemText(dialog, 1053); }));
    EXPECT_EQ(shown, "water.mip");
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());
    EXPECT_EQ(ReadBytes("quake/id1/water.mip"), std::string(record.begin(), record.end()));
}

namespace {
// Gives every file under the folder the time the reviewed pictures show: 14 March 1997, 9:05 in
// the evening, local time.
void StampTheReviewedTime(const std::string& folder)
{
    time_t t = testtime::ReviewedTime();
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            struct timespec times[2] = {{t, 0}, {t, 0}};
            utimensat(AT_FDCWD, e.path().c_str(), times, 0);
        }
}
} // namespace

TEST_F(PakbenchWindowTest, MainWindowLooksAsReviewed)
{
    // Fixed times and sizes: 14 March 1997, 9:05 in the evening, local time.
    WriteBytes("quake/id1/maps/start.bsp", std::string(1500 * 1024, 'b'));
    StampTheReviewedTime(Path("quake"));
    ASSERT_NO_FATAL_FAILURE(StartAtTheReviewedMapsFolder());
    ClickList(list->RowRect(ListRow("start.bsp")));
    EXPECT_EQ(list->CellText(ListRow("start.bsp"), 3), "3/14/97 9:05 PM");
    EXPECT_EQ(list->CellText(ListRow("start.bsp"), 1), "1,500KB");
    TestImage shot;
    ASSERT_NO_FATAL_FAILURE(PaintTheFrameAfresh(&shot));
    golden::Compare(shot, "pakbench_main_window.png");
}

namespace {
// Presses Enter in the message box once it shows, from a timer of the thread running its loop.
void CALLBACK AnswerTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowA("KelborMessageBox", nullptr);
    if (!box || !IsWindowVisible(box))
        return; // not up yet: the next tick looks again
    KillTimer(nullptr, id);
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
}
} // namespace

// What a message box covered paints again through the windows' own paint messages once it is
// gone: the picture right after it closes, with nothing forced, is the window as it was.
TEST_F(PakbenchWindowTest, TheWindowLooksAsBeforeRightAfterAMessageBoxCloses)
{
    // Fixed times, as in the reviewed main window.
    StampTheReviewedTime(Path("quake"));
    ASSERT_NO_FATAL_FAILURE(StartAtTheReviewedMapsFolder());
    TestImage before;
    ASSERT_NO_FATAL_FAILURE(PaintTheFrameAfresh(&before));
    // A box of the program's own, centred on the desktop: over the list and the status bar.
    TestInteractiveMessageBoxes(TRUE);
    SetTimer(nullptr, 0, 10, AnswerTheBox);
    EXPECT_EQ(ShowMessage("Couldn't open directory! The folder is gone or unreadable.", "", MB_OK),
        IDOK);
    TestInteractiveMessageBoxes(FALSE);
    EXPECT_EQ(FindWindowA("KelborMessageBox", nullptr), nullptr);
    Pump();
    TestImage after;
    ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, &after));
    golden::Compare(after, "pakbench_after_message_box.png");
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    int diffs = 0;
    for (size_t i = 0; i < after.pixels.size(); i++)
        diffs += after.pixels[i] != before.pixels[i];
    EXPECT_EQ(diffs, 0) << "pixels left unpainted where the box was";
}

TEST_F(PakbenchWindowTest, RenameThroughTheCommandRenamesOnDiskAndRefusesATakenName)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    HTREEITEM progs = tree->FindChild(id1, "progs");
    ClickTree(progs);
    Keys(0, VK_RETURN); // opened: its child is loaded under the old path
    // A slow second click never starts an edit; only the command does.
    ClickTree(progs);
    Pump();
    EXPECT_EQ(tree->m_rename, 1);
    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    EXPECT_EQ(tree->m_rename, 2);
    TestTypeText("Progs2");
    Keys(0, VK_RETURN);
    EXPECT_EQ(tree->m_rename, 1);
    EXPECT_TRUE(fs::is_directory(Path("quake/id1/Progs2")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/progs")));
    EXPECT_EQ(tree->Label(progs), "Progs2");
    EXPECT_EQ(tree->Record(progs)->path, game + "id1/Progs2/");
    // The children were dropped and come back from the new path.
    Keys(0, VK_RETURN);
    HTREEITEM sub = tree->FindChild(progs, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(tree->Record(sub)->path, game + "id1/Progs2/sub/");

    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    TestTypeText("maps");
    Keys(0, VK_RETURN);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"failed to change directory name"});
    EXPECT_TRUE(fs::is_directory(Path("quake/id1/Progs2")));
    EXPECT_EQ(tree->Label(progs), "Progs2");
}

TEST_F(PakbenchWindowTest, VanishedBaseDirectoriesAreReportedDroppedAndStaleKeysBlanked)
{
    WriteSettings();
    SetProfile("BaseDirs", "1", Path("gone/").c_str());
    SetProfile("BaseDirs", "2", Path("quake/id1/").c_str());
    SetProfile("BaseDirs", "3", Path("quake/id1/maps/").c_str());
    Start();
    // Key 0 (the game) loads, key 1 is reported and skipped, 2 and 3 load too.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Invalid Base Directory."});
    EXPECT_EQ(TestMessageBoxLog()[0].caption, Path("gone/"));
    EXPECT_EQ(Labels(tree->GetRootItem()),
        (std::vector<std::string>{
            "Configurations", "Projects", "id1", "maps", "quake", "Options"}));
    // Remove takes a base directory out of the tree but leaves the disk alone.
    ClickTree(tree->FindChild(tree->GetRootItem(), "maps"));
    frame->SendMessage(WM_COMMAND, ID_PAK_HIDE);
    Pump();
    EXPECT_TRUE(fs::is_directory(Path("quake/id1/maps")));
    // Update Views drops a directory deleted behind the program's back.
    fs::remove_all(Path("quake/id1/progs"));
    HTREEITEM id1 = tree->FindChild(tree->GetRootItem(), "id1");
    ClickTree(id1);
    Keys(0, VK_RETURN);
    ASSERT_NE(tree->FindChild(id1, "maps"), nullptr);
    fs::remove_all(Path("quake/id1/maps"));
    Keys(0, VK_F1 + 4); // F5
    EXPECT_EQ(tree->FindChild(id1, "maps"), nullptr);
    Close();
    // In tree order, the stale keys after them blanked.
    EXPECT_EQ(Profile("BaseDirs", "0"), Path("quake/id1/"));
    EXPECT_EQ(Profile("BaseDirs", "1"), game);
    EXPECT_EQ(Profile("BaseDirs", "2"), "");
    EXPECT_EQ(Profile("BaseDirs", "3"), "");
}

// Update Views shows folders made on disk since: under an opened item at once, under an item not
// yet opened when it is opened.
TEST_F(PakbenchWindowTest, UpdateViewsAddsFoldersMadeOnDisk)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    HTREEITEM maps = tree->FindChild(id1, "maps");
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(tree->FindChild(id1, "fresh"), nullptr);
    fs::create_directories(Path("quake/id1/fresh/inner"));
    fs::create_directories(Path("quake/id1/maps/deeper"));
    Keys(0, VK_F1 + 4); // F5
    HTREEITEM fresh = tree->FindChild(id1, "fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Labels(id1), (std::vector<std::string>{"fresh", "maps", "progs"}));
    ClickTree(fresh);
    Keys(0, VK_RETURN);
    EXPECT_NE(tree->FindChild(fresh, "inner"), nullptr);
    ClickTree(maps);
    Keys(0, VK_RETURN);
    EXPECT_NE(tree->FindChild(maps, "deeper"), nullptr);
    // Again: nothing is listed twice.
    Keys(0, VK_F1 + 4);
    EXPECT_EQ(Labels(id1), (std::vector<std::string>{"fresh", "maps", "progs"}));
    EXPECT_EQ(Labels(maps), std::vector<std::string>{"deeper"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

TEST_F(PakbenchWindowTest, SelectingADirectoryThatVanishedDropsItAndSelectsItsParent)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    HTREEITEM maps = tree->FindChild(id1, "maps");
    ASSERT_NE(maps, nullptr);
    fs::remove_all(Path("quake/id1/maps"));
    ClickTree(maps);
    // The message names the folder and says why it could not be opened.
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Couldn't open directory!\n"
            + std::make_error_code(std::errc::no_such_file_or_directory).message() + ".");
    EXPECT_EQ(log[0].caption, Path("quake/id1/maps/"));
    EXPECT_EQ(tree->FindChild(id1, "maps"), nullptr);
    EXPECT_EQ(tree->GetSelectedItem(), id1);
    EXPECT_NE(ListRow("progs"), -1); // the parent is listed
}

TEST_F(PakbenchWindowTest, ListRenameRenamesOnDiskAndEscapeCancels)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    SetProfile("Misc", "SortType", "0");
    Start();
    HTREEITEM id1 = ListId1Maps();
    ASSERT_NE(id1, nullptr);
    ClickList(list->RowRect(ListRow("e5.bsp")));
    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    EXPECT_EQ(list->m_renameState, 2);
    TestTypeText("start.bsp");
    Keys(0, VK_RETURN);
    EXPECT_EQ(list->m_renameState, 1);
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/start.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/e5.bsp")));
    EXPECT_NE(ListRow("start.bsp"), -1);
    EXPECT_EQ(ListRow("e5.bsp"), -1);

    // (Selected without a click: e6 took the row just clicked, and a click there now would be
    // a double click.)
    list->SetSelection({ListRow("e6.bsp")});
    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    TestTypeText("other.bsp");
    Keys(0, VK_ESCAPE);
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e6.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/other.bsp")));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});

    // A name with a separator is refused and nothing moves.
    list->SetSelection({ListRow("e6.bsp")});
    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    TestTypeText("../e6.bsp");
    Keys(0, VK_RETURN);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"failed to change name"});
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e6.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/e6.bsp")));
}

// The list's own input: a shifted click selects a range, F2 opens the label edit, and a
// dragged header divider sets the width that is saved at exit.
TEST_F(PakbenchWindowTest, ListSelectsRenamesAndSizesColumnsThroughTheControl)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    SetProfile("Misc", "SortType", "0");
    Start();
    HTREEITEM id1 = ListId1Maps();
    ASSERT_NE(id1, nullptr);
    ClickList(list->RowRect(ListRow("e1.bsp")));
    TestKeyDown(VK_SHIFT);
    ClickList(list->RowRect(ListRow("e3.bsp")));
    TestKeyUp(VK_SHIFT);
    std::vector<int> range;
    for (int i = ListRow("e1.bsp"); i <= ListRow("e3.bsp"); ++i)
        range.push_back(i);
    EXPECT_EQ(range.size(), 5u); // e1, e10, e11, e2, e3
    EXPECT_EQ(list->GetSelectedItems(), range);
    EXPECT_EQ(list->m_renameState, 0);
    EXPECT_FALSE(list->m_openState);

    ClickList(list->RowRect(ListRow("e4.bsp")));
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{ListRow("e4.bsp")});
    EXPECT_EQ(list->m_renameState, 1);
    Keys(0, VK_F2);
    EXPECT_EQ(list->m_renameState, 2);
    TestTypeText("four.bsp");
    Keys(0, VK_RETURN);
    EXPECT_EQ(list->m_renameState, 1);
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/four.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/e4.bsp")));
    int row = ListRow("four.bsp");
    ASSERT_NE(row, -1);
    EXPECT_EQ(row, ListRow("e9.bsp") + 1); // sorted into place by its new name
    EXPECT_EQ(list->CellText(row, 1), "1KB");

    CRect name = list->HeaderRect(0);
    POINT from{name.right - 1, name.CenterPoint().y}, to{name.right + 39, name.CenterPoint().y};
    ClientToScreen(list->m_hWnd, &from);
    ClientToScreen(list->m_hWnd, &to);
    TestMouseDown(from.x, from.y);
    TestMouseMove(to.x, to.y);
    TestMouseUp(to.x, to.y);
    Pump();
    EXPECT_EQ(list->GetColumnWidth(0), 180);
    Close();
    EXPECT_EQ(Profile("WinPosition", "NameColumn"), "180");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

TEST_F(PakbenchWindowTest, FirstRunAsksForTheGameAndAddsItsId1Project)
{
    WriteBytes("palette.lmp", std::string(768, '\x40'));
    WriteBytes("quake/hexen2", "program");
    TestScriptFileName(Path("quake/hexen2").c_str());
    TestScriptFileName(Path("palette.lmp").c_str());
    const bool closed = StartAnsweringTheAboutBox();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Labels(tree->GetRootItem()),
        (std::vector<std::string>{"Configurations", "Projects", "Options"}));
    EXPECT_EQ(Labels(tree->GetProjectsItem()), (std::vector<std::string>{"id1"}));
    EXPECT_EQ(list->m_settings.m_DefaultPath, game);
    Close();
    EXPECT_EQ(Profile("ProjectsDir", "0"), game + "id1/");
    EXPECT_EQ(Profile("Misc", "ThingData"), "1.3");
}

// A game folder set for the suite (kilnset --set-game-folder) is the game: nothing is asked, the
// palette comes from data1/pak0.pak and Hexen II's data1 is the first project.
TEST_F(PakbenchWindowTest, FirstRunTakesTheSuitesGameFolderWithoutAsking)
{
    const std::string hexen2 = GameWithPackedPalette(Path("hexen2"), std::string(768, '\x21'));
    ASSERT_FALSE(hexen2.empty());
    const StoredGameFolder stored(hexen2);
    ASSERT_TRUE(stored.stored);
    const bool closed = StartAnsweringTheAboutBox();
    EXPECT_TRUE(closed);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{}) << "no setup question, no palette one";
    EXPECT_EQ(Labels(tree->GetProjectsItem()), (std::vector<std::string>{"data1"}));
    EXPECT_EQ(list->m_settings.m_DefaultPath, hexen2 + "/");
    ASSERT_NE(list->m_settings.Palette(), nullptr);
    EXPECT_EQ(list->m_settings.Palette()[5], 0x21);
    Close();
    EXPECT_EQ(Profile("ProjectsDir", "0"), hexen2 + "/data1/");
}

namespace {

// Whether the frame's command route enables the command now (as its menu would show it).
bool Enabled(CMainFrame* frame, UINT id, std::string* text = nullptr)
{
    struct Recorder : CCmdUI {
        std::string text;
        void SetText(LPCSTR t) override { text = t; }
    } ui;
    ui.m_nID = id;
    ui.DoUpdate(frame, TRUE);
    if (text)
        *text = ui.text;
    return ui.m_bEnabled;
}

} // namespace

TEST_F(PakbenchWindowTest, CommandsFollowTheActiveViewAndItsSelection)
{
    HTREEITEM id1 = StartAtId1(Id1Step::select);
    ASSERT_NE(id1, nullptr);
    // The tree is active: the list-only commands have no handler on the route.
    EXPECT_EQ(frame->GetActiveView(), (CView*)tree);
    for (UINT id : {ID_PAK_SELECTALL, ID_PAK_INVERTSELECTION, ID_PAK_RUNCOMMAND, ID_PAK_ASSOCIATE})
        EXPECT_FALSE(Enabled(frame, id)) << id;
    std::string text;
    EXPECT_TRUE(Enabled(frame, ID_PAK_HIDE, &text));
    EXPECT_EQ(text, "&Hide"); // id1 under a base directory is a sub-directory
    EXPECT_TRUE(Enabled(frame, ID_PAK_OPEN, &text));
    EXPECT_EQ(text, "&Open");
    EXPECT_FALSE(Enabled(frame, ID_EDIT_PASTE)); // nothing on the clipboard yet
    ClickTree(tree->GetProjectsItem());
    EXPECT_FALSE(Enabled(frame, ID_PAK_DELETE));
    EXPECT_TRUE(Enabled(frame, ID_PAK_OPEN, &text));
    EXPECT_EQ(text, "&Close");
    // The Projects listing in the list: its Hide item is disabled and keeps its name.
    ClickList(list->RowRect(ListRow("id1")));
    EXPECT_EQ(frame->GetActiveView(), (CView*)list);
    EXPECT_FALSE(Enabled(frame, ID_PAK_HIDE, &text));
    EXPECT_EQ(text, "&Hide");
    ClickTree(tree->FindChild(tree->GetProjectsItem(), "id1"));
    EXPECT_TRUE(Enabled(frame, ID_PAK_HIDE, &text));
    EXPECT_EQ(text, "&Remove");
    EXPECT_FALSE(Enabled(frame, ID_EDIT_CUT));

    // A click in the list makes it the active view; one file selected enables Run and Associate.
    ClickList(list->RowRect(ListRow("gfx.wad")));
    EXPECT_EQ(frame->GetActiveView(), (CView*)list);
    EXPECT_TRUE(Enabled(frame, ID_PAK_RUNCOMMAND));
    EXPECT_TRUE(Enabled(frame, ID_PAK_ASSOCIATE));
    EXPECT_FALSE(Enabled(frame, ID_PAK_CREATEPAK));
    list->SetSelection({ListRow("gfx.wad"), ListRow("pak0.pak")});
    EXPECT_FALSE(Enabled(frame, ID_PAK_OPEN));
    EXPECT_TRUE(Enabled(frame, ID_EDIT_COPY));
}

// What the workstation shows at start-up on an 800 x 600 desktop, as the headless desktop draws
// it: tests/workstation/pakbench_xvfb_check.sh runs the program beside the same settings file on
// SDL under a virtual X display and compares. The folder and the picture go to KELBOR_HOME.
TEST_F(PakbenchWindowTest, StartupFrameForTheXvfbComparison)
{
    std::string home = std::getenv("KELBOR_HOME");
    std::string xv = home + "/pakbench-xvfb";
    fs::remove_all(xv);
    fs::create_directories(xv);
    BuildGameTree(xv, 5);
    ini = xv + "/Pakbench.INI";
    app.m_pszProfileName = ini.c_str();
    game = xv + "/quake/";
    std::ofstream(xv + "/palette.lmp") << std::string(768, '\x40');
    auto write = [&] {
        std::ofstream f(ini);
        f << "[Misc]\nThingData=1.3\nSortType=0\nGammaCorrect=0.5\n[Paths]\nDefaultPath=" << game
          << "\nTempPath=" << xv << "/\nPalette=" << xv << "/palette.lmp"
          << "\n[BaseDirs]\n0=" << game << "\n[ProjectsDir]\n0=" << game << "id1/\n";
        f.close();
        WorkstationSettings types;
        types.Load_DefaultValidFileTypes();
        types.Save_ValidFileTypes();
    };
    write();
    TestResetDesktop(800, 600);
    Start();
    // The bars catch up with their commands' state in the loop's idle time, as in the program.
    app.OnIdle(0);
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    ASSERT_TRUE(TestWritePng(shot, (home + "/pakbench_headless.png").c_str()));
    Close();
    // The program on SDL starts from the same file.
    write();
    std::string text;
    std::ifstream(ini) >> text;
    EXPECT_EQ(text, "[Misc]");
}

// The first start shows the About box before the frame: once it is answered, the frame that
// paints itself through its own messages is the frame drawn whole (the list's column titles
// were lost under the list's own fill when its scroll bar came during its first paint).
TEST_F(PakbenchWindowTest, TheFirstStartPaintsTheWholeFrameAfterTheAboutBox)
{
    WriteBytes("palette.lmp", std::string(768, '\x40'));
    WriteBytes("quake/hexen2", "program");
    TestScriptFileName(Path("quake/hexen2").c_str());
    TestScriptFileName(Path("palette.lmp").c_str());
    const bool closed = StartAnsweringTheAboutBox();
    ASSERT_TRUE(closed);
    app.OnIdle(0);
    Pump();
    ExpectPaintedAsWhole("by the frame's own paint");
}

// Dragging the bar between the tree and the list moves both panes: each paints itself again at
// once, and nothing the frame or the splitter paints afterwards covers them (they were left
// grey until the next click).
TEST_F(PakbenchWindowTest, DraggingTheSplitterBarRepaintsBothPanes)
{
    WriteSettings();
    Start();
    HWND splitter = frame->m_wndSplitter.m_hWnd;
    int width = 0, min = 0;
    frame->m_wndSplitter.GetColumnInfo(0, width, min);
    const int barX = width + 2 * CSplitterWnd::kBorder + 1;
    POINT down{barX, 100}, moved{barX + 60, 100};
    ClientToScreen(splitter, &down);
    ClientToScreen(splitter, &moved);
    TestMouseDown(down.x, down.y);
    Pump();
    TestMouseMove(moved.x, moved.y);
    Pump();
    frame->m_wndSplitter.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 60 + (barX - 2 * CSplitterWnd::kBorder - 1));
    ExpectPaintedAsWhole("while the bar is held");
    TestMouseUp(moved.x, moved.y);
    Pump();
    ExpectPaintedAsWhole("after the bar is let go");
}

// A click on one sound file in the list plays it; a click on another kind of file, or one that
// makes two selected, plays nothing.
TEST_F(PakbenchWindowTest, AClickOnASoundFilePlaysIt)
{
    WriteBytes("quake/id1/BEEP.WAV", soundfiles::Wave(64));
    WriteBytes("quake/id1/readme.txt", "text");
    HTREEITEM id1 = StartAtId1(Id1Step::select);
    ASSERT_NE(id1, nullptr);
    ASSERT_NE(ListRow("Beep.wav"), -1) << ::testing::PrintToString(ListNames()); // display form
    TestClearSoundLog();
    ClickList(list->RowRect(ListRow("readme.txt")));
    EXPECT_TRUE(TestSoundLog().empty());
    ClickList(list->RowRect(ListRow("Beep.wav")));
    std::vector<TestSoundInfo> sounds = TestSoundLog();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(fs::path(sounds[0].source), fs::path(Path("quake/id1/BEEP.WAV")));
    EXPECT_FALSE(sounds[0].isDefault);
    TestClearSoundLog();
    ClickList(list->RowRect(ListRow("readme.txt")), true);
    EXPECT_EQ(list->GetSelectedItems().size(), 2u);
    EXPECT_TRUE(TestSoundLog().empty());
}

// A second click on the label of the one selected row, however long after the first, starts no
// edit: typing then renames nothing. Rename, and F2 that runs it, still edit the label.
TEST_F(PakbenchWindowTest, AClickOnTheSelectedLabelStartsNoEdit)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    SetProfile("Misc", "SortType", "0");
    Start();
    ASSERT_NE(ListId1Maps(), nullptr);
    struct ReleaseClock {
        ~ReleaseClock() { TestReleaseClock(); }
    } release;
    const int row = ListRow("e4.bsp");
    ASSERT_NE(row, -1);
    ClickList(list->RowRect(row));
    TestAdvanceClock(GetDoubleClickTime() + 10); // a second click, not a double click
    ClickList(list->RowRect(row));
    TestAdvanceClock(GetDoubleClickTime() + 10); // when the control would open its edit
    Pump();
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{row});
    EXPECT_EQ(::SendMessageA(list->m_hWnd, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(list->m_renameState, 1);
    TestTypeText("typed.bsp");
    Pump();
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e4.bsp")));
    EXPECT_FALSE(fs::exists(Path("quake/id1/maps/typed.bsp")));

    Keys(0, VK_F2);
    EXPECT_NE(::SendMessageA(list->m_hWnd, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(list->m_renameState, 2);
    Keys(0, VK_ESCAPE);
    EXPECT_EQ(list->m_renameState, 1);
    frame->SendMessage(WM_COMMAND, ID_PAK_RENAME);
    Pump();
    EXPECT_NE(::SendMessageA(list->m_hWnd, LVM_GETEDITCONTROL, 0, 0), 0);
    Keys(0, VK_ESCAPE);
    EXPECT_TRUE(fs::exists(Path("quake/id1/maps/e4.bsp")));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Delete is off in the Configurations and the Options listings, yet the Delete key takes their
// selected items out of the list; nothing is deleted or forgotten, and the listing shown again
// has them all.
TEST_F(PakbenchWindowTest, TheDeleteKeyTakesConfigurationsAndOptionsOutOfTheirListing)
{
    WriteSettings("[ConfigTitles]\n0=B\n1=A\n[ConfigExecs]\n0=/g/b\n1=/g/a\n"
                  "[ConfigCommandLines]\n0=-b\n1=-a\n");
    Start();
    for (const char* listing : {"Configurations", "Options"}) {
        SCOPED_TRACE(listing);
        HTREEITEM item = tree->FindChild(tree->GetRootItem(), listing);
        ASSERT_NE(item, nullptr);
        ClickTree(item);
        const std::vector<std::string> before = ListNames();
        ASSERT_GE(before.size(), 2u);
        EXPECT_FALSE(list->m_deleteState);
        EXPECT_FALSE(Enabled(frame, ID_PAK_DELETE));
        ClickList(list->RowRect(0));
        list->SetFocus();
        Keys(0, VK_DELETE);
        std::vector<std::string> after = before;
        after.erase(after.begin());
        EXPECT_EQ(ListNames(), after);
        ClickTree(tree->GetProjectsItem());
        ClickTree(item);
        EXPECT_EQ(ListNames(), before);
    }
    EXPECT_EQ(list->m_settings.m_Configs.size(), 2u);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Hide/Remove by the listing's hide mode, reached through the command route (its menu item is
// disabled in both listings): in the Options listing it refuses with the program's title and the
// warning icon; in the Projects listing it does nothing. Nothing leaves either listing.
TEST_F(PakbenchWindowTest, HideRemoveFollowsTheListingsHideMode)
{
    HTREEITEM id1 = StartAtId1(Id1Step::select);
    ASSERT_NE(id1, nullptr);
    const size_t hiddenFiles = list->m_settings.m_FileExceptions.size();
    ClickTree(tree->FindChild(tree->GetRootItem(), "Options"));
    ClickList(list->RowRect(0));
    const std::vector<std::string> options = ListNames();
    EXPECT_EQ(list->m_hideMode, 0);
    EXPECT_FALSE(Enabled(frame, ID_PAK_HIDE));
    TestClearMessageBoxLog();
    frame->OnCmdMsg(ID_PAK_HIDE, CN_COMMAND, nullptr, nullptr);
    Pump();
    std::vector<TestMessageBoxEntry> log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "You cannot do that, man!");
    EXPECT_EQ(log[0].caption, AfxGetApp()->m_pszAppName);
    EXPECT_EQ(log[0].type & 0xF0u, UINT(MB_ICONWARNING));
    EXPECT_EQ(ListNames(), options);

    ClickTree(tree->GetProjectsItem());
    ClickList(list->RowRect(ListRow("id1")));
    EXPECT_EQ(list->m_hideMode, 2);
    frame->OnCmdMsg(ID_PAK_HIDE, CN_COMMAND, nullptr, nullptr);
    Pump();
    EXPECT_EQ(TestMessageBoxLog().size(), 1u);
    EXPECT_NE(ListRow("id1"), -1);
    EXPECT_EQ(list->m_settings.m_FileExceptions.size(), hiddenFiles);
}

// The list's menu items follow the listing's states alone, as the command table gives them:
// Hide with hide mode 1, Delete with the delete state, Cut and Copy with the clipboard state,
// whatever is selected; Select All and Invert Selection always, an empty listing too.
TEST_F(PakbenchWindowTest, TheListsItemsFollowTheListingsStates)
{
    HTREEITEM id1 = StartAtId1();
    ASSERT_NE(id1, nullptr);
    struct Case {
        const char* listing;
        bool directory; // the listing's states: hide mode 1, delete, clipboard and new items
    } cases[] = {{"maps", true}, {"Options", false}, {"Configurations", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        HTREEITEM item = std::string(c.listing) == "maps"
            ? tree->FindChild(id1, "maps")
            : tree->FindChild(tree->GetRootItem(), c.listing);
        ASSERT_NE(item, nullptr);
        ClickTree(item);
        frame->SetActiveView(list);
        list->SetSelection({});
        EXPECT_EQ(Enabled(frame, ID_PAK_HIDE), c.directory);
        EXPECT_EQ(Enabled(frame, ID_PAK_DELETE), c.directory);
        EXPECT_EQ(Enabled(frame, ID_EDIT_CUT), c.directory);
        EXPECT_EQ(Enabled(frame, ID_EDIT_COPY), c.directory);
        EXPECT_EQ(Enabled(frame, ID_PAK_NEWDIRECTORY), c.directory);
        EXPECT_TRUE(Enabled(frame, ID_PAK_SELECTALL));
        EXPECT_TRUE(Enabled(frame, ID_PAK_INVERTSELECTION));
        EXPECT_FALSE(Enabled(frame, ID_PAK_RENAME)); // nothing selected
    }
    EXPECT_EQ(list->GetItemCount(), 0); // no configuration yet: an empty listing
}
