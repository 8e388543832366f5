/*
 * Checks the platform services: ini reading, small string helpers, the model unit's scale, memory
 * figures, beeps and the string table. Input files are written by the test itself, so each
 * expected value can be traced to text in the same test. Messages raised by the code under test
 * are gathered in Alerts(), which the tests share as their record of warnings. Loops clear it
 * before each case because they assert an exact count, and tests that never clear it rely on
 * starting with an empty list.
 */
#include "platform/ResStrings.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "FileTestFolder.h"

namespace {

class ServicesTest : public FileTestFolder {
protected:
    std::string Ini()
    {
        // The odd values are deliberate inputs for the readers: digits followed by letters, blanks
        // before a sign, and a key with nothing behind the equals sign.
        WriteBytes("game.ini",
            "[Hexen2Info]\nHexen2Path=/games/hexen\nSkill=12abc\nEmpty=\n"
            "Negative=  -7x\n[Other]\nKey=1\n");
        return Path("game.ini");
    }
    // The result is compared with the alert as a whole, so punctuation and line breaks count too.
    static std::string Warning(
        const char* key, const char* section, const std::string& file, const char* def)
    {
        return std::string("Failed to find keyword: ") + key + " in section: " + section
            + " in file: " + file + ".\nReturning default value: " + def
            + ".\nYou may have problems.";
    }
};

TEST_F(ServicesTest, IniStringReadsOrWarns)
{
    std::string ini = Ini();
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* value;
        // An absent key warns only if the default is empty as well. A key that is present without
        // a value warns even though a usable default such as "fallback" is returned.
        bool warns;
    } cases[] = {
        {"Hexen2Info", "Hexen2Path", "C:\\Hexen", "/games/hexen", false},
        {"hexen2info", "HEXEN2PATH", "x", "/games/hexen", false},
        {"Hexen2Info", "Missing", "C:\\Hexen", "C:\\Hexen", false},
        {"Hexen2Info", "Missing", "", "", true},
        {"Hexen2Info", "Empty", "fallback", "fallback", true},
        {"NoSection", "Hexen2Path", "d", "d", false},
        {"NoSection", "Hexen2Path", "", "", true},
    };
    for (const Case& c : cases) {
        Alerts().clear();
        // The old content makes an empty result meaningful: "" can only be read back if the call
        // wrote a terminator.
        char buffer[64] = "junk";
        ReadIniString(c.section, c.key, c.def, ini.c_str(), buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.value) << c.section << "/" << c.key;
        // This has to be an ASSERT, since Alerts()[0] is read next and must exist.
        ASSERT_EQ(Alerts().size(), c.warns ? 1u : 0u) << c.section << "/" << c.key;
        if (c.warns) {
            EXPECT_EQ(Alerts()[0], Warning(c.key, c.section, ini, c.def));
        }
    }
    Alerts().clear();
    char small[4];
    // Four bytes hold three characters and the terminator, so "/games/hexen" becomes "/ga". The
    // alert count below stays at 1, which also shows that cutting a value raises no warning.
    ReadIniString("Hexen2Info", "Hexen2Path", "", ini.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "/ga");
    ReadIniString("Hexen2Info", "Missing", "", Path("absent.ini").c_str(), small, sizeof small);
    EXPECT_EQ(Alerts().size(), 1u) << "a missing file reads as nothing";
}

// Leading blanks are skipped and conversion stops at the first character that does not fit:
// "12abc" gives 12, "-7x" gives -7, and a path gives 0 without a warning.
TEST_F(ServicesTest, IniIntReadsLikeACConversion)
{
    std::string ini = Ini();
    struct Case {
        const char* key;
        const char* def;
        int value;
        bool warns;
    } cases[] = {
        {"Skill", "0", 12, false},
        {"Negative", "0", -7, false},
        {"Missing", "5", 5, false},
        {"Missing", "", 0, true},
        {"Empty", "33", 33, true},
        {"Hexen2Path", "1", 0, false},
    };
    for (const Case& c : cases) {
        Alerts().clear();
        EXPECT_EQ(ReadIniInt("Hexen2Info", c.key, c.def, ini.c_str()), c.value) << c.key;
        EXPECT_EQ(Alerts().size(), c.warns ? 1u : 0u) << c.key;
    }
    // Twenty digits exceed an int, and the result must stop at the largest int instead of
    // wrapping.
    WriteBytes("big.ini", "[S]\nHuge=99999999999999999999\n");
    EXPECT_EQ(
        ReadIniInt("S", "Huge", "0", Path("big.ini").c_str()), std::numeric_limits<int>::max());
}

TEST_F(ServicesTest, StringHelpers)
{
    char text[] = "a-b-c-d";
    // The limit counts characters looked at, not replacements: the first four are "a-b-", so the
    // third dash stays.
    EXPECT_STREQ(ReplaceChar(text, '-', '_', 4), "a_b_c-d");
    char shortText[] = "x-y";
    // A limit beyond the text must stop at the terminator.
    EXPECT_STREQ(ReplaceChar(shortText, '-', '+', 50), "x+y");
    char t[] = "abcdef";
    TruncateString(t, 10);
    EXPECT_STREQ(t, "abcdef");
    TruncateString(t, 3);
    EXPECT_STREQ(t, "abc");
    TruncateString(t, 0);
    EXPECT_STREQ(t, "");
    EXPECT_EQ(CharAt("xyz", 1), 'y');
}

TEST_F(ServicesTest, ModelUnit)
{
    ModelUnit a, b;
    EXPECT_EQ(a.GetScale(), 1.0);
    a.SetScale(2.0);
    b.SetScale(0.5);
    // The ratios are 2.0 / 0.5 = 4 and 0.5 / 2.0 = 0.25. They are checked before CopyTo overwrites
    // b's scale.
    EXPECT_EQ(a.RatioTo(&b), 4.0);
    EXPECT_EQ(a.RatioFrom(&b), 0.25);
    a.CopyTo(&b);
    EXPECT_EQ(b.GetScale(), 2.0);

    ModelUnit one;
    ChunkStream s(1);
    ASSERT_EQ(one.Transfer(&s), 0);
    ASSERT_EQ(s.GetBuffer()->GetCount(), 8);
    // The stream holds 1.0 as an IEEE double with its most significant byte first, whatever the
    // host's byte order.
    EXPECT_EQ(std::memcmp(s.GetBuffer()->ItemPtr(0), "\x3F\xF0\0\0\0\0\0\0", 8), 0);

    // A scale must be finite and above zero. A refused value returns -1 and leaves the earlier
    // scale, 3.0, in place.
    struct Case {
        double stored;
        int result;
        double scale;
    } cases[] = {
        {0.0254, 0, 0.0254},
        {std::numeric_limits<double>::quiet_NaN(), -1, 3.0},
        {std::numeric_limits<double>::infinity(), -1, 3.0},
        {0.0, -1, 3.0},
        {-1.0, -1, 3.0},
    };
    for (const Case& c : cases) {
        ChunkStream w(1);
        double v = c.stored;
        w.TransferValue(&v, kValueDouble);
        w.SetMode(0);
        w.Seek(0);
        ModelUnit u;
        u.SetScale(3.0);
        EXPECT_EQ(u.Transfer(&w), c.result) << c.stored;
        EXPECT_EQ(u.GetScale(), c.scale) << c.stored;
    }
    ChunkStream empty(0);
    ModelUnit u;
    EXPECT_NE(u.Transfer(&empty), 0);
    EXPECT_EQ(u.GetScale(), 1.0);
}

TEST_F(ServicesTest, MemoryFiguresSaturate)
{
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    // The sum is formed in 64 bits because two 32-bit figures can overflow: 3 GB and 3 GB must
    // report 0xFFFFFFFF, not the wrapped 2 GB.
    uint64_t total = uint64_t(status.dwTotalPhys) + status.dwTotalPageFile;
    EXPECT_EQ(uint64_t(GetTotalMemory()), std::min<uint64_t>(total, 0xFFFFFFFFu));
    EXPECT_GT(GetTotalMemory(), 0u);
    EXPECT_LE(GetFreeMemory(), GetTotalMemory());
}

TEST_F(ServicesTest, BeepAndErrorNumber)
{
    // Static storage lets the lambda reach the counter without a capture. It outlives the test,
    // hence the reset on the next line.
    static int beeps = 0;
    beeps = 0;
    SysBeepHook = [] { beeps++; };
    for (int kind : {0, 2})
        SysBeep(kind);
    EXPECT_EQ(beeps, 0);
    // The kinds that sound are the odd ones, and -1 is among them.
    for (int kind : {1, 3, -1})
        SysBeep(kind);
    EXPECT_EQ(beeps, 3);
    // The hook is global, so it is taken out before other tests can run into it.
    SysBeepHook = nullptr;
    ShowErrorNumber(-43);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Error #-43");
}

TEST_F(ServicesTest, StringTable)
{
#ifdef KELBOR_PLATFORM_STRINGS
    // The editor's string table as its resource script holds it.
    const struct {
        int id;
        const char* text;
    } table[] = {
        {6404, "hx2.ini"},
        {6405, "hx2.bat"},
        {6407, "data1\\strings.txt"},
        {6409, "C:\\Hexen"},
        {6410, "Hexen2Info"},
        {6411, "Hexen2Path"},
        {6412, "ExeName"},
        {6413, "Skill"},
        {6414, "PlayerClass"},
        {6415, "C:\\hexen\\h2.exe"},
        {6416, "1"},
        {6417, "0"},
        {6418, "Textures\\kelbor.wad"},
        {6419, "KILNSET.DLL"},
        {6420, "gui.dll"},
        {6421, "gui.dll"},
        {6422, "\\data1\\midi\\*.mid"},
        {6424, "kelbor.wad"},
    };
    for (const auto& e : table) {
        char buffer[64] = {};
        // The returned length leaves out the terminator.
        EXPECT_EQ(LoadResString(e.id, buffer, sizeof buffer), int(std::strlen(e.text))) << e.id;
        EXPECT_STREQ(buffer, e.text) << e.id;
    }
    EXPECT_TRUE(Alerts().empty());
#endif
    char missing[16] = "junk";
    // An id without a text empties the buffer, returns 0 and raises one alert.
    EXPECT_EQ(LoadResString(6499, missing, sizeof missing), 0);
    EXPECT_STREQ(missing, "");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_FALSE(Alerts()[0].empty()) << "the system's text for the error";
}

// The table's texts as strings, and as paths with slashes for the files they name.
TEST_F(ServicesTest, StringTableTextsAndPaths)
{
#ifdef KELBOR_PLATFORM_STRINGS
    EXPECT_EQ(ResString(6410), "Hexen2Info");
    EXPECT_EQ(ResString(6418), "Textures\\kelbor.wad");
    EXPECT_EQ(ResPath(6418), "Textures/kelbor.wad");
    EXPECT_EQ(ResPath(6422), "/data1/midi/*.mid");
    EXPECT_EQ(ResPath(6404), "hx2.ini");
    EXPECT_TRUE(Alerts().empty());
#endif
    EXPECT_EQ(ResString(6499), "");
    EXPECT_EQ(ResPath(6499), "");
    EXPECT_EQ(Alerts().size(), 2u) << "each missing text says so";
}

} // namespace
