// Lines of the strings file and the message list as the game counts them: a last line without
// its line end, a line of exactly the longest length, numbers too long for int32.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MapTestSupport.h"
#include "model/EntityRecord.h"

namespace {

std::string SlurpLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Files {
    std::string dir;
    MapWriter w;
    explicit Files(const char* name)
    {
        dir = testing::TempDir() + "msg_lines_" + name + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        w.stringsPath = dir + "strings.txt";
        w.setup.documentPath = dir + "level.kel";
    }
    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream(dir + name, std::ios::binary) << bytes;
    }
    int32_t Copy(const char* text)
    {
        EntityRecord r;
        r.SetDefaults();
        std::strcpy(r.message, text);
        w.CopyUserMessage(&r);
        return r.message_line;
    }
};

} // namespace

// A list whose last line has no line end keeps it whole: the new entry goes on a line of its
// own, so the next export finds it instead of adding it again.
TEST(LevelMessageLines, AListWithoutItsLastLineEndGetsOneBeforeTheNewEntry)
{
    Files f("list_eol");
    f.Write("strings.txt", "a\nb\n");
    f.Write("level.txt", "\"1\" \"a\"");
    AlertCatcher alerts;
    EXPECT_EQ(f.Copy("b"), 2);
    EXPECT_EQ(SlurpLines(f.dir + "level.txt"), "\"1\" \"a\"\n\"2\" \"b\"\n");
    EXPECT_EQ(f.Copy("b"), 2);
    EXPECT_EQ(SlurpLines(f.dir + "level.txt"), "\"1\" \"a\"\n\"2\" \"b\"\n");
    EXPECT_EQ(SlurpLines(f.w.stringsPath), "a\nb\n");
    EXPECT_TRUE(alerts.Texts().empty());
}

// Lines are read 1023 characters at a time: a line of exactly 1023 is one line, a longer one
// counts as several.
TEST(LevelMessageLines, ALineOfTheLongestLengthIsOneLine)
{
    struct Case {
        const char* what;
        std::string strings;
        int32_t want;
    } cases[] = {
        {"1022 characters", std::string(1022, 'x') + "\nb\n", 2},
        {"1023 characters", std::string(1023, 'x') + "\nb\n", 2},
        {"1023 characters and CR LF", std::string(1022, 'x') + "\r\nb\r\n", 2},
        {"1024 characters", std::string(1024, 'x') + "\nb\n", 3},
        {"1023 characters, no line end", std::string(1023, 'x'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files f("longest");
        f.Write("strings.txt", c.strings);
        EXPECT_EQ(f.Copy("b"), c.want);
        // Whether found or added, the line read back at that number is the message.
        FILE* in = std::fopen(f.w.stringsPath.c_str(), "r");
        ASSERT_NE(in, nullptr);
        char line[1024];
        std::string at;
        for (int32_t n = 1; MapWriter::ReadMessageLine(line, in); n++)
            if (n == c.want)
                at = line;
        std::fclose(in);
        EXPECT_EQ(at, "b");
    }
}

TEST(LevelMessageLines, ListNumbersBeyondInt32AreHeldAtItsEnds)
{
    struct Case {
        const char* line;
        int32_t want;
    } cases[] = {
        {"\"2147483647\" \"t\"", INT32_MAX},
        {"\"2147483648\" \"t\"", INT32_MAX},
        {"\"4294967298\" \"t\"", INT32_MAX},
        {"\"99999999999999999999999\" \"t\"", INT32_MAX},
        {"\"-2147483649\" \"t\"", INT32_MIN},
        {"\" 42x\" \"t\"", 42},
    };
    for (const Case& c : cases) {
        int32_t n = 0;
        char text[1024];
        EXPECT_EQ(MapWriter::ParseMessageLine(c.line, &n, text), 1) << c.line;
        EXPECT_EQ(n, c.want) << c.line;
        EXPECT_STREQ(text, "t");
    }
}
