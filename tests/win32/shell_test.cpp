// The shell: file operations on real folders, opening programs and documents, the scripted folder
// browser and the task bar.
#include "kernel_fixture.h"
#include "support/WaitUntil.h"
#include "win32/testing_media.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A double-zero-terminated list.
std::string List(std::initializer_list<std::string> paths)
{
    // {"a", "b"} becomes a, zero, b, zero, zero. The zeros are added as characters, because
    // appending a C string would stop at the first one.
    std::string out;
    for (const std::string& p : paths) {
        out += p;
        out += '\0';
    }
    out += '\0';
    return out;
}

// Every test starts from the same small tree: src/a.txt, src/sub/b.txt and src/sub/deeper/c.txt.
// Questions are answered by scripted message boxes, and each box shown is logged, so tests check
// both the files and what was asked.
class FileOpTest : public KernelFolder {
protected:
    void SetUp() override
    {
        // The base goes first, since Path and WriteBytes below work in the folder it prepares.
        KernelFolder::SetUp();
        TestResetDesktop(800, 600);
        // Boxes or answers left by an earlier test would upset the counts and reply to the wrong
        // question.
        TestClearMessageBoxLog();
        TestClearScripts();
        WriteBytes("src/a.txt", "alpha");
        WriteBytes("src/sub/b.txt", "beta");
        WriteBytes("src/sub/deeper/c.txt", "gamma");
        // The desktop's trash inside the test's folder, never the user's.
        const char* was = std::getenv("XDG_DATA_HOME");
        // Kept apart from the text, because a variable that is unset and one that is set but empty
        // must be restored differently.
        hadDataHome = was != nullptr;
        // Copied before setenv runs, as the pointer from getenv may not stay valid after the
        // environment changes.
        oldDataHome = was ? was : "";
        setenv("XDG_DATA_HOME", Path("share").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadDataHome)
            setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Drops answers that the test never used.
        TestClearScripts();
        KernelFolder::TearDown();
    }
    bool hadDataHome = false;
    std::string oldDataHome;
    // Windows-style spelling of a path in the folder.
    std::string Win(const std::string& name)
    {
        // Turns /tmp/t/src/a.txt into C:\tmp\t\src\a.txt. Letter case is left alone, so tests
        // choose it through the name they pass.
        std::string p = Path(name);
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return "C:" + p;
    }
    // Runs one operation and returns its code. from and to must already be double-zero-terminated,
    // as List makes them, and an empty to stands for no destination, as in a delete.
    int Run(UINT func, const std::string& from, const std::string& to, FILEOP_FLAGS flags,
        BOOL* aborted = nullptr)
    {
        SHFILEOPSTRUCTA op{};
        op.wFunc = func;
        op.pFrom = from.c_str();
        op.pTo = to.empty() ? nullptr : to.c_str();
        op.fFlags = flags;
        // A value that is not FALSE, so a test expecting FALSE passes only if the operation really
        // wrote the field.
        op.fAnyOperationsAborted = 12345;
        int r = SHFileOperationA(&op);
        if (aborted)
            *aborted = op.fAnyOperationsAborted;
        return r;
    }
    // Looks at the entry itself without following it, so a link whose target is gone still counts
    // as there.
    bool There(const std::string& name) { return fs::exists(fs::symlink_status(Path(name))); }
};

// Pairs each source with its own destination and makes missing folders unasked. Replacing a file
// still asks.
const FILEOP_FLAGS kPaste = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;
// Asks nothing and shows no progress. With FOF_ALLOWUNDO the items go to the trash.
const FILEOP_FLAGS kQuietDelete = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;

} // namespace

TEST_F(FileOpTest, PasteCopiesAndMovesOneToOneMakingFolders)
{
    BOOL aborted = TRUE;
    // The second source is spelled in capitals although the file is src/sub/b.txt, so sources are
    // found whatever their case. The folders dst/x and dst/x/sub do not exist yet.
    EXPECT_EQ(Run(FO_COPY, List({Win("src/a.txt"), Win("SRC/SUB/B.TXT")}),
                  List({Win("dst/x/a.txt"), Win("dst/x/sub/b.txt")}), kPaste, &aborted),
        0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(ReadBytes("dst/x/a.txt"), "alpha");
    EXPECT_EQ(ReadBytes("dst/x/sub/b.txt"), "beta");
    EXPECT_TRUE(There("src/a.txt"));

    // A folder moves with everything below it, and its new parent is made on the way.
    EXPECT_EQ(Run(FO_MOVE, List({Win("src/sub")}), List({Win("moved/sub")}), kPaste, &aborted), 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(ReadBytes("moved/sub/deeper/c.txt"), "gamma");
    EXPECT_FALSE(There("src/sub"));
    // Neither call may have asked: kPaste covers the new folders, and no file was in the way.
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(FileOpTest, ReplacingAsksAndAMoveReportsWhatStayedBehind)
{
    WriteBytes("dst/a.txt", "old");
    BOOL aborted = FALSE;
    // The answer has to be queued before the call, because the box is answered while the operation
    // runs.
    TestScriptMessageBox(IDNO);
    EXPECT_EQ(
        Run(FO_MOVE, List({Path("src/a.txt")}), List({Path("dst/a.txt")}), kPaste, &aborted), 0);
    // No skips the file and is not an error, so the call returns 0 and only this flag shows that
    // something was left out.
    EXPECT_TRUE(aborted) << "the source was not moved";
    EXPECT_EQ(ReadBytes("dst/a.txt"), "old");
    EXPECT_EQ(ReadBytes("src/a.txt"), "alpha");
    ASSERT_EQ(TestMessageBoxLog().size(), 1u);
    // The question names the file in quotes, without its folder.
    EXPECT_NE(TestMessageBoxLog()[0].text.find("\"a.txt\""), std::string::npos);

    TestScriptMessageBox(IDYES);
    EXPECT_EQ(
        Run(FO_MOVE, List({Path("src/a.txt")}), List({Path("dst/a.txt")}), kPaste, &aborted), 0);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(ReadBytes("dst/a.txt"), "alpha");
    EXPECT_FALSE(There("src/a.txt"));

    // The move above took the source away. The new content differs from the target's, so an
    // unwanted overwrite would show.
    WriteBytes("src/a.txt", "again");
    TestScriptMessageBox(IDCANCEL);
    // Cancel stops the whole operation and gives an error code, unlike No above.
    EXPECT_EQ(Run(FO_COPY, List({Path("src/a.txt")}), List({Path("dst/a.txt")}), kPaste, &aborted),
        ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ReadBytes("dst/a.txt"), "alpha");

    // No answer is scripted here. A box would therefore be cancelled, so the result 0 also shows
    // that nothing was asked.
    EXPECT_EQ(Run(FO_COPY, List({Path("src/a.txt")}), List({Path("dst/a.txt")}),
                  kPaste | FOF_NOCONFIRMATION, &aborted),
        0);
    EXPECT_EQ(ReadBytes("dst/a.txt"), "again");
}

TEST_F(FileOpTest, NewFoldersAreAskedForUnlessToldNot)
{
    BOOL aborted = FALSE;
    // Unscripted on the headless desktop: the box is cancelled, nothing is made.
    EXPECT_EQ(Run(FO_COPY, List({Path("src/a.txt")}), List({Path("new/a.txt")}), FOF_MULTIDESTFILES,
                  &aborted),
        ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(There("new"));
    // The same call with a Yes makes the folder and copies. kPaste would not do here, since its
    // FOF_NOCONFIRMMKDIR suppresses the question.
    TestScriptMessageBox(IDYES);
    EXPECT_EQ(Run(FO_COPY, List({Path("src/a.txt")}), List({Path("new/a.txt")}), FOF_MULTIDESTFILES,
                  &aborted),
        0);
    EXPECT_EQ(ReadBytes("new/a.txt"), "alpha");
}

TEST_F(FileOpTest, DeletingHonoursTheConfirmationFlags)
{
    BOOL aborted = FALSE;
    // Refusing a delete gives ERROR_CANCELLED, whereas refusing to replace a file gives 0.
    // FOF_ALLOWUNDO alone does not silence the question.
    TestScriptMessageBox(IDNO);
    EXPECT_EQ(
        Run(FO_DELETE, List({Path("src/sub")}), "", FOF_ALLOWUNDO, &aborted), ERROR_CANCELLED);
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(There("src/sub/deeper/c.txt"));
    ASSERT_EQ(TestMessageBoxLog().size(), 1u);
    EXPECT_EQ(TestMessageBoxLog()[0].text, "Are you sure you want to delete \"sub\"?");
    EXPECT_EQ(TestMessageBoxLog()[0].caption, "Confirm Folder Delete");

    // One Yes is enough for both items, since a list is asked about once, by its count.
    TestScriptMessageBox(IDYES);
    EXPECT_EQ(Run(FO_DELETE, List({Path("src/sub"), Path("src/a.txt")}), "", 0, &aborted), 0);
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(There("src/sub"));
    EXPECT_FALSE(There("src/a.txt"));
    // The log still holds the refused question at index 0, so this one is at index 1.
    EXPECT_EQ(TestMessageBoxLog()[1].text, "Are you sure you want to delete these 2 items?");

    WriteBytes("gone/x.txt", "x");
    TestClearMessageBoxLog();
    // GONE finds the folder gone: deleting ignores case as copying does.
    EXPECT_EQ(Run(FO_DELETE, List({Win("GONE")}), "", kQuietDelete, &aborted), 0);
    EXPECT_FALSE(There("gone"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

namespace {

// %XX escapes turned back into bytes.
std::string UrlDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // Decodes only when both digits are present, so a '%' in the last two places is kept as it
        // is. In "a%20b" the '%' is at 1, the digits at 2 and 3 give a space, and the loop goes on
        // at 'b'.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += (char)std::stoi(text.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The key=value lines of a .trashinfo file after its "[Trash Info]" header; empty if the
// header is not its first line.
std::map<std::string, std::string> TrashInfo(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "[Trash Info]")
        return keys;
    // Splits at the first '=', so a value may contain more of them. Lines without one are skipped,
    // a repeated key keeps its last value, and escapes are left for UrlDecoded.
    while (std::getline(in, line))
        if (size_t eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
}

} // namespace

TEST_F(FileOpTest, DeletingAsksAndMayGoToTheTrash)
{
    struct Case {
        const char* what;
        const char* name; // made under case<N>/, a folder when it ends in '/'
        FILEOP_FLAGS flags;
        int answer; // the scripted answer to the question, 0 for none expected
        int result;
        // stays means the item is still in its old place, trashed that it lies in the trash. When
        // both are false it was deleted for good.
        bool aborted, stays, trashed;
    } cases[] = {
        {"asked, yes", "one.txt", 0, IDYES, 0, false, false, false},
        {"asked, no", "one.txt", 0, IDNO, ERROR_CANCELLED, true, true, false},
        {"asked, no, with undo", "one.txt", FOF_ALLOWUNDO, IDNO, ERROR_CANCELLED, true, true,
            false},
        {"not asked", "one.txt", FOF_NOCONFIRMATION, 0, 0, false, false, false},
        {"asked, yes, to the trash", "my file.txt", FOF_ALLOWUNDO, IDYES, 0, false, false, true},
        {"not asked, to the trash", "one.txt", FOF_NOCONFIRMATION | FOF_ALLOWUNDO, 0, 0, false,
            false, true},
        {"a folder to the trash", "tree/", FOF_NOCONFIRMATION | FOF_ALLOWUNDO, 0, 0, false, false,
            true},
    };
    // The trash lies under XDG_DATA_HOME, which SetUp points at the test's own share folder.
    const std::string trash = Path("share/Trash");
    int index = 0;
    for (const Case& c : cases) {
        // A folder for each case, so that files which stay behind after a No cannot meet a later
        // case.
        std::string base = "case" + std::to_string(index++) + "/";
        std::string name = c.name;
        bool isFolder = name.back() == '/';
        // The slash only marks a folder. It is dropped because the bare name is used for the path,
        // the question and the trash entry. The file two levels down shows that the whole tree
        // travels.
        if (isFolder) {
            name.pop_back();
            WriteBytes(base + name + "/inner/deep.txt", "deep");
        } else {
            WriteBytes(base + name, "content");
        }
        // Several cases delete a one.txt. With an earlier one still in the trash, the next would
        // be stored under a numbered name and the check for its plain name would fail.
        fs::remove_all(trash);
        TestClearMessageBoxLog();
        // Queued only when a question is expected, as an unused answer would be left over for the
        // next case.
        if (c.answer)
            TestScriptMessageBox(c.answer);
        BOOL aborted = FALSE;
        EXPECT_EQ(Run(FO_DELETE, List({Path(base + name)}), "", c.flags, &aborted), c.result)
            << c.what;
        EXPECT_EQ((bool)aborted, c.aborted) << c.what;
        // Fatal because the checks below read the first box of the log.
        ASSERT_EQ(TestMessageBoxLog().size(), c.answer ? 1u : 0u) << c.what;
        if (c.answer) {
            EXPECT_EQ(TestMessageBoxLog()[0].text,
                "Are you sure you want to delete \"" + name + "\"?")
                << c.what;
            // The low four bits of the type hold the set of buttons. The other bits, such as the
            // icon, are not checked.
            EXPECT_EQ(TestMessageBoxLog()[0].type & 0xF, (UINT)MB_YESNO) << c.what;
        }
        EXPECT_EQ(There(base + name), c.stays) << c.what;
        std::string kept = trash + "/files/" + name;
        EXPECT_EQ(fs::exists(fs::symlink_status(kept)), c.trashed) << c.what;
        if (!c.trashed)
            continue;
        if (isFolder) {
            std::ifstream in(kept + "/inner/deep.txt");
            // The extra parentheses keep this from being read as a function declaration. The empty
            // braces are the end-of-stream iterator.
            std::string got((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(got, "deep") << c.what;
        } else {
            std::ifstream in(kept);
            std::string got((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(got, "content") << c.what;
        }
        std::ifstream info(trash + "/info/" + name + ".trashinfo");
        ASSERT_TRUE(info.good()) << c.what;
        std::string text((std::istreambuf_iterator<char>(info)), {});
        auto keys = TrashInfo(text);
        // Checked before any lookup, since indexing the map with a missing key would add it and
        // change the count.
        ASSERT_EQ(keys.size(), 2u) << c.what << ":\n" << text;
        // The stored path must be escaped: "my file.txt" may not appear with its space. The next
        // check decodes it and expects the full original path.
        EXPECT_EQ(keys["Path"].find(' '), std::string::npos) << "encoded: " << keys["Path"];
        EXPECT_EQ(UrlDecoded(keys["Path"]), Path(base + name)) << c.what;
        // YYYY-MM-DDThh:mm:ss, local time.
        const std::string& date = keys["DeletionDate"];
        // With every digit turned into 9, one comparison checks the length and the place of each
        // separator, whatever the time of the run.
        std::string shape = date;
        for (char& ch : shape)
            if (isdigit((unsigned char)ch))
                ch = '9';
        EXPECT_EQ(shape, "9999-99-99T99:99:99") << date;
        // The shape accepts any digits, so the century is checked as well.
        EXPECT_EQ(date.compare(0, 2, "20"), 0) << date;
    }
}

TEST_F(FileOpTest, TheTrashKeepsItemsOfTheSameNameApart)
{
    const std::string trash = Path("share/Trash");
    const FILEOP_FLAGS undo = FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    std::vector<std::string> contents = {"first", "second", "third"};
    // Three files with one name come from different folders. The first keeps its name and the next
    // become map.2.bsp and map.3.bsp, with the number placed before the extension.
    for (size_t i = 0; i < contents.size(); i++) {
        std::string place = "place" + std::to_string(i) + "/map.bsp";
        WriteBytes(place, contents[i]);
        ASSERT_EQ(Run(FO_DELETE, List({Path(place)}), "", undo), 0);
        EXPECT_FALSE(There(place));
    }
    // An info file someone else made first keeps its name too.
    WriteBytes("share/Trash/info/map.4.bsp.trashinfo", "[Trash Info]\n");
    // map.4.bsp is free among the stored files, but its info name is taken. A name must be free in
    // both places, so this file becomes map.5.bsp.
    WriteBytes("place3/map.bsp", "fourth");
    ASSERT_EQ(Run(FO_DELETE, List({Path("place3/map.bsp")}), "", undo), 0);
    struct Kept {
        const char* name;
        const char* content;
        const char* from;
    } kept[] = {{"map.bsp", "first", "place0/map.bsp"}, {"map.2.bsp", "second", "place1/map.bsp"},
        {"map.3.bsp", "third", "place2/map.bsp"}, {"map.5.bsp", "fourth", "place3/map.bsp"}};
    // Content and original path are checked together, so a mix-up between a stored file and
    // another one's info would show.
    for (const Kept& k : kept) {
        std::ifstream in(trash + "/files/" + k.name);
        std::string got((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(got, k.content) << k.name;
        std::ifstream info(trash + "/info/" + k.name + ".trashinfo");
        std::string text((std::istreambuf_iterator<char>(info)), {});
        EXPECT_EQ(UrlDecoded(TrashInfo(text)["Path"]), Path(k.from)) << k.name;
    }
    // Nothing may be stored under the name whose info belongs to someone else.
    EXPECT_FALSE(fs::exists(trash + "/files/map.4.bsp"));
}

// A trash on another file system than the file: copied there whole, then removed here.
TEST_F(FileOpTest, TheTrashOnAnotherFileSystemTakesACopy)
{
    struct stat here {
    }, shm{};
    // Differing device numbers mean two file systems, between which a plain rename fails. Without
    // a second one that can be written to, the copying path cannot be reached and the test is
    // skipped.
    if (stat(folder.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0
        || here.st_dev == shm.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system (/dev/shm) here";
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char made[] = "/dev/shm/kelbor-trash-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    std::string data = made;
    // Takes the place of the setting made in SetUp. TearDown still restores the value from before
    // the test.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(Run(FO_DELETE, List({Path("src/sub")}), "", FOF_NOCONFIRMATION | FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(There("src/sub"));
    std::ifstream in(data + "/Trash/files/sub/deeper/c.txt");
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "gamma");
    std::ifstream info(data + "/Trash/info/sub.trashinfo");
    std::string text((std::istreambuf_iterator<char>(info)), {});
    EXPECT_EQ(UrlDecoded(TrashInfo(text)["Path"]), Path("src/sub"));
    // This folder lies outside the test's own, so it is removed here. The error code keeps a
    // failed removal from throwing.
    std::error_code ignored;
    fs::remove_all(data, ignored);
}

TEST_F(FileOpTest, LinksAreNeverFollowedOutOfTheTree)
{
    WriteBytes("outside/secret.txt", "keep me");
    // An absolute link to a folder outside src. Following it would pull that folder's files into a
    // copy, or delete them.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("src/out").c_str()), 0);
    // A relative link to a file, which has to survive the copy as a link too.
    ASSERT_EQ(symlink("a.txt", Path("src/link.txt").c_str()), 0);
    EXPECT_EQ(Run(FO_COPY, List({Path("src")}), List({Path("copy")}), kPaste), 0);
    EXPECT_TRUE(fs::is_symlink(Path("copy/out")));
    // The link text is copied unchanged, so the copy points at the same outside folder as the
    // original.
    EXPECT_EQ(fs::read_symlink(Path("copy/out")), fs::path(Path("outside")));
    EXPECT_TRUE(fs::is_symlink(Path("copy/link.txt")));
    EXPECT_EQ(ReadBytes("copy/sub/deeper/c.txt"), "gamma");

    EXPECT_EQ(Run(FO_DELETE, List({Path("copy"), Path("src")}), "", kQuietDelete), 0);
    EXPECT_FALSE(There("copy"));
    EXPECT_FALSE(There("src"));
    // The delete removed the links in both trees, not the folder they point to.
    EXPECT_EQ(ReadBytes("outside/secret.txt"), "keep me");
}

TEST_F(FileOpTest, RefusalsChangeNothing)
{
    // Each case names the operation, its two lists and the code it must be refused with. As a
    // refusal changes nothing, all cases can share the starting tree.
    struct Case {
        const char* what;
        UINT func;
        std::string from, to;
        FILEOP_FLAGS flags;
        int result;
    } cases[] = {
        {"folder into itself", FO_MOVE, List({Path("src")}), List({Path("src/sub/src")}), kPaste,
            DE_DESTSUBTREE},
        {"file onto itself", FO_COPY, List({Path("src/a.txt")}), List({Path("src/a.txt")}), kPaste,
            DE_SAMEFILE},
        {"missing source", FO_COPY, List({Path("src/none.txt")}), List({Path("dst/none.txt")}),
            kPaste, ERROR_FILE_NOT_FOUND},
        {"lists of unequal length", FO_COPY, List({Path("src/a.txt"), Path("src/sub")}),
            List({Path("dst/a.txt")}), kPaste, DE_INVALIDFILES},
        {"rename into another folder", FO_RENAME, List({Path("src/a.txt")}),
            List({Path("src/sub/a.txt")}), 0, DE_DIFFDIR},
        {"rename onto a file", FO_RENAME, List({Path("src/sub/b.txt")}),
            List({Path("src/sub/deeper")}), 0, ERROR_ALREADY_EXISTS},
        {"file onto a folder", FO_COPY, List({Path("src/a.txt")}), List({Path("src/sub")}), kPaste,
            DE_FILEDESTISFLD},
    };
    for (const Case& c : cases) {
        TestClearMessageBoxLog();
        BOOL aborted = FALSE;
        // The first run may show its error, and exactly one box is expected for it.
        EXPECT_EQ(Run(c.func, c.from, c.to, c.flags, &aborted), c.result) << c.what;
        EXPECT_TRUE(aborted) << c.what;
        EXPECT_EQ(TestMessageBoxLog().size(), 1u) << c.what << ": one error box";
        // The same call with FOF_NOERRORUI must give the same code, and the log must still hold
        // only the first run's box.
        EXPECT_EQ(Run(c.func, c.from, c.to, c.flags | FOF_NOERRORUI), c.result) << c.what;
        EXPECT_EQ(TestMessageBoxLog().size(), 1u) << c.what << ": none without error UI";
        EXPECT_EQ(ReadBytes("src/a.txt"), "alpha") << c.what;
        EXPECT_EQ(ReadBytes("src/sub/deeper/c.txt"), "gamma") << c.what;
        // No destination folder may be made before the refusal, although kPaste would allow making
        // it.
        EXPECT_FALSE(There("dst")) << c.what;
    }
}

TEST_F(FileOpTest, RenamesCollisionsWildcardsAndOneTargetFolder)
{
    // A bare new name is taken within the source's folder, so the file ends up as src/renamed.txt.
    EXPECT_EQ(Run(FO_RENAME, List({Path("src/a.txt")}), List({"renamed.txt"}), 0), 0);
    EXPECT_EQ(ReadBytes("src/renamed.txt"), "alpha");
    // Copying a file onto itself is refused with DE_SAMEFILE in the test above. With
    // FOF_RENAMEONCOLLISION the copy takes a new name instead.
    EXPECT_EQ(Run(FO_COPY, List({Path("src/renamed.txt")}), List({Path("src/renamed.txt")}),
                  kPaste | FOF_RENAMEONCOLLISION),
        0);
    EXPECT_EQ(ReadBytes("src/Copy of renamed.txt"), "alpha");

    // Capitals in the extension, to show that *.txt matches without regard to case.
    WriteBytes("src/sub/B2.TXT", "beta 2");
    WriteBytes("src/sub/skip.dat", "no");
    fs::create_directories(Path("into"));
    // Without FOF_MULTIDESTFILES the single destination is a folder that receives every match. It
    // has to exist first, so it is made above.
    EXPECT_EQ(Run(FO_COPY, List({Path("src/sub/*.txt")}), List({Path("into")}), FOF_FILESONLY), 0);
    EXPECT_EQ(ReadBytes("into/b.txt"), "beta");
    EXPECT_EQ(ReadBytes("into/B2.TXT"), "beta 2");
    EXPECT_FALSE(There("into/skip.dat"));
    EXPECT_FALSE(There("into/deeper"));
}

// ---------------------------------------------------------------------------------------------
// ShellExecute.

namespace {

// Programs are checked through a small script that writes down how it was started. It serves both
// as the program to run and as the opener for documents.
class ExecuteTest : public KernelFolder {
protected:
    void SetUp() override
    {
        KernelFolder::SetUp();
        // Records its working folder and arguments, one a line.
        WriteBytes("record.sh",
            "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.out.tmp\"\n"
            "mv \"$0.out.tmp\" \"$0.out\"\n");
        // The script needs the execute bit to be started. It builds its output under a temporary
        // name and renames it, so a waiting test sees only complete files. The output is named
        // after $0, so a copy called Tool writes Tool.out.
        chmod(Path("record.sh").c_str(), 0755);
        // Documents, folders and addresses now go to the recorder instead of the desktop's real
        // opener.
        TestSetShellOpener(Path("record.sh").c_str());
    }
    void TearDown() override
    {
        TestResetShellOpener();
        KernelFolder::TearDown();
    }
    // The output of a recorder run, waited for (the program runs on its own).
    std::string Output(const std::string& name)
    {
        // ShellExecuteA does not wait for the program to end, so the file is looked for again
        // after each 10 ms pause.
        testwait::WaitUntil([&] { return fs::exists(Path(name)); }, [] { Sleep(10); });
        return ReadBytes(name);
    }
};

// ShellExecuteA returns a number in the guise of a handle: above 32 is success, anything else an
// error code.
INT_PTR Code(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

} // namespace

TEST_F(ExecuteTest, ProgramsGetTheirParametersAsWordsWithoutAShell)
{
    fs::create_directories(Path("work"));
    // Quotes group words, and $, ; and backquotes pass through unchanged, as no shell reads them.
    // A backslash is plain text except before a quote: the closing \" yields a literal quote, and
    // the end of the string ends the last argument.
    HINSTANCE h = ShellExecuteA(nullptr, "open", Path("record.sh").c_str(),
        "one \"two words\" $HOME;rm`x` \"C:\\Quake\\id1\\\"", Path("work").c_str(), SW_SHOWNORMAL);
    EXPECT_GT(Code(h), 32);
    // The first line is the working folder, here the one given in the call, and then comes one
    // bracketed line for each argument.
    EXPECT_EQ(Output("record.sh.out"),
        Path("work") + "\n[one]\n[two words]\n[$HOME;rm`x`]\n[C:\\Quake\\id1\"]\n");
}

TEST_F(ExecuteTest, AProgramNamedWithExeRunsWithoutIt)
{
    // The copy has no extension and a different case, yet the call below asks for TOOL.EXE and
    // must find it.
    fs::copy_file(Path("record.sh"), Path("Tool"));
    chmod(Path("Tool").c_str(), 0755);
    HINSTANCE h
        = ShellExecuteA(nullptr, "open", (folder + "\\TOOL.EXE").c_str(), "-x", nullptr, SW_SHOW);
    EXPECT_GT(Code(h), 32);
    // Searched for rather than compared whole, because no working folder is given and the first
    // line is left open.
    EXPECT_NE(Output("Tool.out").find("\n[-x]\n"), std::string::npos);
}

TEST_F(ExecuteTest, BatchFilesRunWithTheSystemShell)
{
    // Written aside and renamed, so the wait below never reads a half-written file.
    WriteBytes("Game.BAT", "echo ran > batch.tmp\nmv batch.tmp batch.out\n");
    // The null verb means the default action, and game.bat finds Game.BAT. The script writes to a
    // relative name, so the working folder decides where batch.out appears.
    HINSTANCE h = ShellExecuteA(
        nullptr, nullptr, Path("game.bat").c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    EXPECT_GT(Code(h), 32);
    EXPECT_EQ(Output("batch.out"), "ran\n");
}

TEST_F(ExecuteTest, DocumentsFoldersAndAddressesGoToTheOpener)
{
    WriteBytes("readme.txt", "text");
    // file is what the caller passes and seen what the opener must receive: real spelling and
    // forward slashes for files, addresses unchanged.
    struct Case {
        std::string file;
        std::string seen;
    } cases[] = {
        {Path("readme.txt"), Path("readme.txt")},
        {folder + "\\README.TXT", Path("readme.txt")},
        {folder, folder},
        {"http://example.org/a b", "http://example.org/a b"},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // Without this the wait would end at once on the previous case's output.
        fs::remove(Path("record.sh.out"), ignored);
        HINSTANCE h = ShellExecuteA(nullptr, "open", c.file.c_str(), "ignored", nullptr, SW_SHOW);
        EXPECT_GT(Code(h), 32) << c.file;
        std::string out = Output("record.sh.out");
        // The brackets show that the space in the address did not split it into two arguments. The
        // leading newline is the end of the working folder's line.
        EXPECT_NE(out.find("\n[" + c.seen + "]\n"), std::string::npos) << out;
        // Parameters are for programs, so they must not reach the opener along with a document.
        EXPECT_EQ(out.find("ignored"), std::string::npos) << out;
    }
}

TEST_F(ExecuteTest, FailuresAnswerTheWin32Codes)
{
    WriteBytes("doc.txt", "text");
    // The two letters that begin a Windows program and nothing more: the file is found but cannot
    // be run.
    WriteBytes("tool.exe", "MZ");
    // A missing file in an existing folder and a missing folder give different codes. The fourth
    // case has a good document but a working folder that does not exist, and that alone fails the
    // call.
    struct Case {
        const char* verb;
        std::string file;
        const char* folderArg;
        INT_PTR code;
    } cases[] = {
        {"open", Path("none.txt"), nullptr, SE_ERR_FNF},
        {"open", Path("nowhere/none.txt"), nullptr, SE_ERR_PNF},
        {"print", Path("doc.txt"), nullptr, SE_ERR_NOASSOC},
        {"open", Path("doc.txt"), "/no/such/folder", SE_ERR_PNF},
        {"open", Path("tool.exe"), nullptr, ERROR_BAD_FORMAT},
        {"open", "", nullptr, SE_ERR_FNF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Code(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, c.folderArg, SW_SHOW)),
            c.code)
            << c.verb << " " << c.file;
    // From here the document has no opener and answers SE_ERR_NOASSOC. TearDown puts the usual one
    // back.
    TestSetShellOpener("");
    EXPECT_EQ(
        Code(ShellExecuteA(nullptr, "open", Path("doc.txt").c_str(), nullptr, nullptr, SW_SHOW)),
        SE_ERR_NOASSOC);
}

// ---------------------------------------------------------------------------------------------
// Folder browser and task bar.

namespace {

int CALLBACK SelectInitial(HWND hwnd, UINT message, LPARAM, LPARAM data)
{
    // The selection can be set only once the browser exists, which this message announces. TRUE
    // says that data is a path string and not an item list.
    if (message == BFFM_INITIALIZED)
        SendMessageA(hwnd, BFFM_SETSELECTION, TRUE, data);
    return 0;
}

class BrowseTest : public KernelFolder {
protected:
    void SetUp() override
    {
        KernelFolder::SetUp();
        TestResetDesktop(800, 600);
        TestClearFolderScripts();
    }
    void TearDown() override
    {
        TestClearFolderScripts();
        KernelFolder::TearDown();
    }
    // Runs the browser as the workstation's folder picker does; "" when cancelled.
    std::string Pick(const char* initial)
    {
        // The filler would reach displayName if the browser wrote no name of its own.
        char name[MAX_PATH] = "unchanged";
        BROWSEINFOA bi{};
        bi.pszDisplayName = name;
        bi.lpszTitle = "Choose a Directory:";
        bi.lpfn = SelectInitial;
        // Handed on to SelectInitial as its data argument. The pointer must stay valid until the
        // browser returns.
        bi.lParam = (LPARAM)initial;
        LPITEMIDLIST list = SHBrowseForFolderA(&bi);
        // A null list means cancelled, and then there is nothing to free.
        if (!list)
            return std::string();
        char path[MAX_PATH] = {};
        EXPECT_TRUE(SHGetPathFromIDListA(list, path));
        displayName = name;
        LPMALLOC malloc = nullptr;
        EXPECT_EQ(SHGetMalloc(&malloc), S_OK);
        // The list belongs to the caller and must go back through the shell's allocator, once the
        // path has been read from it.
        malloc->Free(list);
        return path;
    }
    std::string displayName;
};

} // namespace

TEST_F(BrowseTest, AnswersFromTheScriptOrConfirmsTheProgramsSelection)
{
    fs::create_directories(Path("Quake/ID1"));
    // Wrong case, backslashes and a trailing separator: the answer must still be the folder's real
    // spelling.
    TestScriptFolder((folder + "\\quake\\id1\\").c_str());
    EXPECT_EQ(Pick(nullptr), Path("Quake/ID1"));
    // The display name is the last folder alone, while the list gives the whole path.
    EXPECT_EQ(displayName, "ID1");

    TestScriptFolder(""); // confirm what the callback selected
    std::string initial = Path("Quake");
    EXPECT_EQ(Pick(initial.c_str()), initial);

    // A scripted cancel. The second Pick finds the script used up and is cancelled too, so one
    // script answers one browser.
    TestScriptFolder(nullptr);
    EXPECT_EQ(Pick(initial.c_str()), "");
    EXPECT_EQ(Pick(initial.c_str()), "") << "unscripted: cancelled";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, nullptr));
}

TEST(TaskBar, TheVirtualDesktopHasNone)
{
    TestResetDesktop(640, 480);
    APPBARDATA abd{};
    abd.cbSize = sizeof abd;
    EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_AUTOHIDE, 0u);
    EXPECT_FALSE(SHAppBarMessage(ABM_GETTASKBARPOS, &abd));
    RECT work{};
    // With no task bar to take a strip, the work area is the full size set above.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 640);
    EXPECT_EQ(work.bottom, 480);
    // Back to the size the fixtures in this file use, for tests that run later.
    TestResetDesktop(800, 600);
}
