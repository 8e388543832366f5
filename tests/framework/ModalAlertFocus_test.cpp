// An alert that a field raises inside a modal dialog hands the keyboard back to that dialog when
// it closes, not to the frame behind it: File > Game Options with a CD track the field refuses,
// the real alert box answered by input, and the dialog still taking what is typed next.
#include "DesignShellFixture.h"
#include "apps/gridwork/ProgramWiring.h"
#include "support/KeptFile.h"
#include "DialogSteps.h"

#include "editors/DesignWindow.h"
#include "editors/dialogs/GameSettingsDialog.h"
#include "platform/Path.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>
#include <optional>

namespace {

class AlertFocusTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        // The document's design window and its Tools windoid stand behind the dialog.
        InstallGridworkWindows();
        char program[2048] = {};
        ProgramDirectory(program);
        settings = std::string(program) + "hx2.ini";
        kept.emplace(settings);
        dialogsteps::Clear();
        dialogsteps::StillShown() = [] { return AlertFocusDialog() != nullptr; };
        GameSettingsShownHook = [](HWND) { dialogsteps::Begin(); };
    }
    void TearDown() override
    {
        GameSettingsShownHook = nullptr;
        dialogsteps::Clear();
        kept.reset();
        DesignShellTest::TearDown();
        RemoveGridworkWindows();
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
    // The CD track field clicked, its text selected with the keys and replaced by "7x", which
    // the dialog refuses.
    static void AlertFocusTypeABadCdTrack()
    {
        AlertFocusClick(kGameCdTrack);
        TypeOverField("7x");
    }
    // Lets every paint the queue holds run, as the loop would before it waits again.
    static void AlertFocusPaintAll()
    {
        testwait::WaitUntil(
            [] { return !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT); }, [] { PaintNow(); });
    }
    // Pixels of the dialog's own face (its background and group boxes, not the controls that
    // draw themselves) inside `area` that differ between the two pictures.
    static int AlertFocusFaceDiffers(const TestImage& a, const TestImage& b, const RECT& area)
    {
        GameSettingsDialog* dialog = AlertFocusDialog();
        if (!dialog || a.width != b.width || a.height != b.height)
            return -1;
        RECT face{};
        GetClientRect(dialog->GetHWND(), &face);
        MapWindowPoints(dialog->GetHWND(), nullptr, (POINT*)&face, 2);
        IntersectRect(&face, &face, &area);
        std::vector<RECT> controls;
        for (HWND c : dialog->Controls()) {
            char cls[32] = {};
            GetClassNameA(c, cls, sizeof cls);
            const LONG kind = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
            if (strcasecmp(cls, "BUTTON") == 0 && kind == BS_GROUPBOX)
                continue;
            RECT r{};
            GetWindowRect(c, &r);
            controls.push_back(r);
        }
        int differ = 0;
        for (int y = std::max<int>(0, face.top); y < std::min<int>(face.bottom, a.height); y++)
            for (int x = std::max<int>(0, face.left); x < std::min<int>(face.right, a.width); x++) {
                const POINT p{x, y};
                if (std::any_of(controls.begin(), controls.end(),
                        [&](const RECT& r) { return PtInRect(&r, p); }))
                    continue;
                differ += a.At(x, y) != b.At(x, y);
            }
        return differ;
    }
    std::string settings;
    std::optional<KeptFile> kept;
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
        [] { AlertFocusTypeABadCdTrack(); },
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
// capture and was not clicked; nothing of the alert box stays drawn over the dialog.
TEST_F(AlertFocusTest, AButtonPressedAsTheFieldsAlertOpensIsUpAgainOnceItCloses)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    static bool alertShown, pushed, captured;
    static TestImage alertFocusBefore;
    static RECT alertFocusBox;
    static int alertFocusLeft;
    alertShown = pushed = captured = false;
    alertFocusBefore = TestImage{};
    alertFocusBox = RECT{};
    alertFocusLeft = -1;
    dialogsteps::Steps() = {
        [] { AlertFocusTypeABadCdTrack(); },
        [] {
            // The press on the WAD path's browse button moves the focus: the alert opens while
            // the button is held, and the release lands while it is up.
            // The dialog as drawn before any alert covered it.
            AlertFocusPaintAll();
            TestCaptureDesktop(&alertFocusBefore);
            RECT r{};
            GetWindowRect(AlertFocusItem(kGameWadButton), &r);
            static POINT at;
            at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            OnNextBox([](ModalDialog* alert) {
                alertShown = true;
                GetWindowRect(alert->GetWindow()->GetHWND(), &alertFocusBox);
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
            AlertFocusPaintAll();
            TestImage shot;
            if (TestCaptureDesktop(&shot)) {
                alertFocusLeft = AlertFocusFaceDiffers(alertFocusBefore, shot, alertFocusBox);
                TestWritePng(shot, (std::filesystem::temp_directory_path()
                                       / "alert-focus-button.png").string().c_str());
            }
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
    EXPECT_FALSE(IsRectEmpty(&alertFocusBox)) << "the alert had no place on screen";
    EXPECT_EQ(alertFocusLeft, 0) << "pixels of the closed alert stay over the dialog's face";
}
