// An alert that a field raises inside a modal dialog hands the keyboard back to that dialog when
// it closes, not to the frame behind it: File > Game Options with a CD track the field refuses,
// the real alert box answered by input, and the dialog still taking what is typed next.
#include "DesignShellFixture.h"
#include "DialogSteps.h"

#include "editors/DesignWindow.h"
#include "framework/GameSettingsDialog.h"
#include "platform/Path.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class AlertFocusTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        // The document's design window and its Tools windoid stand behind the dialog.
        InstallDesignWindows();
        char program[2048] = {};
        ProgramDirectory(program);
        settings = std::string(program) + "hx2.ini";
        std::ifstream in(settings, std::ios::binary);
        hadSettings = in.good();
        if (hadSettings)
            savedSettings.assign(std::istreambuf_iterator<char>(in), {});
        dialogsteps::Clear();
        dialogsteps::StillShown() = [] { return AlertFocusDialog() != nullptr; };
        GameSettingsShownHook = [](HWND) { dialogsteps::Begin(); };
    }
    void TearDown() override
    {
        GameSettingsShownHook = nullptr;
        dialogsteps::Clear();
        if (hadSettings)
            std::ofstream(settings, std::ios::binary) << savedSettings;
        else
            std::filesystem::remove(settings);
        DesignShellTest::TearDown();
        NewDesignWindowHook = nullptr;
    }
    static GameSettingsDialog* AlertFocusDialog()
    {
        return dynamic_cast<GameSettingsDialog*>(ModalDialog::Current());
    }
    static HWND AlertFocusItem(int id)
    {
        GameSettingsDialog* dialog = AlertFocusDialog();
        Control* c = dialog ? dialog->Item(id) : nullptr;
        return c ? c->GetWindow() : nullptr;
    }
    static void AlertFocusClick(int id)
    {
        RECT r{};
        GetWindowRect(AlertFocusItem(id), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::string settings, savedSettings;
    bool hadSettings = false;
};

} // namespace

TEST_F(AlertFocusTest, TheKeyboardIsBackInTheDialogOnceTheFieldsAlertCloses)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    static bool dialogActive, frameActive, keyboardInDialog;
    static std::string alertText;
    dialogActive = frameActive = keyboardInDialog = false;
    alertText.clear();
    dialogsteps::Steps() = {
        [] {
            AlertFocusClick(kGameCdTrack);
            TestKeyPress(VK_HOME);
            TestKeyDown(VK_SHIFT);
            TestKeyPress(VK_END);
            TestKeyUp(VK_SHIFT);
            TestKeyPress(VK_DELETE);
            TestTypeText("7x");
        },
        [] {
            // Enter in the field presses OK; the refusal's alert: read it and answer it as a
            // person would.
            OnNextBox([](ModalDialog* alert) {
                alertText = shelltest::DialogText(alert);
                TestKeyPress(VK_RETURN);
            });
            TestKeyPress(VK_RETURN);
        },
        [] {
            GameSettingsDialog* dialog = AlertFocusDialog();
            ASSERT_NE(dialog, nullptr) << "the refusal closed the dialog";
            const HWND active = GetActiveWindow();
            dialogActive = active == dialog->GetWindow()->GetHWND();
            frameActive = GetFrameHWND() && active == GetFrameHWND();
            keyboardInDialog = IsChild(dialog->GetWindow()->GetHWND(), GetFocus()) != FALSE;
            // Keys go to the dialog: Esc cancels it, and the step after this one never runs.
            TestKeyPress(VK_ESCAPE);
        },
        [] {
            if (ModalDialog* open = ModalDialog::Current())
                open->EndWith(2);
        },
    };
    OnNextBox([](ModalDialog*) {});
    FileMenuItem('G');
    EXPECT_NE(alertText.find("CD Track"), std::string::npos) << alertText;
    EXPECT_TRUE(dialogActive) << "the dialog lost the keyboard to another window";
    EXPECT_FALSE(frameActive) << "the frame became active behind the dialog";
    EXPECT_TRUE(keyboardInDialog) << "the keyboard went to none of the dialog's controls";
    EXPECT_EQ(dialogsteps::Next(), 3u) << "Esc did not reach the dialog";
    EXPECT_EQ(AlertFocusDialog(), nullptr);
}

// A button pressed while the field it takes the focus from refuses its value: the alert opens
// during the press and takes the release, and once it closes the button is up again, holds no
// capture and was not clicked.
TEST_F(AlertFocusTest, AButtonPressedAsTheFieldsAlertOpensIsUpAgainOnceItCloses)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    static bool alertShown, pushed, captured;
    alertShown = pushed = captured = false;
    dialogsteps::Steps() = {
        [] {
            AlertFocusClick(kGameCdTrack);
            TestKeyPress(VK_HOME);
            TestKeyDown(VK_SHIFT);
            TestKeyPress(VK_END);
            TestKeyUp(VK_SHIFT);
            TestKeyPress(VK_DELETE);
            TestTypeText("7x");
        },
        [] {
            // The press on the WAD path's browse button moves the focus: the alert opens while
            // the button is held, and the release lands while it is up.
            RECT r{};
            GetWindowRect(AlertFocusItem(kGameWadButton), &r);
            static POINT at;
            at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            OnNextBox([](ModalDialog*) {
                alertShown = true;
                TestMouseUp(at.x, at.y);
                TestKeyPress(VK_RETURN);
            });
            TestMouseMove(at.x, at.y);
            TestMouseDown(at.x, at.y);
        },
        [] {
            HWND button = AlertFocusItem(kGameWadButton);
            pushed = (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            captured = GetCapture() == button;
            TestImage shot;
            if (TestCaptureDesktop(&shot))
                TestWritePng(shot, (std::filesystem::temp_directory_path()
                                       / "alert-focus-button.png").string().c_str());
            TestKeyPress(VK_ESCAPE);
        },
        [] {
            if (ModalDialog* open = ModalDialog::Current())
                open->EndWith(2);
        },
    };
    OnNextBox([](ModalDialog*) {});
    FileMenuItem('G');
    EXPECT_TRUE(alertShown);
    EXPECT_FALSE(pushed) << "the button stays drawn pressed";
    EXPECT_FALSE(captured) << "the button still holds the mouse";
    EXPECT_EQ(dialogsteps::Next(), 3u) << "Esc did not reach the dialog";
}
