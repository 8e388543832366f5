// The file list's commands on a temporary game tree: new directories and wad archives, rename,
// hide, delete, create pack, cut, copy and paste, and the sound preview.
#include "workstation/views/FileListCommands.h"

#include "workstation/app/PathText.h"

#include "GameTree.h"
#include "WorkstationFixture.h"
#include "win32/testing_media.h"
#include "workstation/views/FileOpener.h"
#include "workstation/filedialogs/PakDlg.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Takes the place of the directory tree beside the list and records what the commands tell it, in
// call order. Each kind of notice has its own list, so a test can match one without the others.
class TreeRecorder : public FileListHost {
public:
    void HideDirectory(const std::string& name) override { hidden.push_back(name); }
    void RemoveDirectory(const std::string& name) override { removed.push_back(name); }
    void DeleteChildren(const std::string& oldName, const std::string& newName) override
    {
        // Joins both names into one string, such as "maps>Maps2", so a single matcher checks the
        // pair and its direction.
        renamed.push_back(oldName + ">" + newName);
    }
    void CheckForFile(const std::string& path) override { checked.push_back(path); }
    std::vector<std::string> hidden, removed, renamed, checked;
};

class ListCommandsTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before anything is built in the temporary folder.
        WorkstationTest::SetUp();
        BuildGameTree(folder);
        // Ends in a slash, so the tests can append a name directly. The helpers below rely on
        // that.
        id1 = Path("quake/id1") + "/";
    }
    // Describes a file without looking at the disk, so the item need not match anything that
    // exists.
    listiteminfo File(const std::string& name)
    {
        listiteminfo i;
        i.kind = kFileItem;
        i.name = name;
        i.path = id1 + name;
        return i;
    }
    // The name has no slash and the path has one. Both matter: the tree is told the name, as in
    // "maps", while the clipboard receives the path, as in "maps/".
    listiteminfo Directory(const std::string& name)
    {
        listiteminfo i;
        i.kind = kDirectoryItem;
        i.name = name;
        i.path = id1 + name + "/";
        return i;
    }
    // Counts regular files at any depth and leaves directories out. A missing directory makes the
    // iterator throw, which fails the test instead of giving 0.
    static size_t CountFiles(const std::string& dir)
    {
        size_t n = 0;
        for (auto& e : fs::recursive_directory_iterator(dir))
            n += e.is_regular_file();
        return n;
    }

    std::string id1;
    WorkstationSettings settings;
    FileClipboard clipboard;
    TreeRecorder tree;
    // Declared last because it is built from the three members above. Tests change the settings
    // afterwards and the commands are expected to see it.
    FileListCommands commands{settings, clipboard, tree};
};

TEST_F(ListCommandsTest, NewDirectoryTakesTheFirstFreeNumber)
{
    // Takes the first two candidates. The series begins with no number, then 1, so the next free
    // name ends in 2.
    fs::create_directories(id1 + "New Directory");
    fs::create_directories(id1 + "New Directory1");
    listiteminfo made;
    ASSERT_EQ(commands.NewDirectory(id1, &made), 1);
    EXPECT_EQ(made.name, "New Directory2");
    EXPECT_EQ(made.kind, kDirectoryItem);
    EXPECT_EQ(made.type_name, "Directory");
    EXPECT_EQ(made.path, id1 + "New Directory2/");
    EXPECT_TRUE(fs::is_directory(made.path));

    // A directory that cannot hold one stops at once with a message.
    EXPECT_EQ(commands.NewDirectory(Path("vanished"), &made), 0);
    // One box shows that the missing parent was not mistaken for a name already in use, which
    // would have led to trying the next number.
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("Couldn't create a new directory"), std::string::npos);
}

TEST_F(ListCommandsTest, NewWadArchivesAreNumberedAndListed)
{
    std::string first = commands.NewWad(id1);
    std::string second = commands.NewWad(id1);
    EXPECT_EQ(first, id1 + "NewWad.wad");
    EXPECT_EQ(second, id1 + "NewWad1.wad");
    // The new file is a complete archive with no entries, not an empty file, so it passes the same
    // check as any other wad.
    EXPECT_TRUE(IsValidWad(first));
    EXPECT_TRUE(IsValidWad(second));
    // Each new archive is reported by its full path, in the order made, so that the host can list
    // it.
    EXPECT_THAT(tree.checked, ElementsAre(first, second));
}

TEST_F(ListCommandsTest, RenameKeepsTheNameInsideItsDirectory)
{
    listiteminfo wad = File("gfx.wad");
    // The refused texts are the name of a file already there, two that would lead out of the
    // directory or into another, one with a wildcard, and the parent directory.
    struct Case {
        const char* newText;
        bool ok;
    } refused[] = {{"pak0.pak", false}, {"../escape.wad", false}, {"sub\\x.wad", false},
        {"a*.wad", false}, {"..", false}};
    for (const Case& c : refused) {
        TestClearMessageBoxLog();
        EXPECT_EQ(commands.OnEndlabeledit(wad, c.newText), 0) << c.newText;
        EXPECT_THAT(MessageTexts(), ElementsAre("failed to change name"));
        // The item is changed in place on success, so a refusal has to leave its name as it was
        // for the list to stay true to the disk.
        EXPECT_EQ(wad.name, "gfx.wad");
    }
    EXPECT_TRUE(fs::exists(id1 + "gfx.wad"));
    // This is where "../escape.wad" would have landed had the new text simply been joined to the
    // directory.
    EXPECT_FALSE(fs::exists(Path("quake/escape.wad")));
    EXPECT_EQ(commands.OnEndlabeledit(wad, ""), 0) << "a cancelled edit";

    // Success rewrites both name and path in the item, so the caller can go on using it without
    // reading the directory again.
    ASSERT_EQ(commands.OnEndlabeledit(wad, "Textures.wad"), 1);
    EXPECT_EQ(wad.path, id1 + "Textures.wad");
    EXPECT_EQ(wad.name, "Textures.wad");
    EXPECT_TRUE(IsValidWad(id1 + "Textures.wad"));

    listiteminfo maps = Directory("maps");
    ASSERT_EQ(commands.OnEndlabeledit(maps, "Maps2"), 1);
    EXPECT_EQ(maps.path, id1 + "Maps2/");
    // Renaming a directory is also passed on to the tree with the old and the new name. The wad
    // renamed above left no entry here.
    EXPECT_THAT(tree.renamed, ElementsAre("maps>Maps2"));
    EXPECT_EQ(CountFiles(id1 + "Maps2"), 200u);
}

TEST_F(ListCommandsTest, HideStopsAtTheFirstRefusal)
{
    listiteminfo a = File("gfx.wad"), b = File("pak0.pak"), maps = Directory("maps");
    // The answer is the number of items hidden. The two files go to the settings' exceptions and
    // the directory to the tree, which makes 2 + 1 = 3.
    EXPECT_EQ(commands.OnFileHide({&a, &maps, &b}, id1), 3);
    ASSERT_EQ(settings.m_FileExceptions.size(), 2u);
    EXPECT_EQ(settings.m_FileExceptions[0].File_Name, id1 + "gfx.wad");
    // The path is asked for with its directory in small letters and its file name in capitals, so
    // the lookup must ignore case.
    EXPECT_TRUE(settings.IsHiddenFile(LowerText(id1) + "PAK0.PAK"));
    EXPECT_THAT(tree.hidden, ElementsAre("maps"));

    listiteminfo config;
    config.kind = kConfigurationItem;
    config.name = "Quake";
    // The configuration comes first, so its refusal ends the run before the file behind it is
    // reached, and the count is 0.
    EXPECT_EQ(commands.OnFileHide({&config, &a}, ""), 0);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "You cannot hide a configuration. Try Removing it.");
    EXPECT_EQ(log[0].caption, "Quake");
    TestClearMessageBoxLog();
    listiteminfo project = Directory("id1");
    // A directory item is hidden when the list shows a directory, as maps was above, but refused
    // when the second argument is empty. There it stands for a base directory or project.
    EXPECT_EQ(commands.OnFileHide({&project}, ""), 0);
    EXPECT_THAT(
        MessageTexts(), ElementsAre("Use the Remove command for base directories and projects."));
    EXPECT_EQ(settings.m_FileExceptions.size(), 2u);
}

TEST_F(ListCommandsTest, DeleteRemovesDirectoriesWithTheirFilesAndTellsTheTree)
{
    listiteminfo maps = Directory("maps"), wad = File("gfx.wad"), option;
    option.kind = kOptionItem;
    // The option item is passed over without a message, and the items before it are still deleted.
    commands.OnDelete({&maps, &wad, &option});
    EXPECT_FALSE(fs::exists(id1 + "maps"));
    EXPECT_FALSE(fs::exists(id1 + "gfx.wad"));
    EXPECT_TRUE(fs::exists(id1 + "pak0.pak"));
    // The tree hears of the removed directory by name. The deleted file is not reported to it.
    EXPECT_THAT(tree.removed, ElementsAre("maps"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// A plain function is registered as the editor, so its count has to live outside the test's
// fixture.
int g_pakShows = 0;
int ShowPak(const EditorInputs& inputs)
{
    ++g_pakShows;
    return IsValidPak(inputs.path) ? 1 : 0;
}

TEST_F(ListCommandsTest, CreatePackThenOpenIt)
{
    settings.m_PakLower = true;
    listiteminfo progs = Directory("progs");
    std::string pack = commands.OnCreatepak(&progs);
    // The pack is written into the very directory it packs, and its full path is the answer.
    ASSERT_EQ(pack, id1 + "progs/Pak0.pak");
    EXPECT_TRUE(IsValidPak(pack));
    EXPECT_THAT(tree.checked, ElementsAre(pack));

    FileOpenerHost host;
    FileOpener opener(settings, host);
    listiteminfo item;
    item.kind = kFileItem;
    item.name = "Pak0.pak";
    item.path = pack;
    RegisterEditor("CPakDlg", ShowPak);
    opener.ActivateFile(item);
    RegisterEditor("CPakDlg", nullptr);
    EXPECT_EQ(g_pakShows, 1);

    TestClearMessageBoxLog();
    listiteminfo gone = Directory("nowhere");
    // A failure is an empty string, not a path to a file that was not made.
    EXPECT_EQ(commands.OnCreatepak(&gone), "");
    EXPECT_THAT(MessageTexts(), ElementsAre("Failed to create pack file!"));
}

// A pack that cannot be made says why: a file beyond the 4 GB a pack can hold is named.
TEST_F(ListCommandsTest, CreatePackSaysWhyItFailed)
{
    fs::create_directories(id1 + "big");
    {
        // The temporary stream closes at the end of the statement, so the file is written before
        // it is resized.
        std::ofstream(id1 + "big/huge.dat").put('x');
    }
    // 5 times 2^30 is 5,368,709,120, above the limit of 4,294,967,295. The cast comes before the
    // shift because the result would not fit an int.
    fs::resize_file(id1 + "big/huge.dat", uint64_t(5) << 30); // sparse: no 5 GiB written
    listiteminfo big = Directory("big");
    TestClearMessageBoxLog();
    EXPECT_EQ(commands.OnCreatepak(&big), "");
    EXPECT_THAT(MessageTexts(),
        ElementsAre("Failed to create pack file!\nhuge.dat is 5,368,709,120 bytes: with it the "
                    "pack would pass 4 GB (4,294,967,295 bytes), the most a pack can hold."));
    EXPECT_FALSE(fs::exists(id1 + "big/Pak0.pak"));
}

// Create Pack of more than one block shows the Creating Pack window with the bytes copied of all
// the files; Cancel there stops it and leaves no pack and no message.
TEST_F(ListCommandsTest, CreatePackShowsItsProgressAndCancelLeavesNoPack)
{
    fs::create_directories(id1 + "packme");
    // Two full blocks and five bytes more, so the copy cannot finish in one step and there is a
    // point in the middle at which to press Cancel.
    const std::string big(size_t(2 * kPakCopyBlock + 5), 'b');
    std::ofstream(id1 + "packme/big.bin", std::ios::binary)
        .write(big.data(), std::streamsize(big.size()));
    std::ofstream(id1 + "packme/small.txt") << "s";
    struct Seen {
        uint64_t done, total;
        std::string caption, line;
    };
    // These are static because the hook is a lambda without captures, which can use static locals
    // but not ordinary ones. Both are therefore reset at the start of each pass.
    static std::vector<Seen> seen;
    static bool pressCancel;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        seen.clear();
        pressCancel = cancel;
        // Takes a snapshot of the window at each report while the copy is running. Once
        // OnCreatepak has returned, the checks work from these records.
        ExtractProgressHook = [](HWND progress, uint64_t done, uint64_t total) {
            char caption[64] = "", line[64] = "";
            ::GetWindowTextA(progress, caption, sizeof caption);
            ::GetDlgItemTextA(progress, 1210, line, sizeof line);
            seen.push_back({done, total, caption, line});
            EXPECT_TRUE(::IsWindowVisible(progress));
            // Waits until some bytes have been copied, so Cancel interrupts work under way. The
            // flag is cleared after the click so the button is pressed once.
            if (pressCancel && done > 0) {
                RECT r;
                ::GetWindowRect(::GetDlgItem(progress, IDCANCEL), &r);
                // Clicks the middle of the button. GetWindowRect gives screen coordinates, so the
                // point needs no conversion.
                TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                pressCancel = false;
            }
        };
        TestClearMessageBoxLog();
        listiteminfo packFolder = Directory("packme");
        const std::string pack = commands.OnCreatepak(&packFolder);
        // The hook is removed before the first assertion, since a failed ASSERT leaves the test at
        // once and would keep it installed for the tests that follow.
        ExtractProgressHook = nullptr;
        ASSERT_FALSE(seen.empty());
        // The second file holds one byte, so the total covers both files together.
        const uint64_t total = big.size() + 1;
        EXPECT_EQ(seen.front().caption, "Creating Pack");
        EXPECT_EQ(seen.front().total, total);
        // The byte count must not fall between reports, which also means that it does not start
        // again from 0 for the second file.
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].done, seen[i - 1].done);
        if (!cancel) {
            EXPECT_EQ(pack, id1 + "packme/Pak0.pak");
            EXPECT_EQ(seen.back().done, total);
            EXPECT_EQ(seen.back().line, "9 of 9 MB");
            EXPECT_THAT(MessageTexts(), ElementsAre("The pack was written to " + pack + "."));
            // Removes the pack so that the cancelled pass starts from the same two files and the
            // directory check below holds for both passes.
            fs::remove(pack);
        } else {
            EXPECT_EQ(pack, "");
            EXPECT_LT(seen.back().done, total);
            EXPECT_THAT(MessageTexts(), ElementsAre());
        }
        // Directory iteration has no fixed order, so the names go into a set. An exact match also
        // rules out a partial or temporary file left behind.
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(id1 + "packme"))
            left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"big.bin", "small.txt"}));
    }
}

TEST_F(ListCommandsTest, CutCopyAndPasteWorkOnTheSelectedItems)
{
    fs::create_directories(Path("quake/hexen"));
    listiteminfo maps = Directory("maps"), wad = File("gfx.wad");
    // Two items give 1, so the answer means success and is not a count. OnFileHide, by contrast,
    // does count.
    EXPECT_EQ(commands.OnEditCopy({&maps, &wad}), 1);
    EXPECT_THAT(clipboard.GetEntries(), ElementsAre(id1 + "maps/", id1 + "gfx.wad"));
    ASSERT_EQ(commands.OnEditPaste(Path("quake/hexen") + "/"), 1);
    EXPECT_EQ(CountFiles(Path("quake/hexen/maps")), 200u);
    EXPECT_TRUE(IsValidWad(Path("quake/hexen/gfx.wad")));

    fs::create_directories(Path("quake/moved"));
    // The earlier paste was a copy, so maps is still in id1 and can be cut now.
    EXPECT_EQ(commands.OnEditCut({&maps}), 1);
    ASSERT_EQ(commands.OnEditPaste(Path("quake/moved")), 1);
    EXPECT_EQ(CountFiles(Path("quake/moved/maps")), 200u);
    // The whole directory is gone because every file was moved out of it and it held no empty
    // directories.
    EXPECT_FALSE(fs::exists(id1 + "maps"));
    EXPECT_TRUE(clipboard.IsEmpty());
}

TEST_F(ListCommandsTest, OnlyWaveItemsPlay)
{
    // A WAVE file of one silent 8-bit frame.
    std::string wave(
        "RIFF\x25\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x44\xAC\0\0\x01\0\x08\0"
        "data\x01\0\0\0\x80",
        45);
    WriteBytes("quake/id1/sound/BEEP.WAV", wave);
    TestClearSoundLog();
    listiteminfo text = File("readme.txt"), beep = File("sound/BEEP.WAV");
    // The helper used its argument for both fields. A list item carries the bare file name, while
    // the path still leads into the sound directory.
    beep.name = "BEEP.WAV";
    // The text item answers 0 and plays nothing. That is why the log holds one sound at the end,
    // and the capital extension of the other still counts as a wave.
    EXPECT_EQ(commands.PlayWave(text), 0);
    EXPECT_EQ(commands.PlayWave(beep), 1);
    auto sounds = TestSoundLog();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].source, beep.path);
    EXPECT_FALSE(sounds[0].isDefault);
}

} // namespace
