// The settings dialogs as the running program opens them: from the Options listing, the menu
// and the file list's commands, driven by input; what they store is checked in the settings
// file at exit and, where the program reads it at start-up, after a restart.
#include "ListInput.h"
#include "PakbenchFixture.h"
#include "LocalTime.h"
#include "support/PersonInput.h"
#include "support/WaitUntil.h"
#include "win32/testing_media.h"
#include "formats/Wad2.h"
#include "workstation/formats/Colormap.h"
#include "workstation/formats/WadArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

using Step = std::function<void(HWND dialog)>;

// The lines an outside program has recorded so far (none while its file is missing).
std::vector<std::string> RecordedLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> ListViewRows(HWND dialog, int id) { return listview::Rows(dialog, id); }

// A click on the list view row whose first column shows `first`.
Step ClickListViewRow(int id, std::string first)
{
    return [id, first](HWND d) {
        std::vector<std::string> rows = ListViewRows(d, id);
        auto at = std::find_if(rows.begin(), rows.end(),
            [&](const std::string& row) { return row.rfind(first + " ", 0) == 0; });
        ASSERT_NE(at, rows.end()) << first;
        POINT p;
        ASSERT_TRUE(listview::LabelPoint(d, id, int(at - rows.begin()), &p));
        TestClick(p.x, p.y);
    };
}

// Steps that only queue their input, for the dialog's own loop to take: a button that opens
// another dialog runs that dialog's loop when the click goes through, and the next step runs
// inside it.
Step Click(int id)
{
    return [id](HWND d) { ClickDialogItem(d, id); };
}
Step Key(int vk)
{
    return [vk](HWND) { TestKeyPress(vk); };
}
// Replaces the text of the edit by typing.
Step Type(int id, std::string text)
{
    return [id, text](HWND d) {
        ::SetFocus(::GetDlgItem(d, id));
        ::SendDlgItemMessageA(d, id, EM_SETSEL, 0, -1);
        TestTypeText(text.c_str());
    };
}
// The same in the dialog of that caption (one the dialog under test opened).
Step TypeIn(const char* caption, int id, std::string text)
{
    return [caption, id, text](HWND) {
        HWND inner = FindWindowA(nullptr, caption);
        ASSERT_NE(inner, nullptr) << caption;
        Type(id, text)(inner);
    };
}
Step ClickIn(const char* caption, int id)
{
    return [caption, id](HWND) {
        HWND inner = FindWindowA(nullptr, caption);
        ASSERT_NE(inner, nullptr) << caption;
        ClickDialogItem(inner, id);
    };
}

std::vector<std::string> ListBoxRows(HWND dialog, int id) { return listbox::Rows(dialog, id); }

// A click on the list box row showing `text` (with Control held when `add`).
Step ClickRow(int id, std::string text, bool add = false)
{
    return [id, text, add](HWND d) {
        std::vector<std::string> rows = ListBoxRows(d, id);
        auto at = std::find(rows.begin(), rows.end(), text);
        ASSERT_NE(at, rows.end()) << text;
        listbox::QueueRowClick(d, id, int(at - rows.begin()), add);
    };
}

} // namespace

class PakbenchSettingsTest : public PakbenchProgramTest {
protected:
    std::vector<std::string> ConfigRows()
    {
        ClickTree(tree->GetConfigurationsItem());
        return ListNames();
    }
};

// Valid File Types from the Options listing: a row deleted and a type added through New File
// Type; the list is written at exit and the next start lists by it.
TEST_F(PakbenchSettingsTest, FileTypesOptionEditsTheKnownTypesOfTheProgram)
{
    WriteSettings();
    WriteBytes("quake/id1/notes.xyz", "some notes");
    Start();
    std::vector<std::string> shown;
    EXPECT_TRUE(InOption("File Types", "Valid File Types",
        {[&](HWND d) { shown = ListViewRows(d, 1088); }, ClickListViewRow(1088, "bsp"), Click(1019),
            Click(1090), TypeIn("New File Type", 1094, "XYZ"),
            TypeIn("New File Type", 1095, "Notes Of Mine"), ClickIn("New File Type", 1051),
            Click(IDOK)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(shown.size(), 32u);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.size(), 32u);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.back().File_Extension, "xyz");
    Close();
    EXPECT_EQ(Profile("ValidFileTypeExtensions", "2"), "cfg") << "bsp, the third, is gone";
    EXPECT_EQ(Profile("ValidFileTypeExtensions", "31"), "xyz");
    EXPECT_EQ(Profile("ValidFileTypeNames", "31"), "Notes Of Mine");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});

    Start();
    HTREEITEM id1 = SelectId1();
    ASSERT_NE(id1, nullptr);
    EXPECT_NE(ListRow("notes.xyz"), -1);
    EXPECT_EQ(list->CellText(ListRow("notes.xyz"), 2), "Notes Of Mine");
    Keys(0, VK_RETURN);
    ClickTree(tree->FindChild(id1, "maps"));
    EXPECT_EQ(list->GetItemCount(), 0) << "maps holds only .bsp files";
}

// A step that pumps a click which opens another dialog runs that dialog inside itself, where no
// later step can answer it: the script cancels it after a while and the test fails, where it
// used to wait for ever.
TEST_F(PakbenchSettingsTest, AStepWaitingInADialogItOpenedFailsInsteadOfHanging)
{
    WriteSettings();
    Start();
    programtest::TheScript().rescueAfter = 500;
    bool reached = false;
    EXPECT_NONFATAL_FAILURE(
        InOption("File Types", "Valid File Types",
            {[&](HWND d) { editortest::ClickItem(d, 1090); }, [&](HWND) { reached = true; }}),
        "a step waited in a dialog nobody answered");
    EXPECT_FALSE(reached) << "the steps after the one that waited are dropped";
    EXPECT_EQ(FindWindowA(nullptr, "Valid File Types"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "New File Type"), nullptr);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.size(), 32u);
}

// Change Defaults: every field changed by input (the directory and the palette through their
// Browse buttons), Enter in Gamma swallowed; the values take effect at once, are written at
// exit and read back at the next start, where the list shows its dates day first.
TEST_F(PakbenchSettingsTest, ChangeDefaultsAreStoredAtExitAndReadAtTheNextStart)
{
    WriteSettings();
    SetProfile("Misc", "GammaCorrect", "5.000000e-01");
    SetProfile("Misc", "CommandLineDefault", "-game old");
    std::string palette(768, '\0');
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = char(i * 5);
    WriteBytes("other.lmp", palette);
    fs::create_directories(Path("h2"));
    fs::create_directories(Path("scratch"));
    Start();
    EXPECT_EQ(list->m_settings.m_SortType, 2);
    TestScriptFolder(Path("h2").c_str());
    TestScriptFileName(Path("other.lmp").c_str());
    std::string gammaShown, commandShown;
    bool openAfterEnter = false;
    EXPECT_TRUE(InOption("Change Defaults", "Options",
        {[&](HWND d) {
             gammaShown = editortest::ItemText(d, 1086);
             commandShown = editortest::ItemText(d, 1077);
         },
            Type(1077, "-game portals"), Type(1078, "/games/h2/glh2"), Click(1081),
            Type(1086, "0.75"), Key(VK_RETURN),
            [&](HWND d) { openAfterEnter = !editortest::Ended(d); }, Click(1085),
            Type(1080, Path("scratch") + "/"), Click(1105), Click(1106), Click(1114),
            Click(1004)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(gammaShown, "0.5");
    EXPECT_EQ(commandShown, "-game old");
    EXPECT_TRUE(openAfterEnter) << "Enter in Gamma never closes the dialog";
    const WorkstationSettings& s = list->m_settings;
    EXPECT_EQ(s.m_SortType, 4) << "the Type key follows sort by extension";
    ASSERT_NE(s.Palette(), nullptr);
    EXPECT_EQ(std::string((const char*)s.Palette(), 768), palette) << "loaded again at once";
    Close();
    EXPECT_EQ(Profile("Misc", "CommandLineDefault"), "-game portals");
    EXPECT_EQ(Profile("Misc", "ConfigExecDefault"), "/games/h2/glh2");
    EXPECT_EQ(Profile("Paths", "DefaultPath"), Path("h2") + "/");
    EXPECT_EQ(Profile("Misc", "GammaCorrect"), "7.500000e-01");
    EXPECT_EQ(Profile("Paths", "Palette"), Path("other.lmp"));
    EXPECT_EQ(Profile("Paths", "TempPath"), Path("scratch") + "/");
    EXPECT_EQ(Profile("Misc", "DateUK"), "1");
    EXPECT_EQ(Profile("Misc", "SortTypeByExtension"), "1");
    EXPECT_EQ(Profile("Misc", "SortType"), "4");
    EXPECT_EQ(Profile("Misc", "PakLower"), "FALSE");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});

    fs::last_write_time(Path("quake/id1/gfx.wad"),
        fs::file_time_type::clock::from_sys(
            std::chrono::system_clock::from_time_t(testtime::ReviewedTime())));
    Start();
    EXPECT_EQ(list->m_settings.m_GammaCorrect, 0.75);
    EXPECT_EQ(list->m_settings.m_DefaultPath, Path("h2") + "/");
    EXPECT_FALSE(list->m_settings.m_PakLower);
    EXPECT_EQ(list->m_settings.m_SortType, 4);
    ASSERT_NE(SelectId1(), nullptr);
    EXPECT_EQ(list->CellText(ListRow("gfx.wad"), 3), "14/3/97 9:05 PM");
}

// Edit Configurations: an edit stored by selecting another row, one added through Add Game
// Configuration and two removed; the lists are written at exit with the stale keys blanked,
// and the next start lists what was kept.
TEST_F(PakbenchSettingsTest, EditConfigurationsEditsAddsAndRemovesWhatIsStored)
{
    WriteSettings("[ConfigTitles]\n0=B\n1=A\n2=C\n[ConfigExecs]\n0=/g/b\n1=/g/a\n2=/g/c\n"
                  "[ConfigCommandLines]\n0=-b\n1=-a\n2=-c\n");
    SetProfile("Misc", "CommandLineDefault", "-game");
    SetProfile("Misc", "ConfigExecDefault", "/g/quake");
    Start();
    std::vector<std::string> rows, afterAdd, afterRemove;
    std::string shownProgram, addTitle, addCommand, addProgram;
    TestScriptFileName("/games/hexen2/h2");
    EXPECT_TRUE(InOption("Edit Configurations", "Edit Configurations",
        {[&](HWND d) { rows = ListBoxRows(d, 1101); }, ClickRow(1101, "A"),
            [&](HWND d) { shownProgram = editortest::ItemText(d, 1002); }, Type(1000, "Alpha"),
            ClickRow(1101, "C"), Click(1090),
            [&](HWND) {
                HWND add = FindWindowA(nullptr, "Add Game Configuration");
                ASSERT_NE(add, nullptr);
                addTitle = editortest::ItemText(add, 1000);
                addCommand = editortest::ItemText(add, 1001);
                addProgram = editortest::ItemText(add, 1002);
            },
            TypeIn("Add Game Configuration", 1000, "Hexen"),
            ClickIn("Add Game Configuration", 1003), ClickIn("Add Game Configuration", IDOK),
            [&](HWND d) { afterAdd = ListBoxRows(d, 1101); }, ClickRow(1101, "B"), Click(1075),
            ClickRow(1101, "C"), Click(1075), [&](HWND d) { afterRemove = ListBoxRows(d, 1101); },
            Click(1004)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(rows, ElementsAre("A", "B", "C"));
    EXPECT_EQ(shownProgram, "/g/a");
    EXPECT_EQ(addTitle, "New");
    EXPECT_EQ(addCommand, "-game ");
    EXPECT_EQ(addProgram, "/g/quake");
    EXPECT_THAT(afterAdd, ElementsAre("Alpha", "B", "C", "Hexen"));
    EXPECT_THAT(afterRemove, ElementsAre("Alpha", "Hexen"));
    EXPECT_THAT(ConfigRows(), ElementsAre("Alpha", "Hexen"));
    Close();
    EXPECT_EQ(Profile("ConfigTitles", "0"), "Alpha");
    EXPECT_EQ(Profile("ConfigExecs", "0"), "/g/a");
    EXPECT_EQ(Profile("ConfigCommandLines", "0"), "-a");
    EXPECT_EQ(Profile("ConfigTitles", "1"), "Hexen");
    EXPECT_EQ(Profile("ConfigExecs", "1"), "/games/hexen2/h2");
    // The settings file keeps no trailing blank, as profile files never do.
    EXPECT_EQ(Profile("ConfigCommandLines", "1"), "-game");
    for (const char* section : {"ConfigTitles", "ConfigExecs", "ConfigCommandLines"})
        EXPECT_EQ(Profile(section, "2"), "") << section;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});

    Start();
    EXPECT_THAT(ConfigRows(), ElementsAre("Alpha", "Hexen"));
}

// File > Add > Game Configuration from the keyboard, and the Add Configuration option: each
// appends what was typed, the shown configurations follow at once, and Cancel adds nothing.
TEST_F(PakbenchSettingsTest, AddConfigurationFromTheMenuAndTheOption)
{
    WriteSettings();
    SetProfile("Misc", "ConfigExecDefault", "/g/quake");
    Start();
    EXPECT_THAT(ConfigRows(), ElementsAre());
    EXPECT_TRUE(InDialog("Add Game Configuration",
        [] {
            // File, Associate (the first item with the letter A), two down to Add, Game
            // Configuration.
            for (int vk :
                std::initializer_list<int>{VK_MENU, 'F', 'A', VK_DOWN, VK_DOWN, VK_RIGHT, 'C'})
                TestKeyPress(vk);
        },
        {Type(1000, "Quake"), Type(1001, "+map e1m1"), Click(IDOK)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(ListNames(), ElementsAre("Quake")) << "the shown configurations follow";
    EXPECT_TRUE(InOption(
        "Add Configuration", "Add Game Configuration", {Type(1000, "Dropped"), Click(IDCANCEL)}));
    EXPECT_TRUE(InOption(
        "Add Configuration", "Add Game Configuration", {Type(1000, "Second"), Click(IDOK)}));
    EXPECT_THAT(ConfigRows(), ElementsAre("Quake", "Second"));
    Close();
    EXPECT_EQ(Profile("ConfigTitles", "0"), "Quake");
    EXPECT_EQ(Profile("ConfigCommandLines", "0"), "+map e1m1");
    EXPECT_EQ(Profile("ConfigExecs", "0"), "/g/quake");
    EXPECT_EQ(Profile("ConfigTitles", "1"), "Second");
    EXPECT_EQ(Profile("ConfigTitles", "2"), "");
}

// Edit Files Filters: two files hidden with Hide, one shown again by Remove; Edit Directory
// Filters: a hidden directory removed from the list shows in the tree again. Both lists are
// written at exit with the stale key blanked, and the next start hides only what is left.
TEST_F(PakbenchSettingsTest, FiltersShowAgainWhatIsRemovedFromThem)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    Start();
    HTREEITEM id1 = OpenId1();
    ASSERT_NE(id1, nullptr);
    HTREEITEM progs = tree->FindChild(id1, "progs");
    ClickTree(progs);
    Keys(0, VK_RETURN);
    ClickTree(tree->FindChild(progs, "sub"));
    frame->SendMessage(WM_COMMAND, ID_PAK_HIDE);
    Pump();
    ASSERT_EQ(tree->FindChild(progs, "sub"), nullptr);
    ClickTree(tree->FindChild(id1, "maps"));
    ClickList(list->RowRect(ListRow("e1.bsp")));
    ClickList(list->RowRect(ListRow("e2.bsp")), true);
    frame->SendMessage(WM_COMMAND, ID_PAK_HIDE);
    Pump();
    ASSERT_EQ(ListRow("e1.bsp"), -1);
    ASSERT_EQ(ListRow("e2.bsp"), -1);
    // Hidden as their paths are spelled; matched without regard to case.
    std::string e1 = game + "id1/maps/e1.bsp", e2 = game + "id1/maps/e2.bsp";

    std::vector<std::string> files, left;
    std::string heading;
    bool openAfterEnter = false;
    EXPECT_TRUE(InOption("Edit Files Filters", "Filters",
        {[&](HWND d) {
             files = ListBoxRows(d, 1073);
             heading = editortest::ItemText(d, 1053);
         },
            ClickRow(1073, e1), Key(VK_RETURN),
            [&](HWND d) { openAfterEnter = !editortest::Ended(d); }, Click(1075),
            [&](HWND d) { left = ListBoxRows(d, 1073); }, Click(1004)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(heading, "File Filters");
    EXPECT_THAT(files, ElementsAre(e1, e2));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_THAT(left, ElementsAre(e2));

    std::string sub = LowerText(game + "id1/progs/sub/");
    std::vector<std::string> directories;
    EXPECT_TRUE(InOption("Edit Directory Filters", "Filters",
        {[&](HWND d) {
             directories = ListBoxRows(d, 1073);
             heading = editortest::ItemText(d, 1053);
         },
            ClickRow(1073, sub), Click(1075), Click(1004)}));
    EXPECT_EQ(heading, "Directory Filters");
    EXPECT_THAT(directories, ElementsAre(sub));
    EXPECT_TRUE(tree->m_DirExceptions.empty());
    // Listed again with its parent, and from the list it joins the tree again.
    ClickTree(progs);
    int row = ListRow("sub");
    ASSERT_NE(row, -1);
    ClickList(list->RowRect(row));
    Keys(0, VK_RETURN);
    EXPECT_NE(tree->FindChild(progs, "sub"), nullptr);
    Close();
    EXPECT_EQ(Profile("FileExceptions", "0"), e2);
    EXPECT_EQ(Profile("FileExceptions", "1"), "");
    EXPECT_EQ(Profile("DirExceptions", "0"), "");

    Start();
    id1 = ListId1Maps();
    ASSERT_NE(id1, nullptr);
    EXPECT_NE(ListRow("e1.bsp"), -1);
    EXPECT_EQ(ListRow("e2.bsp"), -1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Associate: the program is chosen and its command line confirmed in Command Line; both are
// stored at once, and opening a file of that type then runs the program with that line.
TEST_F(PakbenchSettingsTest, AssociateStoresTheProgramAndCommandLineThatOpenTheType)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    WriteBytes("quake/id1/readme.txt", "read me");
    std::string out = Path("record.txt");
    Start();
    ASSERT_NE(SelectId1(), nullptr);
    ClickList(list->RowRect(ListRow("readme.txt")));
    TestScriptMessageBox(IDOK); // "Please specify a program for editing this type."
    TestScriptFileName(KELBOR_EDIT_HELPER);
    std::string preset;
    EXPECT_TRUE(InDialog("Command Line",
        [] {
            // File, Associate (the first item with the letter A).
            for (int vk : std::initializer_list<int>{VK_MENU, 'F', 'A', VK_RETURN})
                TestKeyPress(vk);
        },
        {[&](HWND d) { preset = editortest::ItemText(d, 1000); },
            Type(1000, "record " + out + " %file"), Click(1069)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(preset, "%file");
    EXPECT_THAT(MessageTexts(), ElementsAre("Please specify a program for editing this type."));
    EXPECT_EQ(Profile("Externals", "txt"), KELBOR_EDIT_HELPER);
    EXPECT_EQ(Profile("CommandLine", "txt"), "record " + out + " %file");

    Keys(0, VK_RETURN); // opens readme.txt with it
    // The program runs on its own: its record is read once it is whole (the folder, the file).
    std::vector<std::string> lines;
    ASSERT_TRUE(testwait::WaitUntil([&] { return (lines = RecordedLines(out)).size() >= 2; }));
    EXPECT_EQ(lines[1], game + "id1/readme.txt");
}

// Run Command: the selected file is offered, the typed command line goes to it, and the file
// (a program here) runs with it; Cancel runs nothing.
TEST_F(PakbenchSettingsTest, RunCommandRunsTheFileWithTheTypedCommandLine)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    fs::copy_file(KELBOR_EDIT_HELPER, Path("quake/id1/tool.exe"));
    std::string out = Path("ran.txt");
    Start();
    ASSERT_NE(SelectId1(), nullptr);
    ClickList(list->RowRect(ListRow("tool.exe")));
    std::string offered;
    EXPECT_TRUE(
        InDialog("Dialog", [] { TestPostCommand(GetFileListView()->m_hWnd, ID_PAK_RUNCOMMAND); },
            {Type(1108, "record " + out + " one"), Click(IDCANCEL)}));
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(InDialog("Dialog",
        [] {
            for (int vk : std::initializer_list<int>{VK_MENU, 'F', 'C'}) // File, Run Command
                TestKeyPress(vk);
        },
        {[&](HWND d) { offered = editortest::ItemText(d, 1107); },
            Type(1108, "record " + out + " one two"), Click(IDOK)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(offered, game + "id1/tool.exe");
    std::vector<std::string> lines;
    ASSERT_TRUE(testwait::WaitUntil([&] { return (lines = RecordedLines(out)).size() >= 3; }));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "one");
    EXPECT_EQ(lines[2], "two");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Colormap Properties from a bare palette: a count over 255 is refused and the dialog stays;
// the typed values make the colormap, are kept for the next one and written at exit; the next
// start offers them.
TEST_F(PakbenchSettingsTest, ColormapValuesMakeTheColormapAndAreKept)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    std::string palette(768, '\0');
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = char((i * 7) & 255);
    WriteBytes("quake/id1/palette.lmp", palette);
    Start();
    ASSERT_NE(SelectId1(), nullptr);
    ClickList(list->RowRect(ListRow("palette.lmp")));
    TestScriptMessageBox(IDYES); // "Would you like to make a colormap?"
    TestScriptFileName((game + "id1/colormap.lmp").c_str());
    TestScriptMessageBox(IDOK); // the framework's range message
    std::string brights, range;
    bool openAfterRefusal = false;
    EXPECT_TRUE(InDialog("Colormap Properties", [] { TestKeyPress(VK_RETURN); },
        {[&](HWND d) {
             brights = editortest::ItemText(d, 1096);
             range = editortest::ItemText(d, 1097);
         },
            Type(1096, "300"), Click(IDOK),
            [&](HWND d) { openAfterRefusal = !editortest::Ended(d); }, Type(1096, "24"),
            Type(1097, "3"), Click(IDOK)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(brights, "32");
    EXPECT_EQ(range, "2");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_THAT(MessageTexts(),
        ElementsAre("Would you like to make a colormap?", "Please enter a positive integer."));
    Bytes expected = BuildColormap((const uint8_t*)palette.data(), 3, 24);
    EXPECT_EQ(ReadBytes("quake/id1/colormap.lmp"), std::string(expected.begin(), expected.end()));
    EXPECT_NE(ListRow("colormap.lmp"), -1) << "the new file shows in the list";
    Close();
    EXPECT_EQ(Profile("Misc", "DefaultBrights"), "24");
    EXPECT_EQ(Profile("Misc", "DefaultRange"), "3");

    Start();
    ASSERT_NE(SelectId1(), nullptr);
    ClickList(list->RowRect(ListRow("palette.lmp")));
    TestScriptMessageBox(IDYES);
    TestScriptFileName((game + "id1/colormap2.lmp").c_str());
    EXPECT_TRUE(InDialog("Colormap Properties", [] { TestKeyPress(VK_RETURN); },
        {[&](HWND d) {
             brights = editortest::ItemText(d, 1096);
             range = editortest::ItemText(d, 1097);
         },
            Click(IDCANCEL)}));
    EXPECT_EQ(brights, "24");
    EXPECT_EQ(range, "3");
    EXPECT_FALSE(fs::exists(Path("quake/id1/colormap2.lmp"))) << "Cancel makes nothing";
}

// Change Entry Name as the Wad Archive editor asks for it: Enter in the name is swallowed, the
// field takes no more than 16 characters as they are typed, and OK renames the entry in the
// archive on disk, its data untouched.
TEST_F(PakbenchSettingsTest, ChangeEntryNameRenamesAWadEntryOfAtMostSixteenCharacters)
{
    WriteSettings("[WinPosition]\nWinCx=900\n");
    std::vector<WadLumpInfo> lumps(2);
    lumps[0].SetName("sky");
    lumps[1].SetName("wall");
    std::vector<Bytes> datas = {Bytes(100, 7), Bytes(64, 9)};
    Bytes wad = BuildWad(lumps, datas);
    WriteBytes("quake/id1/textures.wad", std::string(wad.begin(), wad.end()));
    Start();
    ASSERT_NE(SelectId1(), nullptr);
    ClickList(list->RowRect(ListRow("textures.wad")));
    const char* ask = "Change Entry Name";
    std::string offered, typed;
    bool openAfterEnter = false;
    std::vector<std::string> rows;
    EXPECT_TRUE(InDialog("Wad Archive", [] { TestKeyPress(VK_RETURN); },
        {ClickRow(1006, "sky"), Click(1017),
            [&](HWND) {
                HWND inner = FindWindowA(nullptr, ask);
                ASSERT_NE(inner, nullptr);
                offered = editortest::ItemText(inner, 1041);
            },
            TypeIn(ask, 1041, "seventeen_chars_x"), Key(VK_RETURN),
            [&](HWND) {
                HWND inner = FindWindowA(nullptr, ask);
                openAfterEnter = inner != nullptr;
                if (inner)
                    typed = editortest::ItemText(inner, 1041);
            },
            ClickIn(ask, IDOK), [&](HWND d) { rows = ListBoxRows(d, 1006); }, Click(1004)}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(offered, "sky");
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(typed, "seventeen_chars_");
    EXPECT_THAT(MessageTexts(), ElementsAre());
    EXPECT_THAT(rows, ElementsAre("seventeen_chars_", "wall"));
    Wad2File onDisk;
    ASSERT_EQ(onDisk.Load(Path("quake/id1/textures.wad")), 0);
    ASSERT_EQ(onDisk.Lumps().size(), 2u);
    EXPECT_EQ(onDisk.Lumps()[0].Name(), "seventeen_chars_");
    EXPECT_EQ(onDisk.Lumps()[1].Name(), "wall");
    const uint8_t* sky = onDisk.LumpData(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(Bytes(sky, sky + onDisk.Lumps()[0].disksize), datas[0]);
}
