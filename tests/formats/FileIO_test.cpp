/*
 * Checks that a replacing write reaches its target only at commit, that whole reads obey a limit,
 * and that a write clears what a killed one left. Each test works in its own TempDir and sets
 * files up with TempDir's plain stream helpers, so the expected bytes do not depend on the code
 * under test. A ReplacingFileWriter goes through Open, then writes or copies, then Commit; leaving
 * out the Commit is a case of its own. Where the folder itself is the result, its entries are
 * counted or listed.
 */
#include "formats/FileIO.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

TEST(FileIO, ReplacingWritesKeepTheOldFileUntilCommit)
{
    TempDir dir;
    std::string path = dir / "a.bin";
    TempDir::Write(path, {1, 2, 3});
    {
        // The inner scope ends the writer before the checks that follow, so they see the folder
        // after its destructor ran.
        ReplacingFileWriter w;
        ASSERT_EQ(w.Open(path), kFileOk);
        ASSERT_EQ(w.Write("abcd", 4), kFileOk);
        EXPECT_EQ(TempDir::Read(path), (Bytes{1, 2, 3}));
        // Destroyed without Commit: nothing changes, nothing is left behind.
    }
    EXPECT_EQ(TempDir::Read(path), (Bytes{1, 2, 3}));
    // Only a.bin may be here; a temporary left behind would make it two.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);

    ReplacingFileWriter w;
    ASSERT_EQ(w.Open(path), kFileOk);
    Bytes big(3 << 20, 7);
    ASSERT_EQ(w.Write("HDR!", 4), kFileOk);
    ASSERT_EQ(w.Write(big.data(), big.size()), kFileOk);
    ASSERT_EQ(w.WriteAt(0, "head", 4), kFileOk);
    // Patching the start does not move the append position: it stays 4 + 3145728, not 4.
    EXPECT_EQ(w.Position(), 4 + big.size());
    ASSERT_EQ(w.Commit(), kFileOk);
    Bytes got = TempDir::Read(path);
    ASSERT_EQ(got.size(), 4 + big.size());
    EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "head");
    EXPECT_EQ(got.back(), 7);

    EXPECT_EQ(WriteFileReplacing(dir / "no/such/folder/x", Bytes{1}), kFileCannotCreate);
    EXPECT_EQ(ReplacingFileWriter().Open(dir / "no/such/folder/x"), kFileCannotCreate);
}

// A part already as asked leaves the file alone (not even replaced by an equal copy); a changed
// one rewrites the whole file; a part outside the bytes writes nothing.
TEST(FileIO, RewritingAPartWritesOnlyAChange)
{
    TempDir dir;
    const std::string path = dir / "a.bin";
    const Bytes old = {1, 2, 3, 4, 5, 6};
    // Offset 6 with no bytes is still inside a file of six, but offset 5 with two bytes needs a
    // seventh. The last case guards the bounds check against wrapping: ~0 + 1 is 0 in 64 bits, so
    // a plain offset + size comparison would let it through.
    const struct {
        const char* name;
        uint64_t offset;
        Bytes part;
        int result;
        Bytes file;
    } cases[] = {
        {"the same bytes", 2, {3, 4}, kFileOk, old},
        {"nothing", 6, {}, kFileOk, old},
        {"changed bytes", 2, {3, 9}, kFileOk, {1, 2, 3, 9, 5, 6}},
        {"the last byte", 5, {7}, kFileOk, {1, 2, 3, 4, 5, 7}},
        {"past the end", 5, {6, 7}, kFileWriteError, old},
        {"far past the end", ~uint64_t(0), {1}, kFileWriteError, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, since the changing ones leave other bytes behind.
        TempDir::Write(path, old);
        struct stat before = {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        Bytes data = old;
        EXPECT_EQ(RewriteFilePart(path, data, c.offset, c.part.data(), c.part.size()), c.result);
        EXPECT_EQ(TempDir::Read(path), c.file);
        struct stat after = {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // A file swapped in by rename brings its own inode, so an equal inode shows that the old
        // file was never replaced.
        EXPECT_EQ(after.st_ino == before.st_ino, c.file == old) << "replaced exactly when changed";
    }
}

TEST(FileIO, WholeReadsAreBounded)
{
    TempDir dir;
    TempDir::Write(dir / "a", Bytes(100, 1));
    Bytes out;
    // The limit is one byte below the file's 100, so the read is refused rather than cut short.
    EXPECT_EQ(ReadWholeFile(dir / "a", out, 99), kFileTooLarge);
    EXPECT_EQ(ReadWholeFile(dir / "a", out), kFileOk);
    EXPECT_EQ(out.size(), 100u);
    EXPECT_EQ(ReadWholeFile(dir / "missing", out), kFileCannotOpen);
    EXPECT_EQ(FileLength(dir / "a"), 100);
    EXPECT_EQ(LowerExtension("x/Y.PCX"), "pcx");
    EXPECT_EQ(LowerExtension("noext"), "");
}

TEST(FileIO, CopiesFromAnOpenFileAndTakesBackAFailedOne)
{
    TempDir dir;
    Bytes source(300000);
    // The values wrap modulo 256: byte 37 is 259 - 256 = 3.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7);
    TempDir::Write(dir / "src", source);
    int fd = ::open((dir / "src").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int folder = ::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC); // reads fail on a folder
    ASSERT_GE(folder, 0);
    ReplacingFileWriter w;
    ASSERT_EQ(w.Open(dir / "out"), kFileOk);
    ASSERT_EQ(w.Write("ab", 2), kFileOk);
    EXPECT_EQ(w.CopyFrom(folder, 10), kFileReadError);
    // The failed copy must leave the position after "ab"; the good copy then starts at 2 and ends
    // at 300002.
    EXPECT_EQ(w.Position(), 2u);
    // Asking for more than the source holds copies what is there.
    EXPECT_EQ(w.CopyFrom(fd, source.size() + 50), int64_t(source.size()));
    EXPECT_EQ(w.Position(), 2 + source.size());
    ASSERT_EQ(w.Write("z", 1), kFileOk);
    ASSERT_EQ(w.Commit(), kFileOk);
    ::close(fd);
    ::close(folder);
    Bytes expected = {'a', 'b'};
    expected.insert(expected.end(), source.begin(), source.end());
    expected.push_back('z');
    EXPECT_EQ(TempDir::Read(dir / "out"), expected);
}

TEST(FileIO, ExactNamesKeepLetterCase)
{
    TempDir dir;
    TempDir::Write(dir / "Readme.txt", Bytes{'o'});
    // The ordinary write finds the file whatever the case; the exact one makes another file.
    ASSERT_EQ(WriteFileExactName(dir / "README.TXT", "n", 1), kFileOk);
    EXPECT_EQ(TempDir::Read(dir / "Readme.txt"), Bytes{'o'});
    EXPECT_EQ(TempDir::Read(dir / "README.TXT"), Bytes{'n'});
    // Either existing file may be the one replaced, so only the count is checked: a third entry
    // would mean the case was not ignored. The test needs a file system that tells letter case
    // apart, or the two names above would be one file.
    ASSERT_EQ(WriteFileReplacing(dir / "readme.TXT", Bytes{'r'}), kFileOk);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2u);
}

namespace {

// Sorted because directory iteration has no fixed order; names with a leading dot are listed too.
std::vector<std::string> Entries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A write killed mid-way leaves its temporary hidden; the next write into the folder removes it,
// and only it: files of other names and a temporary still being written stay.
TEST(FileIO, AKilledWritesTemporaryIsHiddenAndClearedByTheNextWrite)
{
    TempDir dir;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit runs no destructors in the child. The writer therefore cannot tidy up its temporary,
    // and the child's copy of `dir` cannot delete the folder the parent still uses. The exit code
    // tells the parent whether the open and the write worked.
    if (child == 0) {
        ReplacingFileWriter w;
        int r = w.Open(dir / "Pak1.pak");
        if (r == kFileOk)
            r = w.Write("PACK", 4);
        ::_exit(r == kFileOk ? 0 : 1); // killed before its commit
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left = Entries(dir);
    ASSERT_EQ(left.size(), 1u);
    const std::string dead = left[0];
    EXPECT_EQ(dead.rfind(".Pak1.pak.tmp", 0), 0u) << dead;
    // The name is the 13 characters of ".Pak1.pak.tmp" and a suffix of six, 19 in all.
    EXPECT_EQ(dead.size(), std::string(".Pak1.pak.tmp").size() + 6);

    // Each name misses one condition for removal: the first is locked below, the second has a
    // suffix of three, the third has no file name before ".tmp", the fourth has a "!" in its
    // suffix, and the last two do not start with a dot.
    const std::vector<std::string> kept = {".live.pak.tmpQWErty", ".notes.tmpABC", ".tmpABCDEF",
        ".x.tmpABCDE!", "notes.tmpABCDEF", "x.pak.tmpAbC123"};
    for (const std::string& name : kept)
        TempDir::Write(dir / name, {1});
    // A writer still at work holds its temporary locked.
    int live = ::open((dir / ".live.pak.tmpQWErty").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // A flock lock belongs to the open file, not the process, so the writer below meets it as a
    // conflict although both run in this process. `live` must stay open until the entries are
    // checked, since closing it drops the lock.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // The target's name has nothing to do with Pak1.pak: a write to any file in the folder does
    // the clearing.
    ASSERT_EQ(WriteFileReplacing(dir / "other.bin", Bytes{5}), kFileOk);
    std::vector<std::string> want = kept;
    want.push_back("other.bin");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Entries(dir), want);
    ::close(live);
}
