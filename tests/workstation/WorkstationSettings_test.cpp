// The settings file: first run, the reading rules, the list saves, damaged and later files.
#include "workstation/views/WorkstationSettings.h"

#include "WorkstationFixture.h"
#include "formats/GameFolder.h"
#include "formats/Palette.h"
#include "workstation/formats/PakFile.h"
#include "workstation/formats/Colormap.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

using ::testing::ElementsAre;

namespace {

// Answers the pickers from a list and records the other calls.
class ScriptedHost : public SettingsHost {
public:
    // The filters are stored before the list of answers is looked at, so a question that ends up
    // cancelled is counted as well. Answers go out from the front in the order the test listed
    // them; once none are left, an empty string stands for a cancelled dialog.
    std::string AskOpenFile(const std::vector<std::pair<std::string, std::string>>& f) override
    {
        filters.push_back(f);
        if (files.empty())
            return std::string();
        std::string next = files.front();
        files.erase(files.begin());
        return next;
    }
    // The count lets a test prove that no folder was asked for, which the returned path alone
    // could not show.
    std::string ChooseDirectory() override
    {
        ++directoryQuestions;
        return directory;
    }
    void RunFirstTime() override { ++firstTimes; }
    void ShowAbout() override { ++abouts; }
    // Writes through the profile it is handed, so the value belongs to the same save as the
    // settings: after Shutdown the first-run test finds "120" in the file.
    void SaveColumns(SettingsProfile& profile) override
    {
        profile.Write("WinPosition", "NameColumn", "120");
    }

    // Answers still to be given. Fill it before Startup, in the order the questions come.
    std::vector<std::string> files;
    // One element for each question asked, each a list of label and pattern pairs:
    // filters[0][0].second is the first pattern of the first question.
    std::vector<std::vector<std::pair<std::string, std::string>>> filters;
    std::string directory;
    int directoryQuestions = 0;
    int firstTimes = 0;
    int abouts = 0;
};

class SettingsTest : public WorkstationTest {
protected:
    // Makes a palette file whose bytes are all 7 except the first, which tells the tests which
    // palette was loaded. The size is free so that short and overlong files can be made too, but
    // it must be at least 1 because the first byte is overwritten.
    std::string WritePalette(const std::string& name, size_t size, uint8_t first)
    {
        std::string bytes(size, '\x07');
        bytes[0] = char(first);
        WriteBytes(name, bytes);
        return Path(name);
    }
};

// The test's folder holds no settings file at this point, which is what makes this start a first
// run.
TEST_F(SettingsTest, FirstRunSetsUpTheGameAndWritesEverythingAtExit)
{
    ScriptedHost host;
    // The order matters: the first question is for the executable, the second for the palette.
    // Nothing is written at the executable's path, so the run has only the path itself to work
    // with.
    host.files = {Path("quake/quake.exe"), WritePalette("palette.lmp", 768, 42)};
    WorkstationSettings s;
    s.Startup(host);
    EXPECT_EQ(s.m_ConfigExecDefault, Path("quake/quake.exe"));
    // The folder is the executable's path cut after its last slash, and the slash stays.
    EXPECT_EQ(s.m_DefaultPath, Path("quake/"));
    EXPECT_EQ(s.m_GammaCorrect, 0.5);
    EXPECT_EQ(s.m_DefaultRange, 2);
    EXPECT_EQ(s.m_DefaultBrights, 32);
    EXPECT_EQ(s.m_SortType, 2);
    EXPECT_TRUE(s.m_PakLower);
    // Fatal on a mismatch, because the lines below index up to entry 31.
    ASSERT_EQ(s.m_ValidFileTypes.size(), 32u);
    EXPECT_EQ(s.m_ValidFileTypes[0].File_Extension, "bat");
    EXPECT_EQ(s.m_ValidFileTypes[12].File_Type, "Hull List");
    EXPECT_EQ(s.m_ValidFileTypes[31].File_Type, "Zip Archive");
    ASSERT_EQ(s.m_Configs.size(), 1u);
    EXPECT_EQ(s.m_Configs[0].Config_Name, "Quake");
    EXPECT_EQ(s.m_Configs[0].Config_Program, Path("quake/quake.exe"));
    ASSERT_NE(s.Palette(), nullptr);
    EXPECT_EQ(s.Palette()[0], 42);
    EXPECT_FALSE(s.m_TempPath.empty());
    EXPECT_EQ(host.firstTimes, 1);
    EXPECT_EQ(host.abouts, 1);
    ASSERT_EQ(host.filters.size(), 2u);
    EXPECT_EQ(host.filters[0][0].second, "*.exe");
    EXPECT_EQ(host.filters[1][0].first, "Palette Lump *.lmp");
    auto log = TestMessageBoxLog();
    // At least two rather than exactly two: the first two messages are compared below and later
    // ones are left open.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].text, kFirstRunText);
    EXPECT_EQ(log[0].caption, "Setup");
    EXPECT_EQ(log[1].text, kNoPaletteText);
    EXPECT_FALSE(HasKey("Misc", "ThingData")) << "nothing reaches the file before exit";

    // Shutdown gives 1 when the save went through and 0 when it failed.
    ASSERT_EQ(s.Shutdown(host), 1);
    EXPECT_EQ(Profile("Misc", "ThingData"), "1.3");
    EXPECT_EQ(Profile("Misc", "ConfigExecDefault"), Path("quake/quake.exe"));
    EXPECT_EQ(Profile("Paths", "DefaultPath"), Path("quake/"));
    // Floating-point values are stored in exponent form with six decimals; 0.5 becomes this text
    // and reads back as exactly 0.5 in the second start below.
    EXPECT_EQ(Profile("Misc", "GammaCorrect"), "5.000000e-01");
    EXPECT_EQ(Profile("Misc", "PakLower"), "TRUE");
    // List entries are keyed by their index from 0, so the last of the 32 types lies under "31".
    EXPECT_EQ(Profile("ValidFileTypeExtensions", "31"), "zip");
    EXPECT_EQ(Profile("ConfigTitles", "0"), "Quake");
    EXPECT_EQ(Profile("WinPosition", "NameColumn"), "120");
    // An empty list leaves no key at all, not even a blank one.
    EXPECT_FALSE(HasKey("FileExceptions", "0"));

    // The next start reads it all back and asks nothing.
    TestClearMessageBoxLog();
    // This host has no answers, so a question would show up in its filters and be cancelled.
    ScriptedHost again;
    WorkstationSettings t;
    t.Startup(again);
    EXPECT_EQ(t.m_ValidFileTypes.size(), 32u);
    EXPECT_EQ(t.m_Configs.size(), 1u);
    EXPECT_EQ(t.m_DefaultPath, Path("quake/"));
    EXPECT_EQ(t.m_GammaCorrect, 0.5);
    EXPECT_EQ(t.Palette()[0], 42);
    EXPECT_EQ(again.abouts, 0);
    EXPECT_EQ(again.firstTimes, 0);
    EXPECT_TRUE(again.filters.empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// Cancelling must still leave a palette to draw with and a file that the next start accepts.
TEST_F(SettingsTest, CancelledFirstRunLeavesAUsableWorkstation)
{
    ScriptedHost host; // no answers: the executable question is cancelled
    WorkstationSettings s;
    s.Startup(host);
    // The match is exact in number and order, so the missing palette is replaced without a message
    // of its own here.
    EXPECT_THAT(MessageTexts(), ElementsAre(kFirstRunText, kFirstRunCancelledText));
    EXPECT_EQ(host.abouts, 1);
    EXPECT_EQ(host.firstTimes, 0);
    EXPECT_TRUE(s.m_ValidFileTypes.empty());
    EXPECT_TRUE(s.m_Configs.empty());
    EXPECT_EQ(s.m_GammaCorrect, 0.5);
    ASSERT_NE(s.Palette(), nullptr);
    EXPECT_EQ(std::memcmp(s.Palette(), FallbackGamePalette().data(), kPaletteBytes), 0);

    ASSERT_EQ(s.Shutdown(host), 1);
    EXPECT_EQ(Profile("Misc", "ThingData"), "1.3");
    // The defaults of a completed first run (2, 32, 2 and TRUE) were never set, so the zero values
    // of the members go to the file. Gamma is the exception and is 0.5 in both cases.
    EXPECT_EQ(Profile("Misc", "DefaultRange"), "0");
    EXPECT_EQ(Profile("Misc", "DefaultBrights"), "0");
    EXPECT_EQ(Profile("Misc", "SortType"), "0");
    EXPECT_EQ(Profile("Misc", "PakLower"), "FALSE");
    EXPECT_EQ(Profile("Misc", "GammaCorrect"), "5.000000e-01");

    // The next start loads these as they are and asks nothing again: the user has answered.
    TestClearMessageBoxLog();
    ScriptedHost again;
    WorkstationSettings t;
    t.Startup(again);
    EXPECT_EQ(t.m_DefaultRange, 0);
    EXPECT_FALSE(t.m_PakLower);
    EXPECT_EQ(t.m_GammaCorrect, 0.5);
    EXPECT_NE(t.Palette(), nullptr);
    EXPECT_EQ(again.abouts, 0);
    EXPECT_TRUE(again.filters.empty());
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(SettingsTest, FirstRunStartsFromTheSuitesGameFolderAndItsPalette)
{
    // A Hexen II folder as kilnset --set-game-folder stores it, its palette inside data1/pak0.pak.
    std::string lump(768, '\x03');
    // The rest of the lump is 3, so a first byte of 77 can only mean that the palette came out of
    // the pack.
    lump[0] = char(77);
    const std::string game = GameWithPackedPalette(Path("hexen2"), lump);
    // The helper returns an empty path when the pack could not be made, and the paths below are
    // built on this one.
    ASSERT_FALSE(game.empty());
    WriteBytes("hexen2/glhexen2", "#!/bin/sh\n");
    // The object deletes the registry key when it goes out of scope, so it has to live until the
    // second start at the end of the test has run.
    const StoredGameFolder stored(game + "/");
    ASSERT_TRUE(stored.stored);

    ScriptedHost host; // would cancel any question
    WorkstationSettings s;
    s.Startup(host);
    EXPECT_TRUE(host.filters.empty()) << "neither the game nor a palette is asked for";
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(s.m_DefaultPath, game + "/");
    EXPECT_EQ(s.m_ConfigExecDefault, game + "/glhexen2");
    ASSERT_NE(s.Palette(), nullptr);
    EXPECT_EQ(s.Palette()[0], 77);
    EXPECT_EQ(host.firstTimes, 1);
    ASSERT_EQ(s.Shutdown(host), 1);

    // Later starts take the same palette and still ask nothing.
    ScriptedHost again;
    WorkstationSettings t;
    t.Startup(again);
    EXPECT_TRUE(again.filters.empty());
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_NE(t.Palette(), nullptr);
    EXPECT_EQ(t.Palette()[0], 77);
}

// One file holds a sample of each reading rule: missing names, gaps in lists, odd flags, numbers
// that are none, and an overlong palette.
TEST_F(SettingsTest, ValuesAndListsAreReadByTheFileRules)
{
    SetProfile("Misc", "ThingData", "1.2");
    // Has no entry in ValidFileTypeNames, so its name is made from the lowercased extension: "WAV"
    // gives "wav" and "wav File".
    SetProfile("ValidFileTypeExtensions", "0", "WAV");
    SetProfile("ValidFileTypeExtensions", "1", "bsp");
    SetProfile("ValidFileTypeNames", "1", "Level Map");
    SetProfile("FileExceptions", "0", "/Games/Quake/ID1/Readme.TXT");
    SetProfile("FileExceptions", "1", "/games/b.wad");
    // Key 2 is left out. A list is read from 0 up to the first missing key, so this entry is not
    // loaded and two exceptions remain.
    SetProfile("FileExceptions", "3", "/games/unread.wad");
    SetProfile("ConfigTitles", "0", "Quake");
    SetProfile("ConfigExecs", "0", "/games/quake");
    // Flags treat unknown words differently. "yes" leaves this one off, while the lowercase
    // "false" given to PakLower below leaves that one on; the capital "FALSE" that a save writes
    // does turn it off, as the cancelled first run shows.
    SetProfile("Misc", "SortTypeByExtension", "yes");
    SetProfile("Misc", "DateUK", "1");
    SetProfile("Misc", "PakLower", "false");
    // Text that is no number reads as 0, whereas the empty DefaultRange on the next line falls
    // back to 2.
    SetProfile("Misc", "DefaultBrights", "abc");
    SetProfile("Misc", "DefaultRange", "");
    SetProfile("Misc", "SortType", "4");
    SetProfile("Paths", "Palette", WritePalette("pal.lmp", 800, 9).c_str());
    // Given without a closing slash, which the load has to add.
    SetProfile("Paths", "TempPath", folder.c_str());
    ScriptedHost host;
    WorkstationSettings s;
    s.Startup(host);
    EXPECT_EQ(host.abouts, 1) << "another version shows the About box once";
    ASSERT_EQ(s.m_ValidFileTypes.size(), 2u);
    EXPECT_EQ(s.m_ValidFileTypes[0].File_Extension, "wav");
    EXPECT_EQ(s.m_ValidFileTypes[0].File_Type, "wav File");
    EXPECT_EQ(s.m_ValidFileTypes[1].File_Type, "Level Map");
    ASSERT_EQ(s.m_FileExceptions.size(), 2u);
    EXPECT_EQ(s.m_FileExceptions[0].File_Name, "/games/quake/id1/readme.txt");
    // The lookup ignores case on both sides: the stored path is lowercase and the question is
    // mixed.
    EXPECT_TRUE(s.IsHiddenFile("/GAMES/b.WAD"));
    ASSERT_EQ(s.m_Configs.size(), 1u);
    // A game with a title and a program but no command line is still loaded, with an empty
    // command.
    EXPECT_EQ(s.m_Configs[0].Config_Command, "");
    EXPECT_FALSE(s.m_SortTypeByExtension);
    EXPECT_TRUE(s.m_DateUK);
    EXPECT_TRUE(s.m_PakLower);
    EXPECT_EQ(s.m_DefaultBrights, 0);
    EXPECT_EQ(s.m_DefaultRange, 2);
    EXPECT_EQ(s.m_SortType, 4);
    EXPECT_EQ(s.m_GammaCorrect, 0.0) << "a missing gamma is 0, not the first run's 0.5";
    EXPECT_EQ(s.Palette()[0], 9) << "a longer palette file gives its first 768 bytes";
    EXPECT_EQ(s.m_TempPath, folder + "/") << "the editors append file names to it";

    ASSERT_EQ(s.Shutdown(host), 1);
    EXPECT_EQ(Profile("FileExceptions", "1"), "/games/b.wad");
    EXPECT_FALSE(HasKey("FileExceptions", "2")) << "the read stopped here";
    EXPECT_EQ(Profile("FileExceptions", "3"), "/games/unread.wad") << "never read, never lost";
    EXPECT_EQ(Profile("Misc", "ThingData"), "1.3");
    ScriptedHost again;
    WorkstationSettings t;
    // The save above has raised the stored version from 1.2 to 1.3, so the About box stays away
    // this time.
    t.Startup(again);
    EXPECT_EQ(again.abouts, 0);
}

TEST_F(SettingsTest, ShortenedListsBlankTheirStaleKeysInEverySection)
{
    // With the current version, a palette and a temporary folder in place, the start has nothing
    // to ask and the test is about the lists alone.
    SetProfile("Misc", "ThingData", "1.3");
    for (const char* n : {"0", "1", "2"}) {
        SetProfile("ConfigTitles", n, (std::string("Game ") + n).c_str());
        SetProfile("ConfigCommandLines", n, "-game x");
        SetProfile("ConfigExecs", n, "/games/quake");
    }
    SetProfile("Paths", "Palette", WritePalette("pal.lmp", 768, 1).c_str());
    SetProfile("Paths", "TempPath", folder.c_str());
    ScriptedHost host;
    WorkstationSettings s;
    s.Startup(host);
    ASSERT_EQ(s.m_Configs.size(), 3u);
    // The remaining games move up: "Game 1" goes to key 0 and "Game 2" to key 1, which leaves key
    // 2 with an entry that no longer exists.
    s.m_Configs.erase(s.m_Configs.begin());
    ASSERT_EQ(s.Shutdown(host), 1);
    EXPECT_EQ(Profile("ConfigTitles", "0"), "Game 1");
    EXPECT_EQ(Profile("ConfigTitles", "1"), "Game 2");
    for (const char* section : {"ConfigTitles", "ConfigCommandLines", "ConfigExecs"}) {
        // Both checks are needed. Profile gives "\x01" for a missing key, so together they say
        // that the key is still there and its value is blank.
        EXPECT_TRUE(HasKey(section, "2")) << section;
        EXPECT_EQ(Profile(section, "2"), "") << section;
    }
}

TEST_F(SettingsTest, TheSaveReplacesTheFileInOneStep)
{
    SetProfile("Misc", "ThingData", "1.3");
    SetProfile("Other", "Kept", "yes");
    std::string before = ReadBytes("Pakbench.INI");
    SettingsProfile profile(ini);
    ASSERT_TRUE(profile.Begin());
    EXPECT_TRUE(profile.Write("Misc", "SortType", "3"));
    // Between Begin and Commit a read through the profile sees the pending value, while the file
    // on disk still has the old bytes.
    EXPECT_EQ(profile.Read("Misc", "SortType"), "3");
    EXPECT_EQ(ReadBytes("Pakbench.INI"), before) << "the file is untouched until the commit";
    ASSERT_TRUE(profile.Commit());
    EXPECT_EQ(Profile("Misc", "SortType"), "3");
    EXPECT_EQ(Profile("Other", "Kept"), "yes");
    EXPECT_EQ(ReadBytes("Pakbench.INI.new"), "") << "no copy is left behind";

    ASSERT_TRUE(profile.Begin());
    profile.Write("Misc", "SortType", "1");
    // Drops the pending 1, so the 3 from the earlier commit stays.
    profile.Abort();
    EXPECT_EQ(Profile("Misc", "SortType"), "3");
}

TEST_F(SettingsTest, AnUnwritableFileIsReportedAndNothingIsHalfWritten)
{
    // The folder in this path is not created, so the save cannot put a file there.
    std::string closed = Path("missing-folder/Pakbench.INI");
    // The application keeps a plain pointer, so the string has to outlive the call to Shutdown.
    app.m_pszProfileName = closed.c_str();
    ScriptedHost host;
    WorkstationSettings s;
    s.m_GammaCorrect = 0.5;
    EXPECT_EQ(s.Shutdown(host), 0);
    auto log = TestMessageBoxLog();
    // One message for the whole save, not one for each value that could not be written.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("Couldn't save the settings to " + closed), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(closed.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SettingsTest, WithoutAnApplicationEveryLoadWarnsWithItsOwnName)
{
    // The application object still exists; a null profile name is enough to make these three calls
    // give up and return 0.
    app.m_pszProfileName = nullptr;
    WorkstationSettings s;
    EXPECT_EQ(s.Load_FileExceptions(), 0);
    EXPECT_EQ(s.Load_Configs(), 0);
    EXPECT_EQ(s.Save_Defaults(), 0);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, "Couldn't get a pointer to the application!");
    EXPECT_EQ(log[0].caption, "CFileView::Load_FileExceptions");
    EXPECT_EQ(log[1].text, "Couldn't get pointer to application!");
    EXPECT_EQ(log[1].caption, "CFileView::Load_Configs");
    EXPECT_EQ(log[2].text, "Couldn't get pointer to the application!");
    EXPECT_EQ(log[2].caption, "CFileView::Save_Defaults");
    // The mask keeps the icon bits of the message box type, so the choice of buttons does not
    // affect the check.
    EXPECT_EQ(log[2].type & 0xF0u, (UINT)MB_ICONWARNING);
}

TEST_F(SettingsTest, TemporaryDirectoryFallsBackAndRejectsAMissingFolder)
{
    ScriptedHost host;
    WorkstationSettings s;
    // A path that is set but does not exist is an error: the load returns 0, warns and leaves the
    // member empty.
    SetProfile("Paths", "TempPath", Path("gone").c_str());
    EXPECT_EQ(s.Load_TempPath(host), 0);
    EXPECT_EQ(s.m_TempPath, "");
    EXPECT_THAT(MessageTexts(), ElementsAre("Current Temporary Directory is invalid!"));
    // An empty value is not an error: the load succeeds with the system's temporary folder and
    // adds no question for the user.
    SetProfile("Paths", "TempPath", "");
    EXPECT_EQ(s.Load_TempPath(host), 1);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    EXPECT_EQ(s.m_TempPath, temp);
    EXPECT_EQ(host.directoryQuestions, 0);
}

TEST_F(SettingsTest, PaletteFailuresKeepThePaletteInUse)
{
    ScriptedHost host;
    WorkstationSettings s;
    // Load_Palette reads the path from this member, so no Startup is needed. The value 200 marks
    // this palette as the good one.
    s.m_PalettePath = WritePalette("good.lmp", 768, 200);
    EXPECT_EQ(s.Load_Palette(host), 1);
    // 700 bytes are too few for the 768 of a palette. The file starts with 1, so a first byte of
    // 200 afterwards proves that the old palette was not touched.
    s.m_PalettePath = WritePalette("short.lmp", 700, 1);
    EXPECT_EQ(s.Load_Palette(host), 0);
    EXPECT_EQ(s.Palette()[0], 200);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Didn't read proper amount of data!");
    EXPECT_EQ(log[0].caption, "Load Palette");
}

// The same first run through the real pickers, answered by the desktop's script.
TEST_F(SettingsTest, FirstRunAsksThroughTheFileDialog)
{
    // The plain host, not the scripted one, so the real file dialog code runs and takes its
    // answers from the desktop's script.
    SettingsHost host;
    TestScriptFileName(Path("hexen2/glh2").c_str());
    // A null name cancels the dialog, so the start has to find a palette without the user.
    TestScriptFileName(nullptr); // the palette question
    WorkstationSettings s;
    s.Startup(host);
    EXPECT_EQ(s.m_ConfigExecDefault, Path("hexen2/glh2"));
    EXPECT_NE(s.Palette(), nullptr);
    // Nothing left over means that both questions were really asked.
    EXPECT_EQ(TestScriptsLeft(), 0);
}

// Adds nothing to the fixture and only gives the file checks a suite name of their own. Most write
// the file's raw bytes, since damage cannot be set up through the profile calls.
class SettingsFileTest : public WorkstationTest {};

TEST_F(SettingsFileTest, DamagedFileIsKeptAndReported)
{
    std::string damaged = std::string("[Misc]\nThingData=1.3\n") + std::string("\0\0\x01junk", 7)
        + "\n[Paths]\nDefaultPath=/games/\n";
    WriteBytes("Pakbench.INI", damaged);
    std::string kept;
    EXPECT_EQ(CheckSettingsFile(ini, &kept), kSettingsDamaged);
    EXPECT_EQ(kept, ini + ".damaged");
    EXPECT_EQ(ReadBytes("Pakbench.INI.damaged"), damaged);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("is damaged (line 3"), std::string::npos) << log[0].text;
    EXPECT_NE(log[0].text.find(kept), std::string::npos);
    // A second damaged start keeps a second copy rather than overwrite the first.
    EXPECT_EQ(CheckSettingsFile(ini, &kept), kSettingsDamaged);
    // The check copies the file and leaves the original in place, which is why a second call finds
    // the same damage again.
    EXPECT_EQ(kept, ini + ".damaged2");
    // What can be read still is.
    EXPECT_EQ(Profile("Paths", "DefaultPath"), "/games/");
}

TEST_F(SettingsFileTest, LaterVersionIsKeptAndReported)
{
    WriteBytes("Pakbench.INI", "[Misc]\nThingData=2.0\nNewKey=kept\n");
    std::string kept;
    EXPECT_EQ(CheckSettingsFile(ini, &kept), kSettingsLater);
    // The suffix is the version found in the file, here 2.0.
    EXPECT_EQ(kept, ini + ".v2.0");
    EXPECT_EQ(ReadBytes("Pakbench.INI.v2.0"), "[Misc]\nThingData=2.0\nNewKey=kept\n");
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("later version"), std::string::npos);
}

TEST_F(SettingsFileTest, StartUpChecksADamagedFileOnceBeforeReadingIt)
{
    WriteBytes("pal.lmp", std::string(768, '\x02'));
    std::string damaged = "[Misc]\nThingData=1.3\nSortType=1\n\x7f\x01\n[Paths]\nPalette="
        + Path("pal.lmp") + "\nTempPath=" + folder + "\n";
    WriteBytes("Pakbench.INI", damaged);
    ScriptedHost host;
    WorkstationSettings s;
    s.Startup(host);
    // A second object starts on the same damaged file, so the single message shows that the check
    // is not tied to one settings object.
    WorkstationSettings again;
    again.Startup(host);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u) << "one message per run";
    EXPECT_NE(log[0].text.find("is damaged"), std::string::npos);
    EXPECT_EQ(ReadBytes("Pakbench.INI.damaged"), damaged);
    EXPECT_EQ(s.m_SortType, 1) << "what can be read is";
    s.m_PalettePath.clear();
    ASSERT_EQ(s.Shutdown(host), 1);
    // The save has left the damaged fourth line out, so the same check now passes.
    EXPECT_EQ(CheckSettingsFile(ini), kSettingsGood) << "the file written at exit is clean";
    EXPECT_EQ(ReadBytes("Pakbench.INI.damaged"), damaged) << "and the old one is still kept";
}

// The save after a damaged start drops the lines that are no setting; what is left reads as it
// did. Past a file's first three bytes a byte-order mark is text of its line, also when the lines
// before it are dropped.
TEST_F(SettingsFileTest, TheCleanFileReadsAsTheDamagedOneDid)
{
    // The UTF-8 byte-order mark, which counts as a mark only at the very start of a file.
    const std::string mark = "\xEF\xBB\xBF";
    // In the second case the marked line is a key named with the mark and "[a]", so no section a
    // exists and k is missing. If the save only dropped the damaged line above it, the mark would
    // land at the start of the file, "[a]" would open a section and k would suddenly read "v".
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        const char* value; // before the save and after it ("\x01": missing)
    } cases[] = {
        // A key line whose text starts with the mark's bytes and a bracket, after a damaged
        // first line: without its mark the line would be neither a section nor a key.
        {"\x01\n" + mark + "[a=b\n[Misc]\nThingData=1.3\n", "Misc", "ThingData", "1.3"},
        {"\x01\n" + mark + "[a]=1\nk=v\n", "a", "k", "\x01"},
        {mark + "\x01\n" + mark + "[a]=1\nk=v\n", "a", "k", "\x01"},
        {"[a]\nk=v\n\x7f\n" + mark + "[b]\nk=w\n", "a", "k", "v"},
        {"\x01\r\n[a]\r\nk=v\r\n", "a", "k", "v"},
    };
    for (const Case& c : cases) {
        // Prints control bytes as escapes, so a failure names its case legibly.
        const std::string shown = ::testing::PrintToString(c.text);
        WriteBytes("Pakbench.INI", c.text);
        ASSERT_EQ(CheckSettingsFile(ini), kSettingsDamaged) << shown;
        EXPECT_EQ(Profile(c.section, c.key), c.value) << shown;
        SettingsProfile profile(ini);
        ASSERT_TRUE(profile.Begin()) << shown;
        profile.Write("Misc", "ThingData", kSettingsVersion);
        ASSERT_TRUE(profile.Commit()) << shown;
        EXPECT_EQ(CheckSettingsFile(ini), kSettingsGood) << shown;
        EXPECT_EQ(Profile(c.section, c.key), c.value) << shown;
        // A second save finds nothing to drop: the file stays as the first one left it.
        const std::string saved = ReadBytes("Pakbench.INI");
        // No Write in between: a commit without changes has to give back the same bytes.
        ASSERT_TRUE(profile.Begin()) << shown;
        ASSERT_TRUE(profile.Commit()) << shown;
        EXPECT_EQ(ReadBytes("Pakbench.INI"), saved) << shown;
        // Removes the kept copies so that the next case starts without any from this one.
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().find(".damaged") != std::string::npos)
                std::filesystem::remove(e.path());
        TestClearMessageBoxLog();
    }
}

TEST_F(SettingsFileTest, GoodAndMissingFilesPassQuietly)
{
    EXPECT_EQ(CheckSettingsFile(ini), kSettingsMissing);
    // Comments, blank lines, CRLF endings, an empty value and an older version are all in order.
    WriteBytes(
        "Pakbench.INI", "; comment\r\n[Misc]\r\nThingData=1.2\r\n\r\n[Paths]\r\nPalette=\r\n");
    EXPECT_EQ(CheckSettingsFile(ini), kSettingsGood);
    // A version that cannot be read as a number is neither damage nor a later version.
    WriteBytes("Pakbench.INI", "[Misc]\nThingData=not a version\n");
    EXPECT_EQ(CheckSettingsFile(ini), kSettingsGood);
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST(SettingsVersion, LaterMeansANewerNumber)
{
    // The parts compare as numbers, not as text: "1.10" is later than "1.3" because 10 is more
    // than 3. An extra part makes "1.3.1" later too, while empty or malformed versions such as
    // "1..3" never count as later.
    struct Case {
        const char* version;
        bool later;
    } cases[] = {{"1.3", false}, {"1.2", false}, {"1.4", true}, {"2.0", true}, {"1.3.1", true},
        {"1.10", true}, {"", false}, {"abc", false}, {"1..3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsLaterSettingsVersion(c.version), c.later) << c.version;
}

} // namespace
