// Opening files by type, the per-extension outside programs, Run Command and configurations.
#include "workstation/views/FileOpener.h"

#include "WorkstationFixture.h"
#include "support/WaitUntil.h"
#include "workstation/formats/WadArchive.h"
#include "workstation/views/ProgramStart.h"

#include <gmock/gmock.h>
#include <win32/kernel_hooks.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using ::testing::ElementsAre;

namespace {

// Waits for the helper's record (it runs on its own) and answers its lines.
std::vector<std::string> RecordedLines(const std::string& path)
{
    std::vector<std::string> lines;
    // A file that is missing or still empty gives no lines, so the wait goes on until the helper
    // has written something.
    testwait::WaitUntil([&] {
        lines.clear();
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return !lines.empty();
    });
    return lines;
}

// Answers the opener's dialogs without a window and keeps what it was offered, so a test can check
// both the proposal and what became of the answer.
class RecordingHost : public FileOpenerHost {
public:
    std::string AskCommandLine(const std::string& preset) override
    {
        presets.push_back(preset);
        // An empty commandLine means that the user accepts the preset, so a test sets the field
        // when it wants a different answer.
        return commandLine.empty() ? preset : commandLine;
    }
    bool AskConfiguration(GameConfig& config) override
    {
        // The proposal is copied before the name is changed, so asked keeps what the opener
        // offered while Hexen travels back through the reference.
        asked = config;
        config.Config_Name = "Hexen";
        return true;
    }
    bool AskColormap(int& fullbrights, int& range) override
    {
        // Notes the offered values before overwriting them, so "32/2" is the proposal, and 0 and 1
        // are what the opener gets back.
        colormaps.push_back(std::to_string(fullbrights) + "/" + std::to_string(range));
        fullbrights = 0;
        range = 1;
        return true;
    }
    void CheckForFile(const std::string& path) override { checked.push_back(path); }
    void OnConfigurationAdded() override { ++added; }

    std::string commandLine;
    std::vector<std::string> presets;
    std::vector<std::string> colormaps, checked;
    GameConfig asked;
    int added = 0;
};

// The editor is registered as a plain function, so what it was given and how often it ran are kept
// outside the fixture.
EditorInputs g_shown;
int g_shows = 0;
int ShowTestEditor(const EditorInputs& inputs)
{
    g_shown = inputs;
    ++g_shows;
    return 1;
}

class OpenerTest : public WorkstationTest {
protected:
    listiteminfo Item(const std::string& name)
    {
        listiteminfo item;
        item.name = name;
        item.path = Path(name);
        return item;
    }

    WorkstationSettings settings;
    RecordingHost host;
    // Declared after the settings and the host it is built from. Tests change both later and
    // expect the opener to notice.
    FileOpener opener{settings, host};
};

TEST_F(OpenerTest, FormatsAreCheckedBeforeTheirEditors)
{
    // The contents do not fit their extensions, apart from the palette, whose 768 bytes are 256
    // colours of three bytes. The .dll is there to be ignored.
    WriteBytes("X.PAK", "not a pack at all");
    WriteBytes("bad.bsp", "nope");
    WriteBytes("palette.lmp", std::string(768, '\x10'));
    WriteBytes("colormap.lmp", std::string(16385, '\x01'));
    WriteBytes("video.dll", "MZ");
    WriteBytes("empty.mdl", "");
    // A refusal says why, with the file as its caption.
    struct Case {
        const char* name;
        const char* message; // nullptr: no message
    } cases[] = {
        {"X.PAK", "Not a valid pack archive file.\nIts 17 bytes are not laid out as a .pak file."},
        {"bad.bsp", "Not a valid bsp map.\nIts 4 bytes are not laid out as a .bsp file."},
        {"colormap.lmp",
            "Don't know how to edit that.\nIts 16385 bytes are not laid out as a .lmp file."},
        {"empty.mdl", "Not a valid model file.\nThe file is empty."},
        {"palette.lmp", "Would you like to make a colormap?"},
        {"video.dll", nullptr},
    };
    for (const Case& c : cases) {
        TestClearMessageBoxLog();
        opener.ActivateFile(Item(c.name));
        auto log = TestMessageBoxLog();
        if (c.message) {
            ASSERT_EQ(log.size(), 1u) << c.name;
            // The second line of a refusal gives the file's own size, such as the 17 bytes written
            // to X.PAK, or says that the file is empty.
            EXPECT_EQ(log[0].text, c.message);
            // The palette box is a question and carries the bare name. The refusals carry the full
            // path.
            EXPECT_EQ(log[0].caption,
                std::string(c.name) == "palette.lmp" ? std::string("palette.lmp") : Path(c.name));
        } else {
            EXPECT_TRUE(log.empty()) << c.name;
        }
    }
    EXPECT_TRUE(host.colormaps.empty()) << "the question was answered No";

    TestClearMessageBoxLog();
    opener.ActivateFile(Item("gone.wad"));
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    // A missing file gets its own message, not the one for a bad format, although its extension is
    // a known one.
    EXPECT_EQ(log[0].text, "Egads! The file wasn't found!");
    EXPECT_EQ(log[0].caption, Path("gone.wad"));
}

TEST_F(OpenerTest, APaletteLumpMakesAColormap)
{
    std::string palette(768, '\0');
    // A grey ramp in which colour i has the brightness i. A colour's index can then be read as its
    // brightness, which makes the expected map easy to work out.
    for (int i = 0; i < 256; ++i)
        palette[size_t(3 * i)] = palette[size_t(3 * i + 1)] = palette[size_t(3 * i + 2)] = char(i);
    WriteBytes("palette.lmp", palette);
    settings.m_DefaultBrights = 32;
    settings.m_DefaultRange = 2;
    // Both answers are queued before the file is opened: Yes to the question, then the name to
    // save the colormap under.
    TestScriptMessageBox(IDYES);
    TestScriptFileName(Path("colormap.lmp").c_str());
    opener.ActivateFile(Item("palette.lmp"));
    EXPECT_THAT(host.colormaps, ElementsAre("32/2"));
    EXPECT_EQ(settings.m_DefaultBrights, 0) << "the dialog's values are kept";
    EXPECT_EQ(settings.m_DefaultRange, 1);
    std::string map = ReadBytes("colormap.lmp");
    // 64 rows of 256 entries make 16384, and one closing byte makes 16385. Row 63 therefore starts
    // at 63 * 256 = 16128, and the closing byte has index 16384.
    ASSERT_EQ(map.size(), 16385u);
    // Range 1, no fullbrights: row 0 is the identity below 255, row 63 black.
    EXPECT_EQ((unsigned char)map[100], 100);
    EXPECT_EQ((unsigned char)map[63 * 256 + 100], 0);
    EXPECT_EQ(map[16384], 0);
    EXPECT_THAT(host.checked, ElementsAre(Path("colormap.lmp")));
}

TEST_F(OpenerTest, AKnownTypeWithoutItsEditorIsReportedThenOpensOnceRegistered)
{
    // A valid archive gets past the format check, so the lack of an editor is the one thing left
    // to report.
    ASSERT_EQ(CreateEmptyWad(Path("textures.wad")), 1);
    opener.ActivateFile(Item("textures.wad"));
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("CWadDlg"), std::string::npos) << log[0].text;
    EXPECT_EQ(log[0].caption, Path("textures.wad"));

    // Registered after the opener was made, so the editor has to be looked up when a file is
    // opened.
    RegisterEditor("CWadDlg", ShowTestEditor);
    settings.m_GammaCorrect = 0.75;
    settings.m_TempPath = folder + "/";
    TestClearMessageBoxLog();
    opener.ActivateFile(Item("textures.wad"));
    // Taken back before the assertions, since a failed ASSERT would leave the test with the editor
    // still registered.
    RegisterEditor("CWadDlg", nullptr);
    EXPECT_TRUE(TestMessageBoxLog().empty());
    ASSERT_EQ(g_shows, 1);
    EXPECT_EQ(g_shown.path, Path("textures.wad"));
    EXPECT_EQ(g_shown.name, "textures.wad");
    EXPECT_EQ(g_shown.gamma, 0.75);
    EXPECT_EQ(g_shown.tempDir, folder + "/");
}

TEST_F(OpenerTest, OtherTypesAskOnceForTheirProgramAndRunItWithThePathAsOneArgument)
{
    // Blanks in both the folder and the file name would split the path into several arguments if
    // it were not passed as one.
    WriteBytes("my maps/start map.txt", "text");
    TestScriptMessageBox(IDOK);
    TestScriptFileName(KELBOR_EDIT_HELPER);
    // The helper is told to record its arguments in out1. The inner quotes keep that path together
    // when the line is split into words.
    host.commandLine = "record \"" + Path("out1") + "\" -e %file -q";
    opener.ActivateFile(Item("my maps/start map.txt"));
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Please specify a program for editing this type.");
    EXPECT_EQ(log[0].caption, "txt");
    EXPECT_THAT(host.presets, ElementsAre("%file"));
    EXPECT_EQ(Profile("Externals", "txt"), KELBOR_EDIT_HELPER);
    std::vector<std::string> lines = RecordedLines(Path("out1"));
    // The record opens with a line of the helper's own, so the arguments start at index 1: the
    // option, the whole path, the last option.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "-e");
    EXPECT_EQ(lines[2], Path("my maps/start map.txt"));
    EXPECT_EQ(lines[3], "-q");

    // The next file of the type opens at once.
    TestClearMessageBoxLog();
    // The placeholder stands twice, and the second one reaches the program as plain text. The
    // file's extension is in capitals but uses the same txt entry.
    SetProfile("CommandLine", "txt", ("record " + Path("out2") + " %file %file").c_str());
    WriteBytes("b.TXT", "b");
    opener.ActivateFile(Item("b.TXT"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
    lines = RecordedLines(Path("out2"));
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
        ElementsAre(Path("b.TXT"), "%file"));

    // An empty command line starts nothing.
    SetProfile("CommandLine", "txt", "");
    // The program is still stored for the type, but an empty command line ends the matter without
    // a start or a message.
    opener.ActivateFile(Item("b.TXT"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(OpenerTest, ProgramsAndBatchFilesStartThroughTheShell)
{
    WriteBytes("make.BAT", "echo ran > \"" + Path("bat ran") + "\"\n");
    opener.ActivateFile(Item("make.BAT"));
    EXPECT_THAT(RecordedLines(Path("bat ran")), ElementsAre("ran"));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(OpenerTest, DecliningTheProgramStoresNothing)
{
    WriteBytes("notes.cfg", "x");
    // There are two ways to decline. Here the question itself is cancelled, and below it is
    // accepted but the file dialog returns no name.
    TestScriptMessageBox(IDCANCEL);
    opener.ActivateFile(Item("notes.cfg"));
    TestScriptMessageBox(IDOK);
    TestScriptFileName(nullptr);
    EXPECT_EQ(opener.GetApplication("cfg"), "");
    EXPECT_FALSE(HasKey("Externals", "cfg"));
    EXPECT_FALSE(HasKey("CommandLine", "cfg"));
    // Without a program there is no point in asking for a command line, so the host was not called
    // either time.
    EXPECT_TRUE(host.presets.empty());
}

TEST_F(OpenerTest, AssociateAsksAgainAndAProgramThatWillNotStartIsReported)
{
    SetProfile("Externals", "map", "/usr/bin/true");
    SetProfile("CommandLine", "map", "%file");
    listiteminfo item = Item("e1m1.map");
    WriteBytes("e1m1.map", "{}");
    TestScriptMessageBox(IDOK);
    TestScriptFileName(Path("no-such-editor").c_str());
    // The type already has a program, yet the question comes again and the new choice replaces the
    // old one.
    opener.OnAssociate(&item);
    // The choice is stored without checking that the program exists. The failure shows when a file
    // is opened with it.
    EXPECT_EQ(Profile("Externals", "map"), Path("no-such-editor"));
    TestClearMessageBoxLog();
    opener.ActivateFile(item);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Couldn't start " + Path("no-such-editor") + ".");
    TestClearMessageBoxLog();
    // A null item is answered with a message box captioned with the method's name.
    opener.OnAssociate(nullptr);
    log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "CFileView::OnAssociate");
}

TEST_F(OpenerTest, ConfigurationsRunInTheirProgramsDirectoryAndNewOnesAreAppended)
{
    std::filesystem::create_directories(Path("game"));
    // The helper is copied into its own directory, so that directory can be told apart from the
    // one the test runs in.
    std::filesystem::copy_file(KELBOR_EDIT_HELPER, Path("game/quake"));
    settings.m_Configs.push_back(
        {Path("game/quake"), "Quake", "record \"" + Path("cfg out") + "\" +map e1m1"});
    listiteminfo item;
    item.kind = kConfigurationItem;
    // The item's number is an index into the settings' configurations, so 0 is the one just added
    // and 5 is out of range.
    item.number = 0;
    opener.RunConfiguration(item);
    std::vector<std::string> lines = RecordedLines(Path("cfg out"));
    // The first recorded line is the working directory, which must be the one that holds the
    // program.
    EXPECT_THAT(lines, ElementsAre(Path("game"), "+map", "e1m1"));
    item.number = 5;
    opener.RunConfiguration(item); // no such configuration: nothing
    EXPECT_TRUE(TestMessageBoxLog().empty());

    settings.m_ConfigExecDefault = "/games/hexen2";
    settings.m_CommandLineDefault = "-game";
    opener.AddConfiguration();
    EXPECT_EQ(host.asked.Config_Name, "New");
    // The default command line is offered with a blank added at its end, so "-game" becomes "-game
    // ".
    EXPECT_EQ(host.asked.Config_Command, "-game ");
    EXPECT_EQ(host.asked.Config_Program, "/games/hexen2");
    // The new configuration goes to the end, so the numbers of the existing ones stay valid.
    ASSERT_EQ(settings.m_Configs.size(), 2u);
    EXPECT_EQ(settings.m_Configs[1].Config_Name, "Hexen");
    EXPECT_EQ(host.added, 1);
}

TEST(ProgramStart, TemplatesReplaceOnlyTheFirstPlaceholder)
{
    // The placeholder is replaced even inside a word, as in "--in=%file". A template without one
    // gets the path as its last argument, and an empty template gives the path alone.
    struct Case {
        const char* commandTemplate;
        std::vector<std::string> words;
    } cases[] = {
        {"%file", {"/t/e1m1.ent"}},
        {"-edit %file -quit", {"-edit", "/t/e1m1.ent", "-quit"}},
        {"%file %file", {"/t/e1m1.ent", "%file"}},
        {"--in=%file", {"--in=/t/e1m1.ent"}},
        {"-x", {"-x", "/t/e1m1.ent"}},
        {"", {"/t/e1m1.ent"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateArguments(c.commandTemplate, "/t/e1m1.ent"), c.words)
            << c.commandTemplate;
    // Blanks and quotes that come from the path do not split it, since the path counts as one word
    // whatever it contains.
    EXPECT_EQ(TemplateArguments("%file", "/a b/c \"d\".txt"),
        std::vector<std::string>{"/a b/c \"d\".txt"});
}

TEST(ProgramStart, QuotingSplitsBackIntoTheSameWords)
{
    // Covers what quoting can lose: a blank, an empty word, a quote inside a word and backslashes
    // at the end or before a quote, where the two characters affect each other's meaning.
    std::vector<std::string> words
        = {"/p/edit", "plain", "with blank", "", "quote\"in", "slash\\", "tail\\\\\" x"};
    EXPECT_EQ(kelbor::SplitCommandLine(QuoteCommandLine(words).c_str()), words);
}

} // namespace
