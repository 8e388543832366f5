// The frame's clipboard: copy, cut and paste of files and directory trees on the real file
// system, the refusals, the recursive delete, links and names Windows does not allow.
#include "workstation/app/FileClipboard.h"

#include "WorkstationFixture.h"
#include "workstation/app/PathText.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Counts the view refreshes the clipboard asks for, so a test can tell a paste that ran (1) from
// refused ones (still 0).
class CountingHost : public FileClipboardHost {
public:
    void OnUpdateViews() override { ++updates; }
    int updates = 0;
};

class ClipboardTest : public WorkstationTest {
protected:
    // Asks for the status of the entry itself, not of what it points to, so a link whose target is
    // gone still counts as present. With the error code a missing path answers false instead of
    // throwing.
    bool Exists(const std::string& name) const
    {
        std::error_code ec;
        return fs::exists(fs::symlink_status(Path(name), ec));
    }
    // Clipboard entries for directories carry a closing slash and entries for files have none, so
    // tests build the former with this and the latter with Path.
    std::string Dir(const std::string& name) const { return Path(name) + "/"; }
    // Puts files one, two and three levels deep in maps, with an empty directory beside them, so a
    // test can tell whether a paste carries files or the whole directory structure. The
    // destination quake/other exists from the start.
    void MakeTree()
    {
        WriteBytes("quake/id1/maps/e1m1.bsp", "one");
        WriteBytes("quake/id1/maps/sub/e1m2.bsp", "two");
        WriteBytes("quake/id1/maps/sub/deep/e1m3.bsp", "three");
        fs::create_directories(Path("quake/id1/maps/empty"));
        fs::create_directories(Path("quake/other"));
    }

    // Must stay declared before the clipboard, whose initializer takes its address. Members are
    // destroyed in reverse order, so the host also outlives the clipboard.
    CountingHost host;
    FileClipboard clip{&host};
};

TEST_F(ClipboardTest, CopyOfATreeReproducesItsFilesButNotItsEmptyDirectories)
{
    MakeTree();
    EXPECT_EQ(clip.SetCopy({Dir("quake/id1/maps")}), 1);
    EXPECT_EQ(clip.GetMode(), FileClipboard::kCopy);
    ASSERT_EQ(clip.Paste(Dir("quake/other")), 1);
    EXPECT_EQ(ReadBytes("quake/other/maps/e1m1.bsp"), "one");
    EXPECT_EQ(ReadBytes("quake/other/maps/sub/e1m2.bsp"), "two");
    EXPECT_EQ(ReadBytes("quake/other/maps/sub/deep/e1m3.bsp"), "three");
    // Directories appear at the destination as the homes of pasted files, so one without a file
    // beneath it has nothing to bring it into being.
    EXPECT_FALSE(Exists("quake/other/maps/empty"));
    EXPECT_EQ(ReadBytes("quake/id1/maps/sub/deep/e1m3.bsp"), "three") << "a copy keeps its source";
    // A finished copy empties the clipboard just as a cut does. Pasting the same tree twice takes
    // a second SetCopy.
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(host.updates, 1);
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(ClipboardTest, CutMovesEveryFileAndRemovesOnlyTheDirectoriesItEmptied)
{
    MakeTree();
    clip.SetCut({Dir("quake/id1/maps")});
    ASSERT_EQ(clip.Paste(Dir("quake/other")), 1);
    EXPECT_EQ(ReadBytes("quake/other/maps/sub/deep/e1m3.bsp"), "three");
    // Both sub and deep held nothing but moved files, so the cut removes deep and then sub, which
    // is empty once deep is gone.
    EXPECT_FALSE(Exists("quake/id1/maps/sub"));
    EXPECT_FALSE(Exists("quake/id1/maps/e1m1.bsp"));
    // The empty directory was not moved, so it (and the directory holding it) stays.
    EXPECT_TRUE(Exists("quake/id1/maps/empty"));
}

TEST_F(ClipboardTest, CutLeavesWhatTheMoveDidNotTake)
{
    MakeTree();
    // Plants a file of the same name where the move will put its own, so the paste has to ask
    // before replacing it.
    WriteBytes("quake/other/maps/e1m1.bsp", "theirs");
    clip.SetCut({Dir("quake/id1/maps")});
    // The answer has to be queued before Paste, which raises the question while it runs.
    TestScriptMessageBox(IDNO); // do not replace the existing e1m1.bsp
    ASSERT_EQ(clip.Paste(Dir("quake/other")), 1);
    EXPECT_EQ(ReadBytes("quake/other/maps/e1m1.bsp"), "theirs");
    EXPECT_EQ(ReadBytes("quake/id1/maps/e1m1.bsp"), "one") << "a skipped file is never deleted";
    EXPECT_EQ(ReadBytes("quake/other/maps/sub/e1m2.bsp"), "two");
    // Declining one replacement does not make the paste a failure: it answers 1 and drops the
    // entries, though e1m1.bsp is still at its source.
    EXPECT_TRUE(clip.IsEmpty());
}

TEST_F(ClipboardTest, RefusedPastesChangeNothingAndKeepTheEntries)
{
    MakeTree();
    // The destinations are, in turn, a directory inside the source, the source itself and the
    // directory that already holds it. The last is spelled in capitals, so it is refused only if
    // paths are compared without regard to case.
    struct Case {
        int mode;
        std::string entry, destination, message;
    } cases[] = {
        {FileClipboard::kCut, Dir("quake/id1/maps"), Dir("quake/id1/maps/sub"),
            "Can't move a directory to one of its childern!"},
        {FileClipboard::kCut, Dir("quake/id1/maps"), Dir("quake/id1/maps"),
            "Can't move a directory to one of its childern!"},
        {FileClipboard::kCopy, Dir("quake/id1/maps"),
            Dir("QUAKE/ID1").replace(0, folder.size(), folder),
            "Source and destination directories are the same."},
    };
    for (const Case& c : cases) {
        // The log gathers boxes over the whole test. Clearing it here makes a size of 1 mean one
        // box for this case.
        TestClearMessageBoxLog();
        if (c.mode == FileClipboard::kCut)
            clip.SetCut({c.entry});
        else
            clip.SetCopy({c.entry});
        EXPECT_EQ(clip.Paste(c.destination), 0) << c.destination;
        auto log = TestMessageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.message);
        EXPECT_EQ(log[0].caption, "Pakbench");
        EXPECT_EQ(clip.GetMode(), c.mode) << "Paste stays enabled";
        EXPECT_EQ(clip.GetEntryCount(), 1u);
        // A file two levels down is still in place, so the refusal came before the tree was
        // touched.
        EXPECT_EQ(ReadBytes("quake/id1/maps/sub/e1m2.bsp"), "two");
    }
    // Three refusals and no refresh: the host is not told to update when nothing on disk has
    // changed.
    EXPECT_EQ(host.updates, 0);
    // The same entries can still go elsewhere.
    EXPECT_EQ(clip.Paste(Dir("quake/other")), 1);
    // The entries come from the last refused case, a copy, and are pasted here without being set
    // again.
    EXPECT_EQ(ReadBytes("quake/other/maps/e1m1.bsp"), "one");
}

TEST_F(ClipboardTest, OnlyEmptyDirectoriesRunNoOperationAndACutLeavesThem)
{
    fs::create_directories(Path("src/hollow/a/b"));
    fs::create_directories(Path("dst"));
    clip.SetCut({Dir("src/hollow")});
    // A paste with no files to carry still answers 1 and clears the entries. It is neither a
    // refusal nor an error.
    EXPECT_EQ(clip.Paste(Dir("dst")), 1);
    EXPECT_TRUE(clip.IsEmpty());
    // A cut removes directories that its own move has emptied. These were empty beforehand, so
    // they stay.
    EXPECT_TRUE(Exists("src/hollow/a/b"));
    EXPECT_FALSE(Exists("dst/hollow"));
}

TEST_F(ClipboardTest, FilesFromTheListArePastedUnderTheirOwnNames)
{
    WriteBytes("a/x.wad", "x");
    WriteBytes("a/y.pak", "y");
    fs::create_directories(Path("b"));
    clip.SetCopy({Path("a/x.wad"), Path("a/y.pak")});
    ASSERT_EQ(clip.Paste(Path("b")), 1); // a destination without its separator works too
    EXPECT_EQ(ReadBytes("b/x.wad"), "x");
    EXPECT_EQ(ReadBytes("b/y.pak"), "y");
    clip.SetCut({Path("a/x.wad")});
    // The copy above already put x.wad into b, so the move asks whether to replace it. Yes lets it
    // go on and the source disappears.
    TestScriptMessageBox(IDYES);
    ASSERT_EQ(clip.Paste(Dir("b")), 1);
    EXPECT_FALSE(Exists("a/x.wad"));
}

TEST_F(ClipboardTest, LinksAreCopiedAndDeletedAsLinksNeverFollowed)
{
    WriteBytes("outside/precious.dat", "keep");
    WriteBytes("tree/file.txt", "f");
    // One link leads to a directory and the next to a file, both outside the tree. Code that
    // followed either would copy or delete precious.dat, which the checks below would show.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/precious.dat").c_str(), Path("tree/flink").c_str()), 0);
    fs::create_directories(Path("copy"));
    clip.SetCopy({Dir("tree")});
    ASSERT_EQ(clip.Paste(Dir("copy")), 1);
    // is_symlink looks at the entry itself, so a real directory or file copied in place of the
    // link would fail here.
    EXPECT_TRUE(fs::is_symlink(Path("copy/tree/link")));
    EXPECT_TRUE(fs::is_symlink(Path("copy/tree/flink")));
    EXPECT_EQ(ReadBytes("copy/tree/file.txt"), "f");

    // The pasted tree goes first, then its source. Each holds links into outside, so the file
    // there is put at risk twice before it is read back.
    EXPECT_EQ(clip.DeleteDirectory(Dir("copy/tree")), 1);
    EXPECT_EQ(clip.DeleteDirectory(Dir("tree")), 1);
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ(ReadBytes("outside/precious.dat"), "keep");

    // A directory that is itself a link goes as a link, its target untouched.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("project").c_str()), 0);
    // The path ends in a slash, and POSIX resolves such a name through the link to its target. The
    // link has to be removed by its bare name, or the call would not reach the link itself.
    EXPECT_EQ(clip.DeleteDirectory(Dir("project")), 1);
    EXPECT_FALSE(Exists("project"));
    EXPECT_EQ(ReadBytes("outside/precious.dat"), "keep");
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(ClipboardTest, DeleteRemovesTheTreeWithReadOnlyAndHiddenParts)
{
    MakeTree();
    WriteBytes("quake/id1/maps/.hidden/h.txt", "h");
    fs::create_directories(Path("quake/id1/maps/locked"));
    WriteBytes("quake/id1/maps/locked/l.txt", "l");
    // On POSIX an ordinary user cannot remove entries from a directory without write permission,
    // so the delete must give the bit back before it can take l.txt. The file is written first for
    // the same reason.
    fs::permissions(
        Path("quake/id1/maps/locked"), fs::perms::owner_write, fs::perm_options::remove);
    // The path has no closing slash here, unlike in the other tests, and DeleteDirectory accepts
    // both forms.
    EXPECT_EQ(clip.DeleteDirectory(Path("quake/id1/maps")), 1);
    EXPECT_FALSE(Exists("quake/id1/maps"));
    EXPECT_TRUE(Exists("quake/id1"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(ClipboardTest, NamesWindowsDoesNotAllowStayAndAreNamed)
{
    WriteBytes("src/good.txt", "g");
    // The star, backslash and question mark are legal in POSIX file names but reserved on Windows,
    // so these files can exist on disk while the paste cannot name them.
    WriteBytes("src/star*.txt", "s");
    WriteBytes("src/back\\slash.txt", "b");
    WriteBytes("src/what?.txt", "w");
    fs::create_directories(Path("dst"));
    clip.SetCut({Dir("src")});
    // The paste counts as done although three of the four files stay behind. The message box, not
    // the return value, tells the user about them.
    ASSERT_EQ(clip.Paste(Dir("dst")), 1);
    EXPECT_EQ(ReadBytes("dst/src/good.txt"), "g");
    EXPECT_FALSE(Exists("dst/src/star*.txt"));
    EXPECT_EQ(ReadBytes("src/star*.txt"), "s") << "not moved, so not deleted";
    EXPECT_EQ(ReadBytes("src/back\\slash.txt"), "b");
    auto log = TestMessageBoxLog();
    // The refused names are gathered into one box instead of one box per file.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("back\\slash.txt"), std::string::npos) << log[0].text;
    EXPECT_NE(log[0].text.find("star*.txt"), std::string::npos);

    // Deleting never lets a wildcard reach other files.
    WriteBytes("other/a.txt", "a");
    WriteBytes("other/*.txt", "*");
    TestClearMessageBoxLog();
    // The delete is partial: a.txt goes, the file named with a star stays, and because the
    // directory could not be emptied the answer is 0.
    EXPECT_EQ(clip.DeleteDirectory(Dir("other")), 0);
    EXPECT_EQ(ReadBytes("other/*.txt"), "*");
    EXPECT_FALSE(Exists("other/a.txt"));
    log = TestMessageBoxLog();
    // The general failure comes first, with the directory as its caption, followed by a box that
    // names the file left over.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Couldn't delete directory!");
    EXPECT_EQ(log[0].caption, Dir("other"));
    EXPECT_NE(log[1].text.find("*.txt"), std::string::npos);
    TestClearMessageBoxLog();
    EXPECT_EQ(clip.DeleteFile(Path("other/*.txt")), 0);
    EXPECT_EQ(ReadBytes("other/*.txt"), "*");
}

TEST_F(ClipboardTest, VanishedSourcesAndFoldersFailCleanly)
{
    WriteBytes("a/x.wad", "x");
    fs::create_directories(Path("b"));
    // The missing file stands first, so its failure stops the move before x.wad is taken. Even so
    // the paste answers 1 and the clipboard is emptied.
    clip.SetCut({Path("a/gone.wad"), Path("a/x.wad")});
    EXPECT_EQ(clip.Paste(Dir("b")), 1);
    EXPECT_EQ(ReadBytes("a/x.wad"), "x") << "the failed move leaves the source";
    EXPECT_TRUE(clip.IsEmpty());

    // A directory that does not exist is treated like one without files: the paste answers 1 and
    // creates nothing at the destination.
    clip.SetCopy({Dir("a/vanished")});
    EXPECT_EQ(clip.Paste(Dir("b")), 1);
    EXPECT_FALSE(Exists("b/vanished"));

    TestClearMessageBoxLog();
    EXPECT_EQ(clip.DeleteDirectory(Dir("never")), 0);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Couldn't delete directory!");
    EXPECT_EQ(clip.DeleteFile(Path("a/gone.wad")), 0);
    log = TestMessageBoxLog(); // the shell's own error, then ours
    // The log was not cleared after the directory failure, so its one box plus the two for the
    // file make three, and the last has index 2.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].text, "Couldn't delete file!");
    EXPECT_EQ(log[2].caption, Path("a/gone.wad"));
}

} // namespace
