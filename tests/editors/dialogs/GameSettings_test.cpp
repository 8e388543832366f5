// The Game Options dialog of the running editor driven as a person would: what it shows for the
// settings file and the world record, and what OK and Cancel leave in both.
#include "tests/framework/DesignShellFixture.h"
#include "support/ComboText.h"
#include "win32/golden_util.h"

#include "editors/dialogs/GameSettingsDialog.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

class GameSettingsTest : public ShellTest {
protected:
    // What the dialog shows.
    struct Shown {
        std::string playerClass, skill, world, title, midi, cd, wad, exe, strings;
        std::vector<std::string> skills, midis;
    };

    static std::string SlurpSettings(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The window of the dialog's control for the item.
    static HWND Item(HWND, int id)
    {
        auto* dialog = dynamic_cast<GameSettingsDialog*>(ModalDialog::Current());
        Control* c = dialog ? dialog->Item(id) : nullptr;
        return c ? c->GetWindow() : nullptr;
    }
    static std::string FieldText(HWND dialog, int id)
    {
        char text[2048] = {};
        GetWindowTextA(Item(dialog, id), text, sizeof text);
        return text;
    }
    static Shown Look(HWND d)
    {
        Shown s;
        s.playerClass = ComboText(Item(d, kGameClass));
        s.skill = ComboText(Item(d, kGameSkill));
        s.world = ComboText(Item(d, kGameWorldType));
        s.midi = ComboText(Item(d, kGameMidi));
        s.skills = ComboItems(Item(d, kGameSkill));
        s.midis = ComboItems(Item(d, kGameMidi));
        s.title = FieldText(d, kGameLevelTitle);
        s.cd = FieldText(d, kGameCdTrack);
        s.wad = FieldText(d, kGameWadPath);
        s.exe = FieldText(d, kGameExePath);
        s.strings = FieldText(d, kGameStringsPath);
        return s;
    }
    static void Click(HWND dialog, int id)
    {
        const POINT p = MiddleOnDesktop(Item(dialog, id));
        TestClick(p.x, p.y);
    }

    // The person's steps: each runs once what the one before typed has been handled (a timer
    // comes after the input in the queue).
    static std::vector<std::function<void(HWND)>>& Steps()
    {
        static std::vector<std::function<void(HWND)>> steps;
        return steps;
    }
    static size_t& Next()
    {
        static size_t next = 0;
        return next;
    }
    static HWND& Dialog()
    {
        static HWND dialog = nullptr;
        return dialog;
    }
    static bool& Busy()
    {
        static bool busy = false;
        return busy;
    }
    static void CALLBACK RunNextStep(HWND, UINT, UINT_PTR id, DWORD)
    {
        // A step that pumps messages itself does not start the next one.
        if (Busy())
            return;
        if (Next() >= Steps().size()) {
            KillTimer(nullptr, id);
            return;
        }
        Busy() = true;
        Steps()[Next()++](Dialog());
        Busy() = false;
    }
    static void StartSteps(HWND dialog)
    {
        Dialog() = dialog;
        Next() = 0;
        SetTimer(nullptr, 0, 1, RunNextStep);
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
        folder = testing::TempDir() + "game_settings/"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(d->Init(), 0);
        GameSettingsShownHook = StartSteps;
        Steps().clear();
    }
    void TearDown() override
    {
        GameSettingsShownHook = nullptr;
        Steps().clear();
        d->Destroy();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAppPath);
        ShellTest::TearDown();
    }
    void Ini(const std::string& text) { std::ofstream(folder + "hx2.ini") << text; }
    // The dialog is the test's steps' own: the shell's box observer leaves it to them, and
    // answers the alerts it shows.
    static int RunFor(DesignDocument* document, const std::string& program)
    {
        OnNextBox([](ModalDialog*) {});
        return GameSettingsDialog::Run(document, program);
    }
    int Run() { return RunFor(d, folder); }
    ModelObject* Root() { return d->world->root; }
    bool Record(EntityRecord* r) { return r->LoadFrom(Root()->GetAttributes()) == 1; }
    void StoreRecord(const EntityRecord& r) { ASSERT_EQ(r.StoreIn(Root()->GetAttributes()), 1); }
    // The game installation the registry names, with MIDI files.
    void GameWithMidi(const std::vector<std::string>& names)
    {
        const std::string game = folder + "game";
        std::filesystem::create_directories(game + "/data1/midi");
        for (const std::string& n : names)
            std::ofstream(game + "/data1/midi/" + n) << "MThd";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(
            key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(game.c_str()), game.size() + 1);
        RegCloseKey(key);
    }

    static constexpr const char* kAppPath
        = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe";
    std::string folder;
    DesignDocument* d = new DesignDocument;
};

} // namespace

TEST_F(GameSettingsTest, WhatTheDialogShowsForTheSettingsFileAndCancelKeepsBoth)
{
    // Without a setting and without a game folder set, the program and strings are empty: no
    // default is a path of another system.
    const struct {
        const char* ini;
        const char* playerClass;
        const char* skill;
        const char* exe;
        const char* strings;
    } cases[] = {
        {"", "Paladin", "Apprentice", "", ""},
        {"[Hexen2Info]\nPlayerClass=0\nSkill=1\n", "Paladin", "Squire", "", ""},
        {"[Hexen2Info]\nPlayerClass=9\nSkill=3\nExeName=D:\\h2\\h2.exe\n", "Paladin", "Lord",
            "D:\\h2\\h2.exe", ""},
        {"[Hexen2Info]\nPlayerClass=2\nSkill=1\nHexen2Path=E:\\Games\\H2\n", "Crusader",
            "Holy Avenger", "", "E:\\Games\\H2/data1/strings.txt"},
        // A skill outside 0 to 3 leaves the list without a selection.
        {"[Hexen2Info]\nPlayerClass=3\nSkill=7\n", "Necromancer", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        std::filesystem::remove(folder + "hx2.ini");
        if (*c.ini)
            Ini(c.ini);
        const std::string before = SlurpSettings(folder + "hx2.ini");
        Shown shown;
        Steps() = {[&](HWND dialog) {
            shown = Look(dialog);
            TestKeyPress(VK_ESCAPE);
        }};
        EXPECT_EQ(Run(), 2);
        EXPECT_EQ(shown.playerClass, c.playerClass);
        EXPECT_EQ(shown.skill, c.skill);
        EXPECT_EQ(shown.exe, c.exe);
        EXPECT_EQ(shown.strings, c.strings);
        // Without a world record: the level's defaults.
        EXPECT_EQ(shown.world, "Medieval");
        EXPECT_EQ(shown.title, "Untitled Level");
        EXPECT_EQ(shown.cd, "0");
        EXPECT_EQ(shown.wad, folder + "Textures/kelbor.wad");
        EXPECT_EQ(shown.midi, "None");
        EXPECT_EQ(SlurpSettings(folder + "hx2.ini"), before);
        EntityRecord r;
        EXPECT_FALSE(Record(&r));
    }
}

TEST_F(GameSettingsTest, WithoutSettingsTheDialogStartsFromTheGameFolderKilnsetStored)
{
    GameWithMidi({});
    const std::string game = folder + "game";
    const struct {
        const char* engine; // the game program present in the folder, if any
        const char* ini;
        std::string exe, strings;
    } cases[] = {
        {nullptr, "", "", game + "/data1/strings.txt"},
        {"hexen2", "", game + "/hexen2", game + "/data1/strings.txt"},
        {"glhexen2", "", game + "/glhexen2", game + "/data1/strings.txt"},
        // The settings file's own values still come first.
        {"glhexen2", "[Hexen2Info]\nExeName=/opt/h2/h2\nHexen2Path=/opt/h2\n", "/opt/h2/h2",
            "/opt/h2/data1/strings.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine ? c.engine : "none") + " " + c.ini);
        std::filesystem::remove(folder + "hx2.ini");
        if (*c.ini)
            Ini(c.ini);
        if (c.engine)
            std::ofstream(game + "/" + c.engine) << "#!/bin/sh\n";
        Shown shown;
        Steps() = {[&](HWND dialog) {
            shown = Look(dialog);
            TestKeyPress(VK_ESCAPE);
        }};
        EXPECT_EQ(Run(), 2);
        EXPECT_EQ(shown.exe, c.exe);
        EXPECT_EQ(shown.strings, c.strings);
    }
}

TEST_F(GameSettingsTest, OkWritesTheSettingsFileThenTheWorldRecord)
{
    Ini("[Hexen2Info]\nPlayerClass=1\nSkill=1\nHexen2Path=C:\\Hexen\n");
    GameWithMidi({"castle.MID", "b.mid", "A.mid", "notes.txt"});
    EntityRecord r;
    r.class_id = -1;
    r.object_flags = 0x400 | 0x20000;
    std::strcpy(r.midi, "CASTLE");
    std::strcpy(r.wad, "D:\\tex\\my.wad");
    r.soundtype = 3;
    r.health = 55; // a field the dialog does not show stays as it was
    StoreRecord(r);

    Shown first, second;
    TestImage picture;
    Steps() = {
        [&](HWND dialog) {
            first = Look(dialog);
            TestPump(200);
            TestCaptureWindow(dialog, &picture);
            // Paladin becomes Crusader: the list is dropped and closed again by its key, then
            // the arrow moves it down one.
            Click(dialog, kGameClass);
            TestKeyPress(VK_F4);
            TestKeyPress(VK_DOWN);
            // A new CD track.
            Click(dialog, kGameCdTrack);
            TestKeyPress(VK_END);
            TestKeyPress(VK_BACK);
            TestTypeText("12");
        },
        [&](HWND dialog) {
            second = Look(dialog);
            Click(dialog, kGameOk);
        },
    };
    EXPECT_EQ(Run(), 1);

    EXPECT_EQ(first.playerClass, "Paladin");
    EXPECT_EQ(first.skills, (std::vector<std::string>{"Apprentice", "Squire", "Adept", "Lord"}));
    EXPECT_EQ(first.skill, "Squire");
    // The MIDI files sorted byte by byte after "None"; the record's name found whatever its
    // case.
    EXPECT_EQ(first.midis, (std::vector<std::string>{"None", "A.mid", "b.mid", "castle.MID"}));
    EXPECT_EQ(first.midi, "castle.MID");
    // 0x400 and 0x20000: Egyptian; an empty title shows the default one.
    EXPECT_EQ(first.world, "Egyptian");
    EXPECT_EQ(first.title, "Untitled Level");
    EXPECT_EQ(first.cd, "3");
    EXPECT_EQ(first.wad, "D:\\tex\\my.wad");
    golden::Compare(picture, "game_options.png");
    // Changing the class keeps the skill position and replaces the titles.
    EXPECT_EQ(second.playerClass, "Crusader");
    EXPECT_EQ(second.skill, "Holy Avenger");
    EXPECT_EQ(second.cd, "12");

    const std::string ini = SlurpSettings(folder + "hx2.ini");
    EXPECT_NE(ini.find("PlayerClass=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Skill=1"), std::string::npos) << ini;
    // No game program was set or found: the field stayed empty, and so is the setting.
    EXPECT_NE(ini.find("ExeName=\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Hexen2Path=C:\\Hexen"), std::string::npos) << ini;
    EntityRecord after;
    ASSERT_TRUE(Record(&after));
    EXPECT_EQ(after.object_flags, 0x20000u);
    EXPECT_STREQ(after.message, "Untitled Level");
    EXPECT_STREQ(after.midi, "castle.MID");
    EXPECT_STREQ(after.wad, "D:\\tex\\my.wad");
    EXPECT_STREQ(after.strings_file, "C:\\Hexen/data1/strings.txt");
    EXPECT_EQ(after.soundtype, 12);
    EXPECT_EQ(after.health, 55);
    EXPECT_EQ(after.class_id, -1);
    EXPECT_TRUE(d->IsDirty());
}

// When the editor's folder cannot be written, OK keeps the options in the settings folder's
// Windows directory, starting from what the file beside the editor holds, and the dialog reads
// them from there the next time.
TEST_F(GameSettingsTest, OptionsGoToTheSettingsFolderWhenTheProgramFolderCannotBeWritten)
{
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string kept = std::string(windows) + "/hx2.ini";
    const std::string shipped = "[Hexen2Info]\nPlayerClass=1\nHexen2Path=D:\\Game\n";
    struct Case {
        const char* name;
        bool readOnlyFolder; // else the folder was replaced by a file
    };
    for (const Case& c : {Case{"replaced", false}, Case{"read-only", true}}) {
        if (c.readOnlyFolder && geteuid() == 0) {
            std::printf("[ skipped ] %s: root writes into read-only folders; the folder replaced "
                        "by a file takes the same path\n",
                c.name);
            continue;
        }
        std::filesystem::remove(kept);
        const std::string program = folder + c.name + "/";
        if (c.readOnlyFolder) {
            std::filesystem::create_directories(program);
            std::ofstream(program + "hx2.ini") << shipped;
            std::filesystem::permissions(program,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else {
            std::ofstream(folder + c.name) << "not a folder";
        }
        // Paladin becomes Crusader, then OK.
        Steps() = {[&](HWND dialog) {
                       Click(dialog, kGameClass);
                       TestKeyPress(VK_F4);
                       TestKeyPress(VK_DOWN);
                   },
            [&](HWND dialog) { Click(dialog, kGameOk); }};
        ClearBoxLog();
        EXPECT_EQ(RunFor(d, program), 1) << c.name;
        EXPECT_TRUE(BoxLog().empty()) << c.name;
        const std::string ini = SlurpSettings(kept);
        EXPECT_NE(ini.find("PlayerClass=2"), std::string::npos) << c.name << ": " << ini;
        if (c.readOnlyFolder) {
            EXPECT_NE(ini.find("Hexen2Path=D:\\Game"), std::string::npos) << ini;
            EXPECT_EQ(SlurpSettings(program + "hx2.ini"), shipped);
        }
        // The next time the dialog shows what was saved.
        Shown shown;
        Steps() = {[&](HWND dialog) {
            shown = Look(dialog);
            Click(dialog, kGameCancel);
        }};
        EXPECT_EQ(RunFor(d, program), 2);
        EXPECT_EQ(shown.playerClass, "Crusader") << c.name;
        EXPECT_EQ(GameSettingsFile(program), kept);
        if (c.readOnlyFolder)
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::filesystem::remove(kept);
    }
    // A folder that can be written keeps the file beside the editor.
    EXPECT_EQ(GameSettingsFile(folder), folder + "hx2.ini");
    EXPECT_EQ(GameSettingsFileToWrite(folder), folder + "hx2.ini");
}

// When neither the editor's folder nor the settings folder can be written, OK says so, naming
// the file and the reason, and the level's settings are stored all the same.
TEST_F(GameSettingsTest, OkSaysWhenTheOptionsCannotBeSavedAnywhere)
{
    std::ofstream(folder + "program") << "not a folder";
    std::ofstream(folder + "home") << "not a folder either";
    const char* home = std::getenv("KELBOR_HOME");
    const std::string savedHome = home ? home : "";
    setenv("KELBOR_HOME", (folder + "home/settings").c_str(), 1);
    Steps() = {[&](HWND dialog) { Click(dialog, kGameOk); }};
    ClearBoxLog();
    const int answer = RunFor(d, folder + "program/");
    if (home)
        setenv("KELBOR_HOME", savedHome.c_str(), 1);
    else
        unsetenv("KELBOR_HOME");
    EXPECT_EQ(answer, 1);
    const auto log = BoxLog();
    ASSERT_EQ(log.size(), 1u);
    const std::string text = log[0].text;
    EXPECT_NE(text.find(folder + "home/settings"), std::string::npos) << text;
    EXPECT_NE(text.find("hx2.ini"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOTDIR)), std::string::npos) << text;
    EntityRecord after;
    EXPECT_TRUE(Record(&after));
}

TEST_F(GameSettingsTest, OkWithoutARecordAddsOneAndKeepsTheSkillWithinItsRange)
{
    // A skill the game does not have, and a MIDI name no longer among the files.
    Ini("[Hexen2Info]\nPlayerClass=4\nSkill=9\nExeName=C:\\h2\\h2.exe\n");
    const std::string wad = folder + "tex.wad";
    std::ofstream(wad) << "WAD2";
    Steps() = {[&](HWND dialog) {
                   // Browsing: a cancelled choice leaves the game's path, a chosen file fills the WAD's.
                   TestScriptFileName(nullptr);
                   Click(dialog, kGameExeButton);
                   TestScriptFileName(wad.c_str());
                   Click(dialog, kGameWadButton);
               },
        [&](HWND dialog) {
            // A new title typed over the old one.
            Click(dialog, kGameLevelTitle);
            TestKeyPress(VK_HOME);
            TestKeyDown(VK_SHIFT);
            TestKeyPress(VK_END);
            TestKeyUp(VK_SHIFT);
            TestTypeText("Keep");
        },
        [&](HWND dialog) { Click(dialog, kGameOk); }};
    EXPECT_EQ(Run(), 1);
    const std::string ini = SlurpSettings(folder + "hx2.ini");
    EXPECT_NE(ini.find("PlayerClass=4"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Skill=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ExeName=C:\\h2\\h2.exe"), std::string::npos) << ini;
    EntityRecord after;
    ASSERT_TRUE(Record(&after));
    EXPECT_EQ(after.object_flags, 0x8000u);
    EXPECT_STREQ(after.message, "Keep");
    EXPECT_STREQ(after.midi, "");
    EXPECT_STREQ(after.wad, wad.c_str());
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(after.soundtype, 0);
    EXPECT_EQ(after.class_id, 0);

    // A record naming MIDI music that is gone shows None, and OK stores no music.
    std::strcpy(after.midi, "gone");
    StoreRecord(after);
    GameWithMidi({"other.mid"});
    Shown shown;
    Steps() = {[&](HWND dialog) {
        shown = Look(dialog);
        Click(dialog, kGameOk);
    }};
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(shown.midi, "None");
    ASSERT_TRUE(Record(&after));
    EXPECT_STREQ(after.midi, "");
    EXPECT_STREQ(after.message, "Keep");
}

TEST_F(GameSettingsTest, TheTemplateIsTheDialogOfThreeGroupsAndTwoButtons)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kGameSettingsTemplate), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* t = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(t, nullptr);
    ASSERT_GE(SizeofResource(nullptr, found), 18u);
    // 23 items in a dialog of 233 x 308 units.
    EXPECT_EQ(t[8] | t[9] << 8, 23);
    EXPECT_EQ(t[14] | t[15] << 8, 233);
    EXPECT_EQ(t[16] | t[17] << 8, 308);
    EXPECT_EQ(LevelTitles(3)[0], std::string("Soccerer"));
    EXPECT_EQ(LevelTitles(0), nullptr);
    EXPECT_EQ(LevelTitles(5), nullptr);
}
