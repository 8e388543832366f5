/*
 * Checks the Win32 profile calls against INI files whose exact bytes are known. A test lays a file
 * down with WriteBytes, or lets WritePrivateProfileStringA create it, then calls the API with a
 * full path and compares the returned length, the buffer or the raw bytes from ReadBytes. Returned
 * lengths leave out the closing terminator. The write tests depend on the order of their calls,
 * since each call edits what the one before left in the file.
 */
#include "kernel_fixture.h"
#include "support/WithoutRootOverride.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

namespace {

class ProfileTest : public KernelFolder {};

TEST_F(ProfileTest, ReadsCaseInsensitivelyTrimsAndUnquotes)
{
    // The input mixes CRLF line ends, blanks around the key and value, a quoted value with an
    // inner blank, an empty value and a second section, so one file serves all the lookups below.
    WriteBytes("a.ini",
        "; comment\r\n[Hexen2Info]\r\n  Hexen2Path =  /games/hexen2  \r\nExeName=\"h2 "
        "x.exe\"\r\nEmpty=\r\n[Other]\r\nx=1\r\n");
    std::string f = Path("a.ini");
    char buffer[64];
    // The surrounding blanks are dropped and not counted: "/games/hexen2" is 13 characters, though
    // section and key are asked for in another case.
    EXPECT_EQ(
        GetPrivateProfileStringA("hexen2info", "HEXEN2PATH", "d", buffer, sizeof buffer, f.c_str()),
        13u);
    EXPECT_STREQ(buffer, "/games/hexen2");
    // The quotes go but the blank inside them stays, so "h2 x.exe" counts 8.
    EXPECT_EQ(
        GetPrivateProfileStringA("Hexen2Info", "ExeName", "d", buffer, sizeof buffer, f.c_str()),
        8u);
    EXPECT_STREQ(buffer, "h2 x.exe");
    // An empty value is a value: no default.
    EXPECT_EQ(
        GetPrivateProfileStringA("Hexen2Info", "Empty", "dflt", buffer, sizeof buffer, f.c_str()),
        0u);
    EXPECT_STREQ(buffer, "");
    // A key of another section is not found; the default loses its trailing blanks.
    EXPECT_EQ(
        GetPrivateProfileStringA("Hexen2Info", "x", "dflt  ", buffer, sizeof buffer, f.c_str()),
        4u);
    EXPECT_STREQ(buffer, "dflt");
    // A null default acts as an empty string: the result is 0 and the buffer is still terminated.
    EXPECT_EQ(
        GetPrivateProfileStringA("Nowhere", "x", nullptr, buffer, sizeof buffer, f.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    // A file that does not exist is no error for a read; the default comes back, 12 characters
    // here.
    EXPECT_EQ(GetPrivateProfileStringA(
                  "S", "k", "missing file", buffer, sizeof buffer, Path("none.ini").c_str()),
        12u);
}

TEST_F(ProfileTest, TruncatesToTheBuffer)
{
    WriteBytes("t.ini", "[s]\nk=abcdefghij\n");
    std::string f = Path("t.ini");
    char buffer[8];
    // The fill makes any write past the given size visible, because the buffer is larger than the
    // size passed.
    std::memset(buffer, 'X', sizeof buffer);
    // Size 5 holds 4 characters and the terminator, so "abcdefghij" comes back as "abcd" and the
    // result is 4, not the full length of 10.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, 5, f.c_str()), 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'X'); // nothing written past the size
    // With size 0 there is no room even for a terminator, and the result is 0.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, 0, f.c_str()), 0u);
    // The default is cut by the same rule as a stored value.
    EXPECT_EQ(GetPrivateProfileStringA("s", "missing", "longdefault", buffer, 5, f.c_str()), 4u);
    EXPECT_STREQ(buffer, "long");
}

TEST_F(ProfileTest, ListsSectionsAndKeysWithDoubleTerminator)
{
    WriteBytes("l.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
    std::string f = Path("l.ini");
    char buffer[64];
    // A null section asks for the section names, each ended by a NUL, with one more NUL closing
    // the list. "One" and "Two" give 4 + 4 = 8; the closing NUL is written but not counted, hence
    // the 9 bytes compared.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, f.c_str());
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::memcmp(buffer, "One\0Two\0\0", 9), 0);
    // A section with a null key lists the key names alone, without their values: "a" and "b" with
    // their terminators make 4.
    n = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof buffer, f.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(buffer, "a\0b\0\0", 5), 0);
    // A list that does not fit answers size - 2, for every size.
    for (DWORD size = 2; size < 9; ++size) {
        std::memset(buffer, 'X', sizeof buffer);
        n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, size, f.c_str());
        // The full list needs 9 bytes, so sizes 2 to 8 are all too small. At size 5 the result is
        // 3, bytes 3 and 4 are the two NULs, and byte 5 must still hold the fill.
        EXPECT_EQ(n, size - 2) << size;
        EXPECT_EQ(buffer[size - 2], 0) << size;
        EXPECT_EQ(buffer[size - 1], 0) << size;
        EXPECT_EQ(buffer[size], 'X') << size;
    }
}

TEST_F(ProfileTest, SectionsReadWhole)
{
    // The file starts with a UTF-8 byte order mark; if it were taken as part of the first line,
    // [BaseDirs] would not be found.
    WriteBytes("s.ini", "\xEF\xBB\xBF[BaseDirs]\n0=/q/id1\n1=/q/hipnotic\n[x]\n");
    std::string f = Path("s.ini");
    char buffer[64];
    // Whole key=value lines are returned, each with a NUL: 8 + 1 and 13 + 1 make 23, and the
    // closing NUL is the 24th byte compared.
    DWORD n = GetPrivateProfileSectionA("basedirs", buffer, sizeof buffer, f.c_str());
    EXPECT_EQ(n, 23u);
    EXPECT_EQ(std::memcmp(buffer,
                  "0=/q/id1\0"
                  "1=/q/hipnotic\0\0",
                  24),
        0);
    n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, f.c_str());
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(std::memcmp(buffer, "BaseDirs\0x\0\0", 12), 0);
}

// The default stands in only for a missing key. An empty or non-numeric value reads as 0, digits
// count up to the first other character, and a 0x prefix means hexadecimal, so 0x1F is 31.
TEST_F(ProfileTest, IntegersReadLikeWin32)
{
    WriteBytes("i.ini", "[s]\na=12abc\nb= -7\nc=\nd=x\ne=0x1F\n");
    std::string f = Path("i.ini");
    struct {
        const char* key;
        INT def;
        INT expected;
    } cases[] = {
        {"a", 5, 12},
        {"b", 5, -7},
        {"c", 5, 0},
        {"d", 5, 0},
        {"e", 5, 31},
        {"missing", 5, 5},
        {"missing", -3, -3},
    };
    // The call returns an unsigned value, so it is cast back to INT before -7 and -3 can be
    // compared.
    for (auto& c : cases)
        EXPECT_EQ(INT(GetPrivateProfileIntA("s", c.key, c.def, f.c_str())), c.expected) << c.key;
}

TEST_F(ProfileTest, WriteCreatesReplacesInPlaceAndDeletes)
{
    std::string f = Path("w.ini");
    // The file does not exist yet; the first write creates it. A new section is set off from the
    // one before by a blank line.
    ASSERT_TRUE(WritePrivateProfileStringA("DialogInfo", "BSP", "TRUE", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("DialogInfo", "LIGHT", "FALSE", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("BspSettings", "HullNum", "0", f.c_str()));
    EXPECT_EQ(
        ReadBytes("w.ini"), "[DialogInfo]\nBSP=TRUE\nLIGHT=FALSE\n\n[BspSettings]\nHullNum=0\n");
    // Replace in place, the key keeps its stored spelling; a new key goes to its own section.
    ASSERT_TRUE(WritePrivateProfileStringA("dialoginfo", "bsp", "FALSE", f.c_str()));
    // VIS must land before the blank line that ends its section, not after it or at the end of the
    // file.
    ASSERT_TRUE(WritePrivateProfileStringA("DIALOGINFO", "VIS", "TRUE", f.c_str()));
    EXPECT_EQ(ReadBytes("w.ini"),
        "[DialogInfo]\nBSP=FALSE\nLIGHT=FALSE\nVIS=TRUE\n\n[BspSettings]\nHullNum=0\n");
    // NULL value deletes the key, NULL key the section.
    ASSERT_TRUE(WritePrivateProfileStringA("DialogInfo", "LIGHT", nullptr, f.c_str()));
    // Deleting the section removes its header and keys, but the blank line that preceded it
    // belongs to the section above and stays.
    ASSERT_TRUE(WritePrivateProfileStringA("BspSettings", nullptr, nullptr, f.c_str()));
    EXPECT_EQ(ReadBytes("w.ini"), "[DialogInfo]\nBSP=FALSE\nVIS=TRUE\n\n");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA(
                  "BspSettings", "HullNum", "gone", buffer, sizeof buffer, f.c_str()),
        4u);
}

TEST_F(ProfileTest, KeepsOtherLinesAndCrLf)
{
    WriteBytes("k.ini", "; settings\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    std::string f = Path("k.ini");
    // The inserted line takes the CRLF ending of the file, goes above the blank line, and leaves
    // the leading comment and section [b] as they were.
    ASSERT_TRUE(WritePrivateProfileStringA("a", "z", "3", f.c_str()));
    EXPECT_EQ(ReadBytes("k.ini"), "; settings\r\n[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n");
}

TEST_F(ProfileTest, RefusesLineBreaksThatWouldForgeEntries)
{
    std::string f = Path("r.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", f.c_str()));
    // Clears the last error so that the code checked below must come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v\n[evil]\nx=1", f.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // An equals sign in a key would move the split between key and value, and a closing bracket in
    // a section name would end the header early.
    EXPECT_FALSE(WritePrivateProfileStringA("s", "a=b", "v", f.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("s]x", "k", "v", f.c_str()));
    EXPECT_EQ(ReadBytes("r.ini"), "[s]\nk=v\n");
}

TEST_F(ProfileTest, AnUnreadableFileIsNeverReplaced)
{
    // Root would read the file anyway: set that aside, as every other user lives.
    WithoutRootOverride asAnyUser;
    ASSERT_TRUE(asAnyUser.Holds());
    WriteBytes("u.ini", "[s]\nkeep=1\n");
    std::string f = Path("u.ini");
    // Mode 0200 lets the owner write but not read. A writer that took the failed read for an empty
    // file would wipe the existing keep=1, so the call must fail instead.
    chmod(f.c_str(), 0200);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", f.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Read permission has to return before ReadBytes can look at the contents.
    chmod(f.c_str(), 0644);
    EXPECT_EQ(ReadBytes("u.ini"), "[s]\nkeep=1\n");
}

TEST_F(ProfileTest, BareFileNamesAndWinIniLiveInTheWindowsDirectory)
{
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    ASSERT_TRUE(WritePrivateProfileStringA("WinPosition", "WinX", "20", "KernelTest.INI"));
    char buffer[16];
    // Reading through the full path proves where the bare name was written; reading by the bare
    // name again would not show that.
    EXPECT_EQ(GetPrivateProfileStringA("WinPosition", "WinX", "", buffer, sizeof buffer,
                  (std::string(windows) + "/KernelTest.INI").c_str()),
        2u);
    ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", "1"));
    EXPECT_EQ(GetProfileIntA("mail", "mapi", 0), 1u);
    EXPECT_EQ(GetProfileStringA("windows", "device", "", buffer, sizeof buffer), 0u);
    // The Windows directory lies outside what the test wrote through Path, so the section and the
    // file made here are removed by hand.
    WriteProfileStringA("Mail", nullptr, nullptr);
    DeleteFileA((std::string(windows) + "/KernelTest.INI").c_str());
}

TEST_F(ProfileTest, FindsTheFileCaseInsensitivelyWithBackslashes)
{
    WriteBytes("GUI.INI", "[VisSettings]\nTestLevel=3\n");
    // Builds a DOS spelling of the real path: a drive prefix, backslashes throughout and the file
    // name in lower case.
    std::string spelled = "C:" + folder + "\\gui.ini";
    for (char& c : spelled)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(GetPrivateProfileIntA("VisSettings", "TestLevel", 2, spelled.c_str()), 3u);
    // The write must also resolve to the existing GUI.INI; creating a second file named gui.ini
    // would leave the bytes checked below unchanged.
    ASSERT_TRUE(WritePrivateProfileStringA("VisSettings", "Fast", "TRUE", spelled.c_str()));
    EXPECT_EQ(ReadBytes("GUI.INI"), "[VisSettings]\nTestLevel=3\nFast=TRUE\n");
}

} // namespace
