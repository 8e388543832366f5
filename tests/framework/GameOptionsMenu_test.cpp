// File > Game Options reached by input in the running editor: values typed on its page, Cancel
// storing nothing, a CD track the field refuses keeping the dialog open, and OK storing hx2.ini
// beside the program and the level's world record.
#include "DesignShellFixture.h"
#include "support/KeptFile.h"
#include "DialogSteps.h"

#include "editors/dialogs/GameSettingsDialog.h"
#include "model/EntityRecord.h"
#include "platform/Path.h"
#include "platform/Services.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <optional>

namespace {

class GameOptionsMenuTest : public DesignShellTest {
protected:
    static int& MenuShown()
    {
        static int shown = 0;
        return shown;
    }
    static void MenuDialogShown(HWND dialog)
    {
        MenuShown()++;
        EXPECT_EQ(Caption(dialog), "Game Options");
        dialogsteps::Begin();
    }
    // The alerts shown, taken in place of the alert box once the shell has started.
    static std::vector<std::string>& MenuAlerts()
    {
        static std::vector<std::string> alerts;
        return alerts;
    }
    static void MenuRecordAlert(const char* text) { MenuAlerts().push_back(text ? text : ""); }
    void StartEditor()
    {
        ASSERT_EQ(Start(""), 0);
        MenuAlerts().clear();
        savedAlert = AlertBoxHook;
        AlertBoxHook = MenuRecordAlert;
    }

    static GameSettingsDialog* Shown()
    {
        return dynamic_cast<GameSettingsDialog*>(ModalDialog::Current());
    }
    static HWND MenuItem(int id)
    {
        GameSettingsDialog* dialog = Shown();
        Control* c = dialog ? dialog->Item(id) : nullptr;
        EXPECT_NE(c, nullptr) << "no item " << id << " on the page";
        return c ? c->GetWindow() : nullptr;
    }
    static std::string MenuText(int id)
    {
        char text[512] = {};
        GetWindowTextA(MenuItem(id), text, sizeof text);
        return text;
    }
    static void MenuClick(int id)
    {
        RECT r{};
        GetWindowRect(MenuItem(id), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void MenuType(int id, const char* text)
    {
        MenuClick(id);
        TypeOverField(text);
    }

    void SetUp() override
    {
        DesignShellTest::SetUp();
        char program[2048] = {};
        ProgramDirectory(program);
        settings = std::string(program) + "hx2.ini";
        kept.emplace(settings);
        dialogsteps::Clear();
        dialogsteps::StillShown() = [] { return Shown() != nullptr; };
        MenuShown() = 0;
        GameSettingsShownHook = MenuDialogShown;
    }
    void TearDown() override
    {
        GameSettingsShownHook = nullptr;
        if (AlertBoxHook == MenuRecordAlert)
            AlertBoxHook = savedAlert;
        dialogsteps::Clear();
        // hx2.ini beside the test program goes back to what it was.
        kept.reset();
        DesignShellTest::TearDown();
    }
    std::string Settings() const
    {
        std::ifstream in(settings, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // File > Game Options with the steps; the dialog is theirs (the shell's box observer would
    // cancel it), and the last step fails the test should the dialog still be open.
    void GameOptions(std::vector<std::function<void()>> steps)
    {
        steps.push_back([] {
            ADD_FAILURE() << "the dialog was still open after the last step";
            if (ModalDialog* open = ModalDialog::Current())
                open->EndWith(2);
        });
        dialogsteps::Steps() = std::move(steps);
        OnNextBox([](ModalDialog*) {});
        FileMenuItem('G');
        EXPECT_EQ(dialogsteps::Next(), dialogsteps::Steps().size() - 1)
            << "the dialog ended before every step ran";
        // The step that fails a dialog left open is still due: it must not run in the next one.
        dialogsteps::Stop();
    }

    std::string settings;
    std::optional<KeptFile> kept;
    void (*savedAlert)(const char*) = nullptr;
};

} // namespace

TEST_F(GameOptionsMenuTest, CancelStoresNothingTypedAndOkStoresWhatTheFieldsAccept)
{
    StartEditor();
    DesignDocument* d = Model();
    ASSERT_NE(d, nullptr);
    std::ofstream(settings) << "[Hexen2Info]\nPlayerClass=1\nSkill=2\nHexen2Path=C:\\Hexen\n";
    const std::string before = Settings();

    // Cancel after typing: hx2.ini and the level stay as they were.
    GameOptions({
        [] {
            MenuType(kGameLevelTitle, "Not Kept");
            MenuClick(kGameClass);
            TestKeyPress(VK_F4);
            TestKeyPress(VK_DOWN);
        },
        [] {
            EXPECT_EQ(MenuText(kGameLevelTitle), "Not Kept");
            MenuClick(kGameCancel);
        },
    });
    EXPECT_EQ(MenuShown(), 1);
    EXPECT_EQ(Settings(), before);
    EntityRecord record;
    EXPECT_NE(record.LoadFrom(d->world->root->GetAttributes()), 1);
    EXPECT_FALSE(d->IsDirty());

    // A CD track that is no number: OK says so and the dialog stays open with the field as it
    // was; then a good track, a title and another class, and OK stores them.
    GameOptions({
        [] {
            // Nothing typed before shows again.
            EXPECT_EQ(MenuText(kGameLevelTitle), "Untitled Level");
            MenuType(kGameCdTrack, "7x");
        },
        [] { MenuClick(kGameOk); },
        [] {
            ASSERT_NE(Shown(), nullptr) << "a refused track closed the dialog";
            ASSERT_EQ(MenuAlerts().size(), 1u);
            // The range the field really takes, not the whole of 32 bits.
            EXPECT_EQ(MenuAlerts()[0], "CD Track out of range. (0 to 20)");
            EXPECT_EQ(MenuText(kGameCdTrack), "0");
            // A track below the first: refused at OK with the range it must lie in, the dialog
            // staying open.
            MenuType(kGameCdTrack, "-5");
        },
        [] { MenuClick(kGameOk); },
        [] {
            ASSERT_NE(Shown(), nullptr) << "a track below 0 closed the dialog";
            ASSERT_EQ(MenuAlerts().size(), 2u);
            EXPECT_EQ(MenuAlerts()[1], "CD Track out of range. (0 to 20)");
            MenuType(kGameCdTrack, "7");
        },
        [] {
            EXPECT_EQ(MenuText(kGameCdTrack), "7");
            MenuType(kGameLevelTitle, "The Keep");
            MenuClick(kGameClass);
            TestKeyPress(VK_F4);
            TestKeyPress(VK_DOWN);
            TestKeyPress(VK_DOWN);
        },
        [] {
            EXPECT_EQ(MenuText(kGameClass), "Necromancer");
            MenuClick(kGameOk);
        },
    });
    EXPECT_EQ(MenuShown(), 2);
    EXPECT_EQ(MenuAlerts().size(), 2u);
    const std::string after = Settings();
    EXPECT_NE(after.find("PlayerClass=3"), std::string::npos) << after;
    EXPECT_NE(after.find("Skill=2"), std::string::npos) << after;
    // No game folder is set here and the file names no program: none is made up.
    EXPECT_NE(after.find("ExeName=\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Hexen2Path=C:\\Hexen"), std::string::npos) << after;
    ASSERT_EQ(record.LoadFrom(d->world->root->GetAttributes()), 1);
    EXPECT_STREQ(record.message, "The Keep");
    EXPECT_EQ(record.soundtype, 7);
    EXPECT_EQ(record.object_flags, 0x8000u);
    EXPECT_STREQ(record.strings_file, "C:\\Hexen/data1/strings.txt");
    EXPECT_TRUE(d->IsDirty());

    // Esc closes it again without storing anything.
    d->SetDirty(0);
    GameOptions({[] {
        EXPECT_EQ(MenuText(kGameLevelTitle), "The Keep");
        EXPECT_EQ(MenuText(kGameCdTrack), "7");
        MenuType(kGameLevelTitle, "Escaped");
        TestKeyPress(VK_ESCAPE);
    }});
    ASSERT_EQ(record.LoadFrom(d->world->root->GetAttributes()), 1);
    EXPECT_STREQ(record.message, "The Keep");
    EXPECT_EQ(Settings(), after);
    EXPECT_FALSE(d->IsDirty());

    // Enter in a field presses OK, the default button.
    GameOptions({[] {
        MenuType(kGameLevelTitle, "Entered");
        TestKeyPress(VK_RETURN);
    }});
    ASSERT_EQ(record.LoadFrom(d->world->root->GetAttributes()), 1);
    EXPECT_STREQ(record.message, "Entered");
    EXPECT_TRUE(d->IsDirty());
    EXPECT_EQ(MenuShown(), 4);
}
