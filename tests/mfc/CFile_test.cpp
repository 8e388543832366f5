/*
 * Checks the disk file class against real files in a temporary folder, and the memory-backed one
 * against both a growing block and a fixed one. Disk contents are prepared or verified through
 * TempDir, so CFile's results are compared with an independent view of the bytes. Files are closed
 * before their contents are read back that way. Open reports failure through its return value and
 * an optional exception record, while the constructor, reads, writes and seeks throw
 * CFileException.
 */
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

TEST(CFile, CreateWriteReadSeekLength)
{
    TempDir dir;
    std::string path = dir / "a.bin";
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.Seek(6, CFile::begin), 6);
    // Zeroed so that the five bytes read at offset 6 end in a terminator for the string
    // comparison.
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 16), 5u);
    EXPECT_STREQ(buf, "world");
    // At the end of the file Read returns 0 and does not throw.
    EXPECT_EQ(f.Read(buf, 4), 0u);
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.GetFileName(), "a.bin");
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(TempDir::Read(path).size(), 5u);
}

TEST(CFile, NoTruncateKeepsContents)
{
    TempDir dir;
    std::string path = dir / "k.bin";
    TempDir::Write(path, {1, 2, 3, 4});
    CFile f;
    // modeCreate alone would empty the existing file; modeNoTruncate keeps it, so the write
    // replaces only the first of the four bytes.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    f.Write("\x09", 1);
    f.Close();
    EXPECT_EQ(TempDir::Read(path), (std::vector<uint8_t>{9, 2, 3, 4}));
}

TEST(CFile, OpenFailureFillsExceptionRecord)
{
    TempDir dir;
    CFile f;
    CFileException error;
    EXPECT_FALSE(f.Open((dir / "missing").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_NE(error.GetErrorMessage().Find("missing"), -1);
    // A folder is not a file.
    EXPECT_FALSE(f.Open(dir.path().c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}

TEST(CFile, ThrowingContractOfReadsAndTheConstructor)
{
    TempDir dir;
    EXPECT_THROW(CFile((dir / "missing").c_str(), CFile::modeRead), CFileException);
    CFile closed;
    char c;
    // Reading from an object that was never opened throws as well.
    EXPECT_THROW(closed.Read(&c, 1), CFileException);
    std::string path = dir / "r.bin";
    TempDir::Write(path, {1});
    CFile f(path.c_str(), CFile::modeRead);
    EXPECT_THROW(f.Write("x", 1), CFileException); // opened read-only
    EXPECT_THROW(f.Seek(-5, CFile::begin), CFileException);
}

TEST(CFile, RenameAndRemove)
{
    TempDir dir;
    std::string a = dir / "a", b = dir / "b";
    TempDir::Write(a, {7});
    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_EQ(TempDir::Read(b), (std::vector<uint8_t>{7}));
    CFile::Remove(b.c_str());
    // The file is already gone, so a second Remove throws.
    EXPECT_THROW(CFile::Remove(b.c_str()), CFileException);
}

TEST(CMemFile, GrowsReadsSeeksAndDetaches)
{
    CMemFile m(1024);
    for (int i = 0; i < 3000; ++i) {
        // The value wraps at 256, so byte i holds i mod 256; byte 2999 holds 183.
        BYTE b = BYTE(i);
        m.Write(&b, 1);
    }
    EXPECT_EQ(m.GetLength(), 3000u);
    m.Seek(10, CFile::end); // past the end: the gap reads back as zeros once written over
    m.Write("\x05", 1);
    // The write lands at 3000 + 10, so the length becomes 3011.
    EXPECT_EQ(m.GetLength(), 3011u);
    m.Seek(2999, CFile::begin);
    BYTE got[12];
    // From 2999 exactly 12 bytes remain: the last old byte, ten zeros of the gap and the 5.
    EXPECT_EQ(m.Read(got, 12), 12u);
    EXPECT_EQ(got[0], BYTE(2999));
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[11], 5);
    // Detach passes the block to the caller, who must release it with free, and leaves the file
    // empty.
    BYTE* block = m.Detach();
    EXPECT_EQ(block[100], 100);
    std::free(block);
    EXPECT_EQ(m.GetLength(), 0u);
}

TEST(CMemFile, FixedAttachedBlockRefusesToGrow)
{
    BYTE block[4] = {1, 2, 3, 4};
    // The file works directly on the caller's array, so writes show up in it.
    CMemFile m(block, 4);
    EXPECT_EQ(m.GetLength(), 4u);
    m.Seek(2, CFile::begin);
    m.Write("\x09\x09", 2);
    EXPECT_EQ(block[3], 9);
    // The position is now 4, the end of the block, so one more byte has no room.
    EXPECT_THROW(m.Write("x", 1), CFileException);
    EXPECT_THROW(m.Seek(-1, CFile::begin), CFileException);
}

TEST(CFile, BackslashesDrivesAndLetterCase)
{
    TempDir dir;
    TempDir::Write(dir / "ID1/GFX/PALETTE.LMP", {1, 2, 3});
    std::string spelled = "C:" + dir.path().string() + "\\id1\\gfx\\palette.lmp";
    CFile f;
    ASSERT_TRUE(f.Open(spelled.c_str(), CFile::modeRead));
    EXPECT_EQ(f.GetLength(), 3u);
    // The path reported is the spelling found on disk, without the drive letter or backslashes of
    // the request.
    EXPECT_EQ(f.GetFilePath(), dir / "ID1/GFX/PALETTE.LMP");
    f.Close();
    // A new file goes into the existing folder of another case.
    std::string created = dir.path().string() + "\\id1\\gfx\\new.lmp";
    ASSERT_TRUE(f.Open(created.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "ID1/GFX/new.lmp"));
    // With nothing on disk to match, the path comes back unchanged.
    EXPECT_EQ(CFile::ResolvePath((dir / "missing/x").c_str()), dir / "missing/x");
}
