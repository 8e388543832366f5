#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/FileText.h"
#include "MapTestSupport.h"
#include "model/EntityRecord.h"

namespace {

struct MessageBench {
    std::string dir;
    MapWriter w;
    explicit MessageBench(const char* name)
    {
        dir = testing::TempDir() + "mapx_msg_" + name + "/";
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
        r.message_line = 99;
        w.CopyUserMessage(&r);
        return r.message_line;
    }
};

} // namespace

TEST(LevelMessages, NewMessageGoesToTheEndOfTheStringsFile)
{
    MessageBench b("new");
    std::ofstream(b.w.stringsPath).close();
    AlertCatcher alerts;
    EXPECT_EQ(b.Copy("Hello there"), 1);
    EXPECT_EQ(FileText(b.w.stringsPath), "Hello there\n");
    EXPECT_EQ(FileText(b.dir + "level.txt"), "\"1\" \"Hello there\"\n");
    // The second time it comes from the list.
    EXPECT_EQ(b.Copy("Hello there"), 1);
    EXPECT_EQ(FileText(b.w.stringsPath), "Hello there\n");
    EXPECT_EQ(b.Copy("Second"), 2);
    EXPECT_EQ(FileText(b.dir + "level.txt"), "\"1\" \"Hello there\"\n\"2\" \"Second\"\n");
    EXPECT_TRUE(alerts.Texts().empty());
}

TEST(LevelMessages, ExistingLinesAreFoundWhole)
{
    MessageBench b("existing");
    std::ofstream(b.w.stringsPath) << "a\nb\nc\nd\ne\nf\nThe gate opens\nThe gate opens now\n";
    EXPECT_EQ(b.Copy("The gate opens"), 7);
    EXPECT_EQ(b.Copy("gate"), 9); // a line that only contains it does not match
    EXPECT_EQ(
        FileText(b.w.stringsPath), "a\nb\nc\nd\ne\nf\nThe gate opens\nThe gate opens now\ngate\n");
}

TEST(LevelMessages, ListTakesPrecedenceOverTheStringsFile)
{
    MessageBench b("list");
    std::ofstream(b.w.stringsPath) << "x\nHi\n";
    std::ofstream(b.dir + "level.txt") << "\"5\" \"Hi\"\n";
    EXPECT_EQ(b.Copy("Hi"), 5);
}

TEST(LevelMessages, LastLineWithoutLineEndIsNotJoined)
{
    MessageBench b("noeol");
    std::ofstream(b.w.stringsPath) << "one\ntwo";
    EXPECT_EQ(b.Copy("three"), 3);
    EXPECT_EQ(FileText(b.w.stringsPath), "one\ntwo\nthree\n");
}

TEST(LevelMessages, FailuresLeaveLineZero)
{
    struct Case {
        const char* name;
        bool strings;
        const char* list;
        bool haveDocument;
        const char* document;
        const char* alert;
    } cases[] = {
        {"nostrings", false, nullptr, true, "level.kel",
            "Error:  Could not locate strings.txt.  User messages not copied."},
        {"nodoc", true, nullptr, false, "level.kel",
            "Error:  Could not locate active document.  User messages not copied."},
        {"nofile", true, nullptr, true, "",
            "Error:  Could not locate active document file.  User messages not copied."},
        {"badlist", true, "no quotes here\n", true, "level.kel",
            "Error:  Could not parse user string file.  User messages not copied."},
        {"nolistdir", true, nullptr, true, "missing/level.kel",
            "Error:  Could not create new user string file.  User messages not copied."},
    };
    for (const Case& c : cases) {
        MessageBench b(c.name);
        if (c.strings)
            std::ofstream(b.w.stringsPath) << "x\n";
        if (c.list)
            std::ofstream(b.dir + "level.txt") << c.list;
        b.w.setup.haveDocument = c.haveDocument;
        b.w.setup.documentPath = *c.document ? b.dir + c.document : "";
        AlertCatcher alerts;
        EXPECT_EQ(b.Copy("msg"), 0) << c.name;
        ASSERT_EQ(alerts.Texts().size(), 1u) << c.name;
        EXPECT_EQ(alerts.Texts()[0], c.alert);
    }
}

// Without a strings file to add it to, the level title goes out as its text, never as a line 0
// that names nothing (and that a re-import would read as the title "0").
TEST(LevelMessages, WithoutAStringsFileTheTitleIsWrittenAsItsText)
{
    MessageBench b("notitle");
    ExportRun run;
    run.Add(Box(0, 0, 0, 12, 12, 12));
    EntityRecord root;
    root.SetDefaults();
    std::strcpy(root.message, "The Keep");
    std::strcpy(root.strings_file, (b.dir + "missing/strings.txt").c_str());
    ASSERT_EQ(root.StoreIn(run.world->root->GetAttributes()), 1);
    run.setup.documentPath = b.w.setup.documentPath;
    MapWriter w;
    AlertCatcher alerts;
    const std::string text = run.Run(w, run.world->root);
    EXPECT_NE(text.find("\r\n\"message\" \"The Keep\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"message\" \"0\""), std::string::npos) << text;
    const std::vector<std::string> said = alerts.Texts();
    EXPECT_NE(std::find(said.begin(), said.end(),
                  "Error:  Could not locate strings.txt.  User messages not copied."),
        said.end());
}

TEST(LevelMessages, ParseMessageLine)
{
    int32_t n = 0;
    char text[1024];
    EXPECT_EQ(MapWriter::ParseMessageLine("\"12\" \"Some text\"", &n, text), 1);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(text, "Some text");
    EXPECT_EQ(MapWriter::ParseMessageLine("\"12\" \"open", &n, text), 0);
    EXPECT_EQ(MapWriter::ParseMessageLine("\"x\" \"\"", &n, text), 1);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(text, "");
}

TEST(LevelMessages, EntityMessageLineCarriesTheNumberAndIsStored)
{
    MessageBench b("entity");
    std::ofstream(b.w.stringsPath) << "first\n";
    ExportRun run;
    ModelObject* o = run.Add(Box(0, 0, 0, 12, 12, 12));
    EntityRecord r;
    r.SetDefaults();
    r.class_id = 2;
    std::strcpy(r.netname, "thing");
    std::strcpy(r.message, "Welcome");
    ASSERT_EQ(r.StoreIn(o->GetAttributes()), 1);
    // The export reads the strings file path from the settings; point it at the bench's file.
    EntityRecord root;
    root.SetDefaults();
    std::strcpy(root.strings_file, b.w.stringsPath.c_str());
    ASSERT_EQ(root.StoreIn(run.world->root->GetAttributes()), 1);
    run.setup.documentPath = b.w.setup.documentPath;
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w, run.world->root);
    EXPECT_NE(text.find("\r\n\"message\" \"2\" //Welcome\r\n"), std::string::npos);
    EntityRecord stored;
    ASSERT_EQ(stored.LoadFrom(o->GetAttributes()), 1);
    EXPECT_EQ(stored.message_line, 2);
}

// Lines of the strings file and the message list as the game counts them: a last line without
// its line end, a line of exactly the longest length, numbers too long for int32.

// A list whose last line has no line end keeps it whole: the new entry goes on a line of its
// own, so the next export finds it instead of adding it again.
TEST(LevelMessageLines, AListWithoutItsLastLineEndGetsOneBeforeTheNewEntry)
{
    MessageBench f("list_eol");
    f.Write("strings.txt", "a\nb\n");
    f.Write("level.txt", "\"1\" \"a\"");
    AlertCatcher alerts;
    EXPECT_EQ(f.Copy("b"), 2);
    EXPECT_EQ(FileText(f.dir + "level.txt"), "\"1\" \"a\"\n\"2\" \"b\"\n");
    EXPECT_EQ(f.Copy("b"), 2);
    EXPECT_EQ(FileText(f.dir + "level.txt"), "\"1\" \"a\"\n\"2\" \"b\"\n");
    EXPECT_EQ(FileText(f.w.stringsPath), "a\nb\n");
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
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"1022 characters", std::string(1022, 'x') + "\nb\n", 2},
        {"1023 characters", std::string(1023, 'x') + "\nb\n", 2},
        {"1023 characters and CR LF", std::string(1022, 'x') + "\r\nb\r\n", 2},
        {"1024 characters", std::string(1024, 'x') + "\nb\n", 3},
        {"1023 characters, no line end", std::string(1023, 'x'), 2},
        // A NUL is one byte of its line: the line is as long as what was read.
        {"a NUL and 1022 characters", nul + std::string(1022, 'x') + "\nb\n", 2},
        {"1022 characters and a NUL", std::string(1022, 'x') + nul + "\nb\n", 2},
        {"a NUL and 1022 characters, the message new", nul + std::string(1022, 'x') + "\n", 2},
        {"a NUL and 1022 characters, no line end", nul + std::string(1022, 'x'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBench f("longest");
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
